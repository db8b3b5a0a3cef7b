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

    QLabel *Image4;
    QLabel *cxLabel1;
    QLabel *cxLabel2;
    QLabel *cxLabel3;
    QLabel *cxLabel4;
    QLabel *cxLabel5;
    QLabel *cxLabel6;
    QLabel *cxLabel8;
    QLabel *cxLabel9;
    QLabel *cxLabel10;
    QLabel *cxLabel11;
    QLabel *cxLabel12;
    QLabel *cxLabel13;
    QLabel *cxLabel14;
    QLabel *cxLabel15;
    QLabel *cxLabel16;
    QLabel *cxLabel17;
    QWidget *dxBevel1;
    QLabel *cxLabel7;
    QListWidget *cxListView1;
    QWidget *dxBevel2;
    QPushButton *cxButton1;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TEntryInfoFrm *EntryInfoFrm;

// The Entry Info button and the Information command: shows the record's
// information, or "Record not found." when its row is gone. Nothing for an
// empty ID, the root ("0") and "Deleted Items" ("-1").
void ShowEntryInfo(const QString &id);
