#include "settings/Registry_functions.h"

#include "platform/registry/Registry.h"
#include "platform/secrets/Secrets.h"
#include "platform/shell/Autostart.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "settings/DialogSettings.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/SpellSettings.h"
#include "settings/SettingsGroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <cmath>

using settings::SettingsGroup;

namespace {

const QString Options = QStringLiteral("Options");
const QTime DefaultBackupTime(8, 0);

QString rootPath(const QString &subkey = {})
{
    QString path = QString::fromLatin1(settings::RegistryRoot);
    if (!subkey.isEmpty())
        path += QLatin1Char('\\') + subkey;
    return path;
}

double timeToDayFraction(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QTime dayFractionToTime(double value)
{
    if (!std::isfinite(value) || value < 0)
        return DefaultBackupTime;
    const double fraction = value - std::floor(value);
    const int msecs = static_cast<int>(std::lround(fraction * 86400000.0));
    return QTime::fromMSecsSinceStartOfDay(msecs % 86400000);
}

void setComboIndex(QComboBox *combo, int index, int defaultIndex)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : defaultIndex);
}

} // namespace

bool SettingsInRegistry()
{
    return !OptionsFrm || OptionsFrm->SettingsInRegistry();
}

void WriteProgramInfo(bool UseRegistry)
{
    SettingsGroup group(UseRegistry, QString(), QString::fromLatin1(settings::MainIniFile), QStringLiteral("Info"));
    group.writeString(QStringLiteral("Program"), QStringLiteral("Quillora"));
    group.writeString(QStringLiteral("Version"), QString::fromLatin1(ProgramVersion));
    group.writeString(QStringLiteral("File"), vcl::ProgramFile());
}

QString FontToSettingText(const vcl::TFont &font)
{
    QString style;
    style += font.bold ? QLatin1Char('B') : QLatin1Char('0');
    style += font.italic ? QLatin1Char('I') : QLatin1Char('0');
    style += font.underline ? QLatin1Char('U') : QLatin1Char('0');
    style += font.strikeOut ? QLatin1Char('S') : QLatin1Char('0');
    return font.name + QLatin1Char(',') + QString::number(font.size) + QLatin1Char(',') + style + QLatin1Char(',')
        + QString::number(font.color) + QLatin1Char(',') + QString::number(font.charset);
}

void SettingTextToFont(const QString &text, vcl::TFont &font, bool readColor)
{
    if (text.isEmpty())
        return;
    QString rest = text;
    // A field is the text up to the next comma; with no comma left it is empty
    // and the rest stays for the next field.
    auto takeField = [&rest]() {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        if (comma < 0)
            return QString();
        const QString field = rest.left(comma);
        rest = rest.mid(comma + 1);
        return field;
    };
    font.name = takeField();
    font.size = vcl::IniFile::parseInteger(takeField()).value_or(8);
    const QString style = takeField();
    font.bold = style.contains(QLatin1Char('B'));
    font.italic = style.contains(QLatin1Char('I'));
    font.underline = style.contains(QLatin1Char('U'));
    font.strikeOut = style.contains(QLatin1Char('S'));
    const qsizetype before = rest.size();
    const QString colorField = takeField();
    const bool charsetFollows = rest.size() != before;
    font.color = readColor ? vcl::IniFile::parseInteger(colorField).value_or(vcl::clWindowText) : vcl::clWindowText;
    if (charsetFollows && !rest.isEmpty()) {
        const auto charset = vcl::IniFile::parseInteger(rest);
        if (charset && *charset >= 0)
            font.charset = *charset;
    }
}

