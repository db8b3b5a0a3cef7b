#pragma once

#include "shell/DialogForms.h"

class QCheckBox;
class QLabel;
class QPushButton;

// Confirms a deletion for good, a move into "Deleted Items" or the emptying
// of "Deleted Items". The opener sets the three members, runs exec() and goes
// on only on mrOk; the dialog releases itself when it closes.
class TDeleteConfirmationFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TDeleteConfirmationFrm(QWidget *parent = nullptr);
    ~TDeleteConfirmationFrm() override;

    void ApplyLanguage();

    bool ShowDontAskAgain = false;
    bool PermanentDelete = true;
    bool EmptyFolderMode = false;

    QLabel *warningImage;
    QLabel *messageLabel;
    QWidget *upperBevel;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QWidget *lowerBevel;
    QCheckBox *dontShowAgainCheckBox;

protected:
    void showEvent(QShowEvent *event) override;
    [[nodiscard]] int HelpTopic() const override;
    void done(int result) override;
};

extern TDeleteConfirmationFrm *DeleteConfirmationFrm;
