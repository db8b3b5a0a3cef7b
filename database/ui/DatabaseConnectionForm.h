#pragma once

#include "shell/DialogForms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The dialog in which the user describes a known diary: a local file used by
// one user at a time, or a file on a Firebird server shared by several.
class TDatabaseConnectionFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TDatabaseConnectionFrm(QWidget *parent = nullptr);
    ~TDatabaseConnectionFrm() override;

    // Asks for the path of a diary that is still to be created.
    bool NewDatabaseMode = false;
    // The existing file the user agreed to replace in the save dialog.
    QString ConfirmedReplacePath;

    void ApplyLanguage();
    // F1: the server topic while a server connection is chosen.
    [[nodiscard]] int HelpTopic() const override;

    // The connection type chosen: the server box only for a server.
    void cxComboBox4PropertiesChange();
    // The path box changed: an old-format file is only converted, locally.
    void cxButtonEdit2PropertiesChange();
    // The path box's button: a file dialog for an existing or a new diary.
    void cxButtonEdit2PropertiesButtonClick();
    void cxButton1Click();

    // The name a new diary gets from the save dialog: ".qlrn" forced, and an
    // existing file replaced only when the user says so (false keeps the
    // dialog open).
    [[nodiscard]] static bool AcceptNewDatabaseName(QString &fileName);

    QLabel *introLabel;
    QLabel *connectionTypeLabel;
    QComboBox *connectionTypeComboBox; // 0 local, 1 server, -1 an old-format file
    QLabel *serverLabel;
    QLineEdit *serverButtonEdit;
    QLabel *databaseFileLabel;
    QLineEdit *databasePathButtonEdit;
    QToolButton *pathButton;
    QLabel *serverPathNoteLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TDatabaseConnectionFrm *DatabaseConnectionFrm;