void SaveOptions(bool UseRegistry)
{
    TOptionsFrm *f = OptionsFrm;
    SettingsGroup g(UseRegistry, Options);
    g.writeBool(QStringLiteral("HidePassword"), f->HidePassword);
    g.writeBool(QStringLiteral("Splash"), f->cxCheckBox2->isChecked());
    g.writeBool(QStringLiteral("AddToTray"), f->cxCheckBox3->isChecked());
    g.writeBool(QStringLiteral("MinimizeToTray"), f->cxCheckBox4->isChecked());
    g.writeBool(QStringLiteral("MinimizeToTray2"), f->cxCheckBox12->isChecked());
    g.writeString(QStringLiteral("Hotkey"), f->cxTextEdit1->text());
    g.writeBool(QStringLiteral("SaveConfirmation"), f->cxCheckBox11->isChecked());
    g.writeBool(QStringLiteral("DeleteConfirmation"), f->cxCheckBox6->isChecked());
    g.writeBool(QStringLiteral("ShowTips"), f->ShowTips);
    g.writeBool(QStringLiteral("CommonCategoriesOrder"), f->CommonCategoriesOrder);
    g.writeBool(QStringLiteral("AutoCheckUpdates"), f->cxCheckBox77->isChecked());
    g.writeDate(QStringLiteral("UpdateChecked"), f->UpdateChecked);
    g.writeInteger(QStringLiteral("NotRemindVersion"), f->NotRemindVersion);
    g.writeBool(QStringLiteral("RandomColor"), f->cxRadioButton3->isChecked());
    g.writeInteger(QStringLiteral("StickerColor"), f->cxComboBox3->currentIndex());
    g.writeInteger(QStringLiteral("CustomStickerColor"), f->CustomStickerColor);
    g.writeBool(QStringLiteral("UseProxy"), f->cxCheckBox78->isChecked());
    g.writeString(QStringLiteral("ProxyAddress"), f->cxTextEdit7->text());
    g.writeInteger(QStringLiteral("ProxyPort"), f->cxSpinEdit14->value());
    g.writeBool(QStringLiteral("UseProxyAuthentication"), f->cxCheckBox79->isChecked());
    g.writeString(QStringLiteral("ProxyUserName"), f->cxTextEdit8->text());
    g.writeString(QStringLiteral("ProtectedProxyPassword"), secrets::ProtectToBase64(f->cxTextEdit9->text()));
    if (g.exists(QStringLiteral("ProxyPassword")))
        g.deleteValue(QStringLiteral("ProxyPassword"));
    g.writeBool(QStringLiteral("AutoBackup"), f->cxCheckBox8->isChecked());
    g.writeInteger(QStringLiteral("BackupInterval"), f->cxSpinEdit2->value());
    g.writeString(QStringLiteral("AutoBackupPath"), f->cxButtonEdit1->text());
    g.writeBool(QStringLiteral("VerifyCopiesCount"), f->cxCheckBox80->isChecked());
    g.writeInteger(QStringLiteral("CopiesCount"), f->cxSpinEdit15->value());
    g.writeInteger(QStringLiteral("AutoBackupMode"),
                   f->cxRadioButton6->isChecked()       ? 1
                       : f->cxRadioButton7->isChecked() ? 2
                                                        : 0);
    g.writeFloat(QStringLiteral("AutoBackupTime"), timeToDayFraction(f->cxTimeEdit3->time()));
    g.writeBool(QStringLiteral("BackupConfirmation"), f->cxCheckBox10->isChecked());
    g.writeBool(QStringLiteral("AutoSave"), f->cxCheckBox5->isChecked());
    g.writeInteger(QStringLiteral("AutoSaveInterval"), f->cxSpinEdit13->value());
    g.writeBool(QStringLiteral("DatabaseCheck"), f->cxCheckBox9->isChecked());
    g.writeBool(QStringLiteral("LoadTemplate"), f->cxCheckBox7->isChecked());
    g.writeString(QStringLiteral("LoadTemplateName"), f->LoadTemplateName);
    g.writeString(QStringLiteral("TextEditorFont"), FontToSettingText(f->TextEditorFont));
    g.writeBool(QStringLiteral("AddBackground"), f->cxCheckBox16->isChecked());
    g.writeInteger(QStringLiteral("BackgroundColor"), f->cxColorComboBox1->colorValue());
    g.writeBool(QStringLiteral("AddBackgroundColor"), f->cxCheckBox17->isChecked());
    g.writeString(QStringLiteral("BackgroundPicture"), f->cxButtonEdit7->text());
    g.writeBool(QStringLiteral("AddBackgroundPicture"), f->cxCheckBox18->isChecked());
    g.writeInteger(QStringLiteral("PicturePosition"), f->cxComboBox4->currentIndex());
    g.writeInteger(QStringLiteral("PTop"), f->cxSpinEdit8->value());
    g.writeInteger(QStringLiteral("PBottom"), f->cxSpinEdit9->value());
    g.writeInteger(QStringLiteral("PLeft"), f->cxSpinEdit10->value());
    g.writeInteger(QStringLiteral("PRight"), f->cxSpinEdit11->value());
    g.writeString(QStringLiteral("CalendarFont"), FontToSettingText(f->CalendarFont));
    g.writeString(QStringLiteral("DocumentsTreeFont"), FontToSettingText(f->DocumentsTreeFont));
}

