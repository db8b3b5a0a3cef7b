#pragma once

#include "shell/DialogForms.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Asks whether the changed entry is to be saved before the user moves on:
// exec() gives mrYes, mrNo or mrCancel (also Esc and the close box). The
// dialog releases itself when it closes.
class TSaveConfirmationFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TSaveConfirmationFrm(QWidget *parent = nullptr);
    ~TSaveConfirmationFrm() override;

    void ApplyLanguage();

    QLabel *questionImage;
    QLabel *messageLabel;
    QWidget *upperBevel;
    QPushButton *yesButton;    // Yes
    QPushButton *noButton;     // No
    QPushButton *cancelButton; // Cancel
    QWidget *lowerBevel;
    QCheckBox *dontShowAgainCheckBox;

protected:
    void done(int result) override;
};

extern TSaveConfirmationFrm *SaveConfirmationFrm;

// The save routine's question: creates the dialog when there is none, centres
// it over the main window (on the screen while that is hidden) and shows it;
// mrYes, mrNo or mrCancel.
[[nodiscard]] int AskSaveConfirmation();
