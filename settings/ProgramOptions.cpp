/*
 * Loads, stores and resets the program's options from one table, whose rows tie a key name to a
 * storage kind and a pointer to the member that holds the value. ReadOptions and WriteOptions walk
 * the table and switch on the kind, while the two restore methods walk it and copy members from a
 * freshly built object. A new option therefore needs a member with its default and a row, and new
 * code only when its kind is new. The options object of the run, the held flag and the diary
 * connection listener are also kept here as state shared by the whole program, without locking.
 */
#include "settings/ProgramOptions.h"

#include "platform/secrets/Secrets.h"
#include "settings/Registry_functions.h"
#include "settings/SettingsGroup.h"

#include <climits>
#include <cmath>

namespace settings {

namespace {

using P = ProgramOptions;
using K = OptionKey;

constexpr unsigned Kept = K::KeptByDefaultCommand;

OptionKey flag(const char *name, bool P::*member, unsigned flags = 0)
{
    return {name, OptionKind::Flag, member, flags};
}

// The full int range lets inRange pass every stored value unchanged.
OptionKey integer(const char *name, int P::*member, unsigned flags = 0)
{
    return {name, OptionKind::Integer, member, flags, INT_MIN, INT_MAX};
}

// A spin box's value: a stored value outside its range loads as the nearest end.
OptionKey spin(const char *name, int P::*member, int minimum, int maximum, const char *presentWith = nullptr)
{
    // With CopiesCount's range of 1 to 100, a stored 250 loads as 100 and a stored 0 as 1.
    return {name, OptionKind::Integer, member, 0, minimum, maximum, K::Outside::Clamped, presentWith};
}

// An item index or mode: a stored value outside [0, last] loads as the default.
OptionKey choice(const char *name, int P::*member, int last)
{
    // An index past the end has no meaningful neighbour, so it is not clamped. AutoBackupMode has
    // last = 2: a stored 3 loads as its default, 0.
    return {name, OptionKind::Integer, member, 0, 0, last, K::Outside::Default};
}

// qint32 is int, so the pointer fits integer() and the variant's int alternative.
OptionKey colour(const char *name, qint32 P::*member)
{
    return integer(name, member);
}

OptionKey text(const char *name, QString P::*member, unsigned flags = 0)
{
    return {name, OptionKind::Text, member, flags};
}

// The kind matters on loading only, where it decides whether the colour is read back; both kinds
// are written alike.
OptionKey font(const char *name, vcl::TFont P::*member, OptionKind kind = OptionKind::Font)
{
    return {name, kind, member};
}

// A member without a row here is neither loaded, stored nor reset. CopiesCount names
// VerifyCopiesCount as its companion, so while that key is absent the count loads as 3, even if
// CopiesCount itself is stored.
const OptionKey Keys[] = {
    flag("HidePassword", &P::hidePassword),
    flag("Splash", &P::showSplash),
    flag("AddToTray", &P::addToTray),
    flag("MinimizeToTray", &P::closeToTray),
    flag("MinimizeToTray2", &P::minimizeToTray),
    text("Hotkey", &P::hotkey),
    flag("SaveConfirmation", &P::saveConfirmation),
    flag("DeleteConfirmation", &P::deleteConfirmation),
    flag("ShowTips", &P::showTips, Kept),
    flag("CommonCategoriesOrder", &P::commonCategoriesOrder, Kept),
    flag("AutoCheckUpdates", &P::autoCheckUpdates, Kept),
    {"UpdateChecked", OptionKind::Date, &P::updateChecked, Kept},
    integer("NotRemindVersion", &P::notRemindVersion, Kept),
    integer("ProgramTrayNotifications", &P::programTrayNotifications, K::LoadOnly | Kept),
    flag("RandomColor", &P::randomStickerColor),
    choice("StickerColor", &P::stickerColor, 15),
    colour("CustomStickerColor", &P::customStickerColor),
    flag("UseProxy", &P::useProxy),
    text("ProxyAddress", &P::proxyAddress),
    spin("ProxyPort", &P::proxyPort, 0, 999999999),
    flag("UseProxyAuthentication", &P::useProxyAuthentication),
    text("ProxyUserName", &P::proxyUserName),
    {"ProtectedProxyPassword", OptionKind::ProtectedText, &P::proxyPassword, 0, 0, 0, K::Outside::Clamped,
     "ProxyPassword"},
    flag("AutoBackup", &P::autoBackup),
    spin("BackupInterval", &P::backupIntervalDays, 1, 100),
    text("AutoBackupPath", &P::autoBackupPath),
    flag("VerifyCopiesCount", &P::limitBackupCopies),
    spin("CopiesCount", &P::backupCopiesCount, 1, 100, "VerifyCopiesCount"),
    choice("AutoBackupMode", &P::autoBackupMode, 2),
    {"AutoBackupTime", OptionKind::TimeOfDay, &P::autoBackupTime, K::KeepWhenAbsent | Kept},
    flag("BackupConfirmation", &P::backupConfirmation),
    flag("AutoSave", &P::autoSave),
    spin("AutoSaveInterval", &P::autoSaveMinutes, 1, 100),
    flag("DatabaseCheck", &P::databaseCheck),
    flag("LoadTemplate", &P::loadTemplate),
    text("LoadTemplateName", &P::loadTemplateName, Kept),
    font("TextEditorFont", &P::textEditorFont, OptionKind::FontWithColor),
    flag("AddBackground", &P::addBackground),
    colour("BackgroundColor", &P::backgroundColor),
    flag("AddBackgroundColor", &P::addBackgroundColor),
    text("BackgroundPicture", &P::backgroundPicture),
    flag("AddBackgroundPicture", &P::addBackgroundPicture),
    choice("PicturePosition", &P::picturePosition, 7),
    spin("PTop", &P::paddingTop, 0, 100),
    spin("PBottom", &P::paddingBottom, 0, 100),
    spin("PLeft", &P::paddingLeft, 0, 100),
    spin("PRight", &P::paddingRight, 0, 100),
    font("CalendarFont", &P::calendarFont),
    font("DocumentsTreeFont", &P::documentsTreeFont),
};

// 08:00 is 28,800,000 ms, which gives about 0.3333.
double timeToDayFraction(const QTime &time)
{
    return time.msecsSinceStartOfDay() / 86400000.0;
}

QTime dayFractionToTime(double value, const QTime &fallback)
{
    // Rejects NaN, infinities and negative numbers before the arithmetic; readKey relies on this
    // by passing -1 as its fallback.
    if (!std::isfinite(value) || value < 0)
        return fallback;
    // Drops whole days, so a value that also carries a date still works: 45000.25 leaves 0.25,
    // which is 06:00.
    const double fraction = value - std::floor(value);
    const int msecs = static_cast<int>(std::lround(fraction * 86400000.0));
    // Rounding can reach a full day: 0.999999999999 becomes 86,400,000 ms, which is not a valid
    // time. The remainder wraps it to 00:00.
    return QTime::fromMSecsSinceStartOfDay(msecs % 86400000);
}

// The default is returned without a range check of its own, so a row's default has to lie within
// its limits.
int inRange(const OptionKey &key, int value, int defaultValue)
{
    if (value >= key.minimum && value <= key.maximum)
        return value;
    if (key.outside == OptionKey::Outside::Default)
        return defaultValue;
    return value < key.minimum ? key.minimum : key.maximum;
}

// T must be the type the row's pointer was made with. std::get throws std::bad_variant_access
// otherwise, so a row's kind and member type have to agree.
template<typename T> T &field(ProgramOptions &options, const OptionKey &key)
{
    return options.*std::get<T P::*>(key.member);
}

template<typename T> const T &field(const ProgramOptions &options, const OptionKey &key)
{
    return options.*std::get<T P::*>(key.member);
}

void readKey(const SettingsGroup &group, const OptionKey &key, ProgramOptions &options)
{
    // Built once and shared by all calls; the member initialisers in ProgramOptions are thus the
    // one source of defaults for loading.
    static const ProgramOptions defaults;
    const QString name = QLatin1String(key.name);
    // Must come before any assignment: AutoBackupTime then keeps what the caller's object already
    // holds instead of going back to 08:00.
    if (key.has(OptionKey::KeepWhenAbsent) && !group.exists(name))
        return;
    // For ProtectedText the companion is a second place to read from, not a condition, so that
    // kind is left out of the test.
    const bool gated
        = key.kind != OptionKind::ProtectedText && key.companion && !group.exists(QLatin1String(key.companion));
    if (gated) {
        // The lambda is generic because each alternative of the variant points to a different
        // member type.
        std::visit([&](auto member) { options.*member = defaults.*member; }, key.member);
        return;
    }
    switch (key.kind) {
    case OptionKind::Flag:
        field<bool>(options, key) = group.readBool(name, field<bool>(defaults, key));
        break;
    case OptionKind::Integer: {
        const int defaultValue = field<int>(defaults, key);
        // An absent key yields the default, which then passes through the same range check as a
        // stored value.
        field<int>(options, key) = inRange(key, group.readInteger(name, defaultValue), defaultValue);
        break;
    }
    case OptionKind::Text:
        field<QString>(options, key) = group.readString(name, field<QString>(defaults, key));
        break;
    // The protected key wins whenever it exists: the companion is not consulted even if
    // unprotecting fails. A row of this kind must name a companion, since it is used here and in
    // writeKey without a test.
    case OptionKind::ProtectedText:
        // A value protected elsewhere (another user, another computer) reads as empty.
        if (group.exists(name))
            field<QString>(options, key) = secrets::UnprotectFromBase64(group.readString(name)).value_or(QString());
        else
            field<QString>(options, key) = group.readString(QLatin1String(key.companion));
        break;
    case OptionKind::Date:
        field<QDate>(options, key) = group.readDate(name, field<QDate>(defaults, key));
        break;
    case OptionKind::TimeOfDay:
        field<QTime>(options, key) = dayFractionToTime(group.readFloat(name, -1), field<QTime>(defaults, key));
        break;
    case OptionKind::Font:
    case OptionKind::FontWithColor:
        // Unlike the other kinds, no value from defaults is handed over here; the text is applied
        // to the font the member already holds.
        SettingTextToFont(group.readString(name), field<vcl::TFont>(options, key),
                          key.kind == OptionKind::FontWithColor);
        break;
    }
}

void writeKey(SettingsGroup &group, const OptionKey &key, const ProgramOptions &options)
{
    const QString name = QLatin1String(key.name);
    switch (key.kind) {
    case OptionKind::Flag:
        group.writeBool(name, field<bool>(options, key));
        break;
    case OptionKind::Integer:
        // Written as held, with no range check; limits apply only when the value is loaded.
        group.writeInteger(name, field<int>(options, key));
        break;
    case OptionKind::Text:
        group.writeString(name, field<QString>(options, key));
        break;
    case OptionKind::ProtectedText: {
        // The protected text is written before the clear key is removed, so an exception up to
        // this point leaves the clear key in place.
        group.writeString(name, secrets::ProtectToBase64(field<QString>(options, key)));
        const QString clear = QLatin1String(key.companion);
        if (group.exists(clear))
            group.deleteValue(clear);
        break;
    }
    case OptionKind::Date:
        group.writeDate(name, field<QDate>(options, key));
        break;
    case OptionKind::TimeOfDay:
        group.writeFloat(name, timeToDayFraction(field<QTime>(options, key)));
        break;
    case OptionKind::Font:
    case OptionKind::FontWithColor:
        group.writeString(name, FontToSettingText(field<vcl::TFont>(options, key)));
        break;
    }
}

bool optionsHeld = false;

// A function-local static is built on first use, so a listener can be set even while other files'
// globals are still being initialised.
std::function<void(bool)> &diaryConnectionListener()
{
    static std::function<void(bool)> listener;
    return listener;
}

} // namespace

std::span<const OptionKey> OptionKeys()
{
    return Keys;
}

// The KeptByDefaultCommand flag splits the table in two: each row is reset by exactly one of the
// two restore methods, so they can be called in either order.
void ProgramOptions::restoreDefaults()
{
    const ProgramOptions defaults;
    for (const OptionKey &key : OptionKeys())
        if (!key.has(OptionKey::KeptByDefaultCommand))
            std::visit([&](auto member) { this->*member = defaults.*member; }, key.member);
}

void ProgramOptions::restoreKeptDefaults()
{
    const ProgramOptions defaults;
    for (const OptionKey &key : OptionKeys())
        if (key.has(OptionKey::KeptByDefaultCommand))
            std::visit([&](auto member) { this->*member = defaults.*member; }, key.member);
}

void ReadOptions(const SettingsGroup &group, ProgramOptions &options)
{
    for (const OptionKey &key : OptionKeys())
        readKey(group, key, options);
}

// Skipping LoadOnly rows leaves the stored ProgramTrayNotifications as it is, so changing that
// member in memory does not reach the store through here.
void WriteOptions(SettingsGroup &group, const ProgramOptions &options)
{
    for (const OptionKey &key : OptionKeys())
        if (!key.has(OptionKey::LoadOnly))
            writeKey(group, key, options);
}

// Returns the object itself, so a change made through the reference is seen at once by all
// readers.
ProgramOptions &Options()
{
    static ProgramOptions options;
    return options;
}

bool OptionsHeld()
{
    return optionsHeld;
}

void SetOptionsHeld(bool held)
{
    optionsHeld = held;
}

// A report made while no listener is set is dropped, not kept for later. A listener set after a
// diary was connected hears only of the next one.
void ReportDiaryConnection(bool local)
{
    if (const auto &listener = diaryConnectionListener())
        listener(local);
}

void SetDiaryConnectionListener(std::function<void(bool local)> listener)
{
    diaryConnectionListener() = std::move(listener);
}

} // namespace settings