void LoadOptions(bool UseRegistry)
{
    TOptionsFrm *f = OptionsFrm;
    const SettingsGroup g(UseRegistry, Options);
    f->HidePassword = g.readBool(QStringLiteral("HidePassword"), true);
    f->cxCheckBox2->setChecked(g.readBool(QStringLiteral("Splash"), true));
    f->cxCheckBox3->setChecked(g.readBool(QStringLiteral("AddToTray"), true));
    f->cxCheckBox4->setChecked(g.readBool(QStringLiteral("MinimizeToTray"), false));
    f->cxCheckBox12->setChecked(g.readBool(QStringLiteral("MinimizeToTray2"), false));
    f->cxTextEdit1->setText(g.readString(QStringLiteral("Hotkey")));
    f->cxCheckBox11->setChecked(g.readBool(QStringLiteral("SaveConfirmation"), true));
    f->cxCheckBox6->setChecked(g.readBool(QStringLiteral("DeleteConfirmation"), true));
    f->ShowTips = g.readBool(QStringLiteral("ShowTips"), true);
    f->CommonCategoriesOrder = g.readBool(QStringLiteral("CommonCategoriesOrder"), true);
    f->cxCheckBox77->setChecked(g.readBool(QStringLiteral("AutoCheckUpdates"), true));
    f->UpdateChecked = g.readDate(QStringLiteral("UpdateChecked"), settings::DaysToDate(0));
    f->NotRemindVersion = g.readInteger(QStringLiteral("NotRemindVersion"), 0);
    f->ProgramTrayNotifications = g.readInteger(QStringLiteral("ProgramTrayNotifications"), 0);
    const bool randomColor = g.readBool(QStringLiteral("RandomColor"), true);
    f->cxRadioButton3->setChecked(randomColor);
    f->cxRadioButton4->setChecked(!randomColor);
    setComboIndex(f->cxComboBox3, g.readInteger(QStringLiteral("StickerColor"), 0), 0);
    f->CustomStickerColor = g.readInteger(QStringLiteral("CustomStickerColor"), vcl::clNone);
    f->cxCheckBox78->setChecked(g.readBool(QStringLiteral("UseProxy"), false));
    f->cxTextEdit7->setText(g.readString(QStringLiteral("ProxyAddress")));
    f->cxSpinEdit14->setValue(g.readInteger(QStringLiteral("ProxyPort"), 0));
    f->cxCheckBox79->setChecked(g.readBool(QStringLiteral("UseProxyAuthentication"), false));
    f->cxTextEdit8->setText(g.readString(QStringLiteral("ProxyUserName")));
    if (g.exists(QStringLiteral("ProtectedProxyPassword"))) {
        // A value protected elsewhere (another user, another computer) reads as no password.
        const auto password = secrets::UnprotectFromBase64(g.readString(QStringLiteral("ProtectedProxyPassword")));
        f->cxTextEdit9->setText(password.value_or(QString()));
    } else {
        f->cxTextEdit9->setText(g.readString(QStringLiteral("ProxyPassword")));
    }
    f->cxCheckBox8->setChecked(g.readBool(QStringLiteral("AutoBackup"), false));
    f->cxSpinEdit2->setValue(g.readInteger(QStringLiteral("BackupInterval"), 1));
    f->cxButtonEdit1->setText(g.readString(QStringLiteral("AutoBackupPath")));
    if (g.exists(QStringLiteral("VerifyCopiesCount"))) {
        f->cxCheckBox80->setChecked(g.readBool(QStringLiteral("VerifyCopiesCount"), false));
        f->cxSpinEdit15->setValue(g.readInteger(QStringLiteral("CopiesCount"), 3));
    } else {
        f->cxCheckBox80->setChecked(false);
        f->cxSpinEdit15->setValue(3);
    }
    const int mode
        = g.exists(QStringLiteral("AutoBackupMode")) ? g.readInteger(QStringLiteral("AutoBackupMode"), 0) : 0;
    (mode == 1 ? f->cxRadioButton6 : mode == 2 ? f->cxRadioButton7 : f->cxRadioButton5)->setChecked(true);
    if (g.exists(QStringLiteral("AutoBackupTime")))
        f->cxTimeEdit3->setTime(dayFractionToTime(g.readFloat(QStringLiteral("AutoBackupTime"), -1)));
    f->cxCheckBox10->setChecked(g.readBool(QStringLiteral("BackupConfirmation"), true));
    f->cxCheckBox5->setChecked(g.readBool(QStringLiteral("AutoSave"), false));
    f->cxSpinEdit13->setValue(g.readInteger(QStringLiteral("AutoSaveInterval"), 5));
    f->cxCheckBox9->setChecked(g.readBool(QStringLiteral("DatabaseCheck"), true));
    f->cxCheckBox7->setChecked(g.readBool(QStringLiteral("LoadTemplate"), false));
    f->LoadTemplateName = g.readString(QStringLiteral("LoadTemplateName"));
    SettingTextToFont(g.readString(QStringLiteral("TextEditorFont")), f->TextEditorFont, true);
    f->cxCheckBox16->setChecked(g.readBool(QStringLiteral("AddBackground"), false));
    f->cxColorComboBox1->setColorValue(g.readInteger(QStringLiteral("BackgroundColor"), vcl::clNone));
    f->cxCheckBox17->setChecked(g.readBool(QStringLiteral("AddBackgroundColor"), false));
    f->cxButtonEdit7->setText(g.readString(QStringLiteral("BackgroundPicture")));
    f->cxCheckBox18->setChecked(g.readBool(QStringLiteral("AddBackgroundPicture"), false));
    setComboIndex(f->cxComboBox4, g.readInteger(QStringLiteral("PicturePosition"), 0), 0);
    f->cxSpinEdit8->setValue(g.readInteger(QStringLiteral("PTop"), 5));
    f->cxSpinEdit9->setValue(g.readInteger(QStringLiteral("PBottom"), 5));
    f->cxSpinEdit10->setValue(g.readInteger(QStringLiteral("PLeft"), 5));
    f->cxSpinEdit11->setValue(g.readInteger(QStringLiteral("PRight"), 5));
    SettingTextToFont(g.readString(QStringLiteral("CalendarFont")), f->CalendarFont, false);
    SettingTextToFont(g.readString(QStringLiteral("DocumentsTreeFont")), f->DocumentsTreeFont, false);
    TOptionsFrm::ShowFontInEdit(f->cxButtonEdit6, f->TextEditorFont);
    TOptionsFrm::ShowFontInEdit(f->cxButtonEdit8, f->CalendarFont);
    TOptionsFrm::ShowFontInEdit(f->cxButtonEdit10, f->DocumentsTreeFont);
}

