#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Font.h"
#include "settings/ProgramOptions.h"
#include "settings/SmallGroups.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QRect;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace shell {
class GlobalHotkey;
}
namespace widgets {
class ColorComboBox;
class ControlContainerItem;
class PaintBox;
} // namespace widgets

// The hot-key edit's rules over one key: the text after a key press, and
// after a key release. Backspace and Delete empty it, F1 to F12 give "Fn",
// any other key "Ctrl+Alt+" and the key's digit or letter (a key of the
// main block whose Qt key is another symbol gives it by its X11 key code,
// when one is known); a bare "Ctrl+Alt+" left at the release of a key means
// no hot key.
[[nodiscard]] QString HotkeyTextAfterKeyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);
[[nodiscard]] QString HotkeyTextAfterKeyUp(const QString &text);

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
    // OK: check the input, apply it to the running program, switch the
    // storage mode when asked and save; the dialog stays open when the check
    // fails.
    void acceptOptions();
    // The first failing check of the input is shown on its page; false then.
    [[nodiscard]] bool ValidateOptions();

    // What the dialog reaches of the windows above it. The program installs
    // them once those windows exist; an empty one is skipped.
    struct Neighbours
    {
        std::function<void(int topic)> showHelp;
        std::function<QStringList()> templateNames;
        // The tray icon and the Minimize-to-tray command by the options.
        std::function<void()> applyTray;
        // The calendar and the diary tree take their fonts.
        std::function<void()> adjustCalendar;
        // Starts or stops the entry editor's auto-save timer by the options.
        std::function<void()> applyAutoSave;
        // Starts the update check when the options ask for one today.
        std::function<void()> scheduleUpdateCheck;
        // When the scheduled backup is due next.
        std::function<void(const QDateTime &due)> setNextBackupTime;
        // Whether the main window shows the classic bars (else the ribbon).
        std::function<bool()> classicBars;
        // The shared colour panel lent to a menu, set to a colour; a click
        // on one of its colours goes to picked. Null without the panel.
        std::function<QWidget *(QMenu *menu, vcl::TColor current, std::function<void(vcl::TColor)> picked)>
            borrowColorPanel;
        // Paints a page header and a sticker colour item.
        std::function<void(widgets::PaintBox *header, QPainter &painter)> paintPageHeader;
        std::function<void(QPainter &painter, int index, const QRect &rect, bool selected, const QString &text)>
            drawStickerColorItem;
    };
    Neighbours Hooks;

    // The page tree: node 0 "Options" over the five pages' nodes.
    void dxTreeOptionsFocusedNodeChanged();
    [[nodiscard]] int currentPage() const;
    // The help topic of the page that is showing.
    [[nodiscard]] int currentHelpTopic() const;
    // The template list refilled from the templates beside the program.
    void fillTemplateList();
    // A colour of the lent panel into the background colour box.
    void ColorGridCellClick(vcl::TColor color);
    void dxBarButtonColorNoneClick();
    void dxBarButtonFontMoreColorsClick();
    // Opens the background colour menu below the colour box.
    void cxColorComboBox1PropertiesInitPopup();
    // The pickers of the button edits.
    void chooseFont(QLineEdit *edit);
    void choosePicture();
    void chooseBackupFolder();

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
    // The dialog's frame
    QTreeWidget *pageTree;
    QStackedWidget *pageControl;
    QList<widgets::PaintBox *> pageHeaders;
    QMenu *classicColorMenu;
    QMenu *ribbonColorMenu;

    // Shows a font in its button edit: "Name, size", drawn in the font.
    static void ShowFontInEdit(QLineEdit *edit, const vcl::TFont &font);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormKeyDown(QKeyEvent *event);
    [[nodiscard]] bool opensColorMenu(QEvent *event) const;
    void cxTextEdit1KeyDown(QKeyEvent *event);
    void cxTextEdit1KeyUp(QKeyEvent *event);
    void buildPageTree();
    void translatePageTree();
    // The English captions of the page tree's six nodes.
    [[nodiscard]] static const QStringList &pageTreeCaptions();
    QWidget *headedPage(QWidget *page, int number, const QString &caption);
    QMenu *buildColorMenu(const char *name);
    void addButtonToEdit(QLineEdit *edit, std::function<void()> click);
    void connectPickers();
    void cxComboBox3PropertiesChange(int index);
    void failValidation(const QString &key, const QString &english, int node);
    // The steps of OK after the check, in order.
    void applyToProgram();
    void applyTimers();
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

    widgets::ControlContainerItem *m_colorPanelItem = nullptr;
    // Set while the options go into the controls: their change handlers
    // (the picture path checking "Picture:", the sticker list) stay quiet.
    bool m_showingOptions = false;
    shell::GlobalHotkey *m_hotkey = nullptr;
    bool m_hotkeyRegistered = false;
    bool m_localDiary = true;
};

extern TOptionsFrm *OptionsFrm;
