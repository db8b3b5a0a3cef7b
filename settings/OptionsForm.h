#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Font.h"
#include "settings/ProgramOptions.h"
#include "settings/SmallGroups.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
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

// The options dialog. It shows the options of the run (settings::Options())
// in its controls, and on OK takes them back and saves them; nothing outside
// the dialog reaches its controls.
class TOptionsFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TOptionsFrm(QWidget *parent = nullptr);
    ~TOptionsFrm() override;

    void FormCreate();
    void FormDestroy();
    void ApplyFormColor();
    // The captions of the dialog from the loaded language file; with none
    // loaded the built-in English texts stay.
    void ApplyLanguage();

    void HandleApplicationMessage(vcl::TMessage &message, bool &handled);
    void HandleModalBegin(QObject *sender);
    void HandleApplicationException(QObject *sender, const QString &message);

    // The Default command: the built-in defaults into the dialog, nothing
    // saved; closing without OK drops them like any other edit.
    void restoreDefaults();
    // OK: switch the storage mode when asked and save.
    void acceptOptions();

    // Registers the hot key that a hot-key text describes on this window.
    void RegisterHotkey(quint16 atom, unsigned modifiers, int virtualKey);
    void UnregisterHotkey();
    [[nodiscard]] bool hotkeyRegistered() const { return m_hotkeyRegistered; }

    [[nodiscard]] bool SettingsInRegistry() const;

    // The window colour of the colour scheme, which ApplyFormColor paints the
    // dialog's background with; the scheme installs it at start-up.
    std::function<vcl::TColor()> WindowColorSource;

    bool NoButtonGlyphs = false;
    qint32 MetricUnits = 1;
    quint16 HotkeyAtom = 0;
    // The e-mail settings of the run, and the colour dialog's custom colours.
    settings::EmailSettings Email;
    QStringList CustomColors;
    // Whether the backup-time editor shows a 24-hour clock.
    bool TwentyFourHourClock = true;

    // The options that the dialog holds without a control of their own, by
    // the names its callers know them by.
    bool &HidePassword = settings::Options().hidePassword;
    bool &ShowTips = settings::Options().showTips;
    bool &CommonCategoriesOrder = settings::Options().commonCategoriesOrder;
    int &ProgramTrayNotifications = settings::Options().programTrayNotifications;
    QDate &UpdateChecked = settings::Options().updateChecked;
    int &NotRemindVersion = settings::Options().notRemindVersion;
    qint32 &CustomStickerColor = settings::Options().customStickerColor;
    QString &LoadTemplateName = settings::Options().loadTemplateName;
    vcl::TFont &TextEditorFont = settings::Options().textEditorFont;
    vcl::TFont &CalendarFont = settings::Options().calendarFont;
    vcl::TFont &DocumentsTreeFont = settings::Options().documentsTreeFont;

    // General
    QCheckBox *runAtStartupCheckBox;
    QCheckBox *splashCheckBox;
    QCheckBox *trayIconCheckBox;
    QCheckBox *closeToTrayCheckBox;
    QCheckBox *minimizeToTrayCheckBox;
    QLineEdit *hotkeyTextEdit;
    QCheckBox *saveConfirmationCheckBox;
    QCheckBox *deleteConfirmationCheckBox;
    QCheckBox *autoCheckUpdatesCheckBox;
    // Additional
    QRadioButton *registryRadioButton;
    QRadioButton *portableRadioButton;
    QRadioButton *randomStickerColorRadioButton;
    QRadioButton *selectedStickerColorRadioButton;
    QComboBox *stickerColorComboBox;
    QCheckBox *useProxyCheckBox;
    QLineEdit *proxyAddressTextEdit;
    QSpinBox *proxyPortSpinEdit;
    QCheckBox *proxyAuthenticationCheckBox;
    QLineEdit *proxyUserNameTextEdit;
    QLineEdit *proxyPasswordTextEdit;
    // Backup
    QCheckBox *autoBackupCheckBox;
    QSpinBox *backupIntervalSpinEdit;
    QLineEdit *autoBackupPathButtonEdit;
    QCheckBox *limitBackupCopiesCheckBox;
    QSpinBox *backupCopiesSpinEdit;
    QRadioButton *backupAtStartRadioButton;
    QRadioButton *backupOnExitRadioButton;
    QRadioButton *backupAtTimeRadioButton;
    QTimeEdit *autoBackupTimeEdit;
    QCheckBox *backupConfirmationCheckBox;
    QCheckBox *autoSaveCheckBox;
    QSpinBox *autoSaveIntervalSpinEdit;
    QCheckBox *validateBeforeOpenCheckBox;
    // Text Editor
    QCheckBox *loadTemplateCheckBox;
    QComboBox *templateComboBox;
    QLineEdit *editorFontButtonEdit;
    QCheckBox *addBackgroundCheckBox;
    widgets::ColorComboBox *backgroundColorComboBox;
    QCheckBox *backgroundColorCheckBox;
    QLineEdit *backgroundPictureButtonEdit;
    QCheckBox *backgroundPictureCheckBox;
    QComboBox *picturePositionComboBox;
    QSpinBox *paddingTopSpinEdit;
    QSpinBox *paddingBottomSpinEdit;
    QSpinBox *paddingLeftSpinEdit;
    QSpinBox *paddingRightSpinEdit;
    // Fonts
    QLineEdit *calendarFontButtonEdit;
    QLineEdit *treeFontButtonEdit;

    // Shows a font in its button edit: "Name, size", drawn in the font.
    static void ShowFontInEdit(QLineEdit *edit, const vcl::TFont &font);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    QWidget *buildGeneralPage();
    QWidget *buildAdditionalPage();
    QWidget *buildBackupPage();
    QWidget *buildEditorPage();
    QWidget *buildFontsPage();
    QDialogButtonBox *buildButtons();

    // The options into the controls, and the controls back into the options.
    void showOptions(const settings::ProgramOptions &options);
    void takeOptions(settings::ProgramOptions &options) const;
    // The automatic backup is offered for a local diary only.
    void enableBackupControls(bool localDiary);
    // What each check box of the pages enables.
    void enableTrayControls();
    void enableProxyControls();
    void enableCopiesControls();
    void enableBackgroundControls();
    void connectEnablingRules();
    void FormClose();

    shell::GlobalHotkey *m_hotkey = nullptr;
    bool m_hotkeyRegistered = false;
    bool m_localDiary = true;
};

extern TOptionsFrm *OptionsFrm;