namespace {
void saveOptionsValue(bool UseRegistry, const QString &name, int value)
{
    SettingsGroup(UseRegistry, Options).writeInteger(name, value);
}
} // namespace

void SaveUpdateCheckedDate(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("UpdateChecked"), settings::DateToDays(OptionsFrm->UpdateChecked));
}

void SaveNotRemindVersion(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("NotRemindVersion"), OptionsFrm->NotRemindVersion);
}

void SaveTrayNotificationCount(bool UseRegistry)
{
    saveOptionsValue(UseRegistry, QStringLiteral("ProgramTrayNotifications"), OptionsFrm->ProgramTrayNotifications);
}

void SetRunAtStartup(bool on)
{
    const QString name = QString::fromLatin1(StartupEntryName);
    if (on)
        shell::CreateAutostartEntry(name, vcl::ProgramFile(), QStringLiteral("Quillora"));
    else
        shell::RemoveAutostartEntry(name);
}

bool IsRunAtStartup()
{
    return shell::AutostartEntryExists(QString::fromLatin1(StartupEntryName));
}

void RegisterShowHotkey(const QString &text)
{
    const QString ctrlAlt = QStringLiteral("Ctrl+Alt+");
    if (text.isEmpty() || text == ctrlAlt)
        return;
    if (text.front() == QLatin1Char('F')) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        for (int n = 1; n <= 12; ++n)
            if (text == QLatin1Char('F') + QString::number(n)) {
                OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 0, 0x70 + n - 1);
                break;
            }
    } else if (text.startsWith(ctrlAlt)) {
        OptionsFrm->HotkeyAtom = vcl::GlobalAddAtom(QStringLiteral("QuilloraHotkey"));
        OptionsFrm->RegisterHotkey(OptionsFrm->HotkeyAtom, 1 | 2, text.at(ctrlAlt.size()).unicode());
    }
}

