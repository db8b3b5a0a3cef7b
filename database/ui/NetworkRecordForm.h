#pragma once

#include "shell/DialogForms.h"

class QLabel;
class QPushButton;
class QRadioButton;

// The save routine's question on a server diary when another user changed
// the entry since it was loaded: store the editor's text as a new record or
// overwrite the other version. The dialog only reports the choice.
class TNetworkRecordFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TNetworkRecordFrm(QWidget *parent = nullptr);
    ~TNetworkRecordFrm() override;

    void ApplyLanguage();

    QLabel *warningImage;
    QLabel *messageLabel;
    QRadioButton *newRecordRadioButton;
    QRadioButton *overwriteRadioButton;
    QWidget *separatorBevel;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
};

extern TNetworkRecordFrm *NetworkRecordFrm;

enum class NetworkConflictChoice { NotSaved, NewRecord, Overwrite };
// Shows a fresh dialog centred over the main window and releases it: OK gives
// the chosen way, anything else NotSaved.
[[nodiscard]] NetworkConflictChoice AskNetworkConflict();
