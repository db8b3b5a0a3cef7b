#pragma once

#include "shell/DialogForms.h"

class QLabel;
class QListWidget;
class QPushButton;

// The Information window of a folder or entry: who created, changed and
// deleted it, and who may see it. ShowEntryInfo fills and shows it; it
// releases itself when it closes.
class TEntryInfoFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TEntryInfoFrm(QWidget *parent = nullptr);
    ~TEntryInfoFrm() override;

    void ApplyLanguage();

    QString FolderText = QStringLiteral("Folder");
    QString EntryText = QStringLiteral("Diary entry");
    QString AllUsersText = QStringLiteral("All users");
    QString UserDeletedText = QStringLiteral("User deleted");

    QLabel *infoImage;
    QLabel *typeCaptionLabel;
    QLabel *titleCaptionLabel;
    QLabel *createdCaptionLabel;
    QLabel *createdByCaptionLabel;
    QLabel *modifiedCaptionLabel;
    QLabel *modifiedByCaptionLabel;
    QLabel *deletedCaptionLabel;
    QLabel *deletedByCaptionLabel;
    QLabel *typeLabel;
    QLabel *titleLabel;
    QLabel *createdLabel;
    QLabel *createdByLabel;
    QLabel *modifiedLabel;
    QLabel *modifiedByLabel;
    QLabel *deletedLabel;
    QLabel *deletedByLabel;
    QWidget *upperBevel;
    QLabel *usersCaptionLabel;
    QListWidget *usersListView;
    QWidget *lowerBevel;
    QPushButton *okButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TEntryInfoFrm *EntryInfoFrm;

// The Entry Info button and the Information command: shows the record's
// information, or "Record not found." when its row is gone. Nothing for an
// empty ID, the root ("0") and "Deleted Items" ("-1").
void ShowEntryInfo(const QString &id);