void InitFirstRunSettings()
{
    reg::Registry registry;
    if (registry.keyExists(rootPath(QStringLiteral("MainForm"))))
        return;
    OptionsFrm->cxButton3Click();
    OptionsFrm->ShowTips = true;
    OptionsFrm->CommonCategoriesOrder = true;
    SaveOptions(true);

    const QString earlier = QString::fromLatin1(EarlierVersionsKey) + QLatin1String("\\Databases");
    if (!registry.keyExists(earlier) || !registry.openKey(earlier, false))
        return;
    // Every value is taken over as text, whatever its kind.
    QList<QPair<QString, QString>> values;
    const QStringList names = registry.getValueNames();
    for (const QString &name : names) {
        const reg::ValueKind kind = registry.valueKind(name);
        if (kind == reg::ValueKind::String)
            values.append({name, registry.readString(name)});
        else if (kind == reg::ValueKind::Dword)
            values.append({name, QString::number(registry.readInteger(name))});
        else if (kind == reg::ValueKind::Binary)
            values.append({name, QString::fromUtf8(registry.readBinaryData(name))});
    }
    registry.closeKey();
    if (values.isEmpty())
        return;
    registry.openKey(rootPath(QStringLiteral("Databases")), true);
    for (const auto &[name, value] : values)
        registry.writeString(name, value);
}

void CopyShortcutsToStore(bool toRegistry)
{
    const QString section = QStringLiteral("Shortcuts");
    const QString iniPath = vcl::ProgramPath(QString::fromLatin1(settings::MainIniFile));
    if (toRegistry) {
        const vcl::IniFile ini(iniPath, vcl::IniFile::Mode::ReadOnly);
        if (!ini.sectionExists(section))
            return;
        SettingsGroup target(true, section);
        const QStringList keys = ini.readSection(section);
        for (const QString &key : keys)
            target.writeString(key, ini.readString(section, key));
    } else {
        reg::Registry registry;
        if (!registry.openKey(rootPath(section), false))
            return;
        vcl::IniFile ini(iniPath);
        const QStringList names = registry.getValueNames();
        for (const QString &name : names)
            ini.writeString(section, name,
                            registry.valueKind(name) == reg::ValueKind::String ? registry.readString(name) : QString());
    }
}

void SwitchStorageMode()
{
    const bool toRegistry = OptionsFrm->cxRadioButton1->isChecked();
    const bool portableNow = settings::PortableIniExists();
    if (toRegistry && portableNow)
        CopyShortcutsToStore(true);
    if (!toRegistry && !portableNow)
        CopyShortcutsToStore(false);
    if (toRegistry)
        for (const char *name : {settings::MainIniFile, settings::ToolbarsIniFile, settings::SpellCheckIniFile}) {
            const QString path = vcl::ProgramPath(QString::fromLatin1(name));
            if (QFile::exists(path))
                QFile::remove(path);
        }
    const bool useRegistry = SettingsInRegistry();
    SaveOptions(useRegistry);
    SaveSessionSettings(useRegistry);
    if (settings::MainWindowSettingsSource *source = settings::mainWindowSettingsSource()) {
        SaveToolbarsLayout(source->barManager(), useRegistry);
        if (spell::SpellChecker *checker = source->spellChecker())
            SaveAutoSpellCheck(useRegistry, false, *checker);
    }
    if (!settings::CurrentLanguageName().isEmpty())
        SaveLanguage(settings::CurrentLanguageName(), useRegistry);
    SaveEmailSettings(useRegistry, OptionsFrm->Email);
    SaveCustomColors(useRegistry, OptionsFrm->CustomColors);
}
