#pragma once

#include <QDialog>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The title after the date box changed: when the title starts with a date of
// the new text's length (in the short date format), that prefix becomes the
// new date text; any other title stays as the user wrote it.
[[nodiscard]] QString ReplaceTitleDatePrefix(const QString &title, const QString &dateText);

// The New dialog: the date and title of a new entry.
class TNewEntryFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TNewEntryFrm(QWidget *parent = nullptr);
    ~TNewEntryFrm() override;

    void cxDateEdit1PropertiesChange();

    QLabel *dateCaptionLabel;
    QDateEdit *dateEdit;
    QLabel *titleCaptionLabel;
    QLineEdit *titleTextEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ApplyLanguage();
};

extern TNewEntryFrm *NewEntryFrm;
