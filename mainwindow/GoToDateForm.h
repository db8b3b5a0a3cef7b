#pragma once

#include <QDate>
#include <QDialog>

#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;

// Asks for a day and moves the calendar there.
class TGoToDateFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TGoToDateFrm(QWidget *parent = nullptr);
    ~TGoToDateFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    void cxDateEdit1PropertiesEditValueChanged();
    void cxButton1Click();

    QLabel *dateCaptionLabel;
    QDateEdit *dateEdit;
    QPushButton *okButton;
    QPushButton *cancelButton;
    // True when this dialog found MessageShowing clear on showing and set it.
    bool SetByThisDialog = false;
    // Moves the calendar to the chosen day and opens that day's entry.
    std::function<void(const QDate &day)> GoToDate;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};

extern TGoToDateFrm *GoToDateFrm;
