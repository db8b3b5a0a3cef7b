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

    QLabel *Label1;
    QDateEdit *cxDateEdit1;
    QLabel *Label2;
    QLineEdit *cxTextEdit1;
    QPushButton *cxButton1;
    QPushButton *cxButton2;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void ApplyLanguage();
};

extern TNewEntryFrm *NewEntryFrm;
