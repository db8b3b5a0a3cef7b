#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Font.h"
#include "settings/SmallGroups.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

namespace shell {
class GlobalHotkey;
}
namespace widgets {
class ColorComboBox;
}

// The options dialog, and for the whole run the holder of the program
// options: the rest of the program reads them from its controls and members.
class TOptionsFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsFrm(QWidget *parent = nullptr);
    ~TOptionsFrm() override;

    void FormCreate();
    void FormDestroy();
    void ApplyFormColor();

    void HandleApplicationMessage(vcl::TMessage &message, bool &handled);
    void HandleModalBegin(QObject *sender);
    void HandleApplicationException(QObject *sender, const QString &message);

    // The Default command: the built-in defaults into the controls, nothing saved.
    void cxButton3Click();
    // OK: switch the storage mode when asked and save.
    void cxButton1Click();

    // Registers the hot key that a hot-key text describes on this window.
    void RegisterHotkey(quint16 atom, unsigned modifiers, int virtualKey);
    void UnregisterHotkey();
    [[nodiscard]] bool hotkeyRegistered() const { return m_hotkeyRegistered; }

    [[nodiscard]] bool SettingsInRegistry() const;

    // Members of the holder.
    bool NoButtonGlyphs = false;
    qint32 MetricUnits = 1;
    quint16 HotkeyAtom = 0;
    bool HidePassword = true;
    bool ShowTips = true;
    bool CommonCategoriesOrder = true;
    qint32 ProgramTrayNotifications = 0;
    QDate UpdateChecked;
    qint32 NotRemindVersion = 0;
    qint32 CustomStickerColor = vcl::clNone;
    QString LoadTemplateName;
    vcl::TFont TextEditorFont;
    vcl::TFont CalendarFont;
    vcl::TFont DocumentsTreeFont;
    // The e-mail settings of the run, and the colour dialog's custom colours.
    settings::EmailSettings Email;
    QStringList CustomColors;
    // Whether the backup-time editor shows a 24-hour clock.
    bool TwentyFourHourClock = true;

    // Controls that hold options (named as in the window layout).
    QCheckBox *cxCheckBox1;                   // Run at startup
    QCheckBox *cxCheckBox2;                   // Splash
    QCheckBox *cxCheckBox3;                   // AddToTray
    QCheckBox *cxCheckBox4;                   // MinimizeToTray
    QCheckBox *cxCheckBox12;                  // MinimizeToTray2
    QLineEdit *cxTextEdit1;                   // Hotkey
    QCheckBox *cxCheckBox11;                  // SaveConfirmation
    QCheckBox *cxCheckBox6;                   // DeleteConfirmation
    QCheckBox *cxCheckBox77;                  // AutoCheckUpdates
    QRadioButton *cxRadioButton1;             // registry
    QRadioButton *cxRadioButton2;             // portable
    QRadioButton *cxRadioButton3;             // random sticker colour
    QRadioButton *cxRadioButton4;             // selected sticker colour
    QComboBox *cxComboBox3;                   // StickerColor
    QCheckBox *cxCheckBox78;                  // UseProxy
    QLineEdit *cxTextEdit7;                   // ProxyAddress
    QSpinBox *cxSpinEdit14;                   // ProxyPort
    QCheckBox *cxCheckBox79;                  // UseProxyAuthentication
    QLineEdit *cxTextEdit8;                   // ProxyUserName
    QLineEdit *cxTextEdit9;                   // proxy password
    QCheckBox *cxCheckBox8;                   // AutoBackup
    QSpinBox *cxSpinEdit2;                    // BackupInterval
    QLineEdit *cxButtonEdit1;                 // AutoBackupPath
    QCheckBox *cxCheckBox80;                  // VerifyCopiesCount
    QSpinBox *cxSpinEdit15;                   // CopiesCount
    QRadioButton *cxRadioButton5;             // backup at start-up
    QRadioButton *cxRadioButton6;             // backup on exit
    QRadioButton *cxRadioButton7;             // backup at a time
    QTimeEdit *cxTimeEdit3;                   // AutoBackupTime
    QCheckBox *cxCheckBox10;                  // BackupConfirmation
    QCheckBox *cxCheckBox5;                   // AutoSave
    QSpinBox *cxSpinEdit13;                   // AutoSaveInterval
    QCheckBox *cxCheckBox9;                   // DatabaseCheck
    QCheckBox *cxCheckBox7;                   // LoadTemplate
    QComboBox *cxComboBox1;                   // template names
    QLineEdit *cxButtonEdit6;                 // TextEditorFont
    QCheckBox *cxCheckBox16;                  // AddBackground
    widgets::ColorComboBox *cxColorComboBox1; // BackgroundColor
    QCheckBox *cxCheckBox17;                  // AddBackgroundColor
    QLineEdit *cxButtonEdit7;                 // BackgroundPicture
    QCheckBox *cxCheckBox18;                  // AddBackgroundPicture
    QComboBox *cxComboBox4;                   // PicturePosition
    QSpinBox *cxSpinEdit8;                    // PTop
    QSpinBox *cxSpinEdit9;                    // PBottom
    QSpinBox *cxSpinEdit10;                   // PLeft
    QSpinBox *cxSpinEdit11;                   // PRight
    QLineEdit *cxButtonEdit8;                 // CalendarFont
    QLineEdit *cxButtonEdit10;                // DocumentsTreeFont

    // Shows a font in its button edit: "Name, size", drawn in the font.
    static void ShowFontInEdit(QLineEdit *edit, const vcl::TFont &font);

private:
    void buildControls();
    void FormClose();

    shell::GlobalHotkey *m_hotkey = nullptr;
    bool m_hotkeyRegistered = false;
};

extern TOptionsFrm *OptionsFrm;
