/*
 * Gives one interface to two stores: a registry key or a section of an INI file. The constructor
 * opens one of them, and each read or write then takes the branch of that mode. Registry reads
 * check the kind of the value first and fall back to the default. Dates pass through the integer
 * methods as day counts, and the list functions build on clear, valueNames and the string methods.
 * SettingsWriteBatch holds back the writes of both stores for as long as it lives.
 */
#include "settings/SettingsGroup.h"

#include "platform/registry/Registry.h"
#include "platform/vcl/DamagedFiles.h"
#include "platform/vcl/IniFile.h"
#include "platform/vcl/ProgramDir.h"

#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace settings {

namespace {
// Day 0 of the stored counts: 1 January 1900 is day 2, and earlier dates are negative.
const QDate DayZero(1899, 12, 30);

// The text is written with the decimal separator of the locale of the moment:
// a point or a comma is taken as the separator whatever the locale now is.
std::optional<double> parseDecimal(QString text)
{
    text = text.trimmed();
    // Two separators would leave it open which one is the decimal: "1,5" gives 1.5, but "1.234,5"
    // is refused.
    if (text.count(QLatin1Char(',')) + text.count(QLatin1Char('.')) > 1)
        return std::nullopt;
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
} // namespace

SettingsWriteBatch::SettingsWriteBatch()
{
    reg::Registry::holdWrites();
    vcl::IniFile::holdWrites();
}

SettingsWriteBatch::~SettingsWriteBatch()
{
    // Each release has its own try block, so a failed registry write does not keep the INI files
    // from being written. An exception leaving a destructor would end the program.
    for (void (*release)() : {&reg::Registry::releaseWrites, &vcl::IniFile::releaseWrites}) {
        try {
            release();
        } catch (const vcl::Exception &error) {
            qWarning("%s", qUtf8Printable(error.message()));
        }
    }
}

bool PortableIniExists()
{
    return QFileInfo::exists(vcl::ProgramPath(QString::fromLatin1(MainIniFile)));
}

QString StoreFilePath(bool useRegistry)
{
    return useRegistry ? reg::Registry::storeFilePath() : vcl::ProgramPath(QString::fromLatin1(MainIniFile));
}

bool StoreDamagedThisRun(bool useRegistry)
{
    return vcl::WasDamagedThisRun(StoreFilePath(useRegistry));
}

int DateToDays(const QDate &date)
{
    // An invalid date becomes 0, which DaysToDate turns into 30 December 1899, not back into an
    // invalid date.
    return date.isValid() ? static_cast<int>(DayZero.daysTo(date)) : 0;
}

QDate DaysToDate(int days)
{
    return DayZero.addDays(days);
}

// Makes just one of the two store objects; the other pointer stays null, so every method has to
// branch on the mode before using one. With subkey "Options" and no section, the INI section is
// "Options" too.
SettingsGroup::SettingsGroup(bool useRegistry, const QString &subkey, const QString &iniFile, const QString &section)
    : m_useRegistry(useRegistry)
    , m_section(section.isEmpty() ? subkey : section)
{
    if (m_useRegistry) {
        m_registry = std::make_unique<reg::Registry>();
        QString path = QString::fromLatin1(RegistryRoot);
        if (!subkey.isEmpty())
            path += QLatin1Char('\\') + subkey;
        m_registry->openKey(path, true);
    } else {
        m_ini = std::make_unique<vcl::IniFile>(vcl::ProgramPath(iniFile));
    }
}

// Defined here because the header only declares Registry and IniFile, and unique_ptr needs the
// complete types to delete them.
SettingsGroup::~SettingsGroup() = default;

bool SettingsGroup::exists(const QString &name) const
{
    return m_useRegistry ? m_registry->valueExists(name) : m_ini->valueExists(m_section, name);
}

QStringList SettingsGroup::valueNames() const
{
    return m_useRegistry ? m_registry->getValueNames() : m_ini->readSection(m_section);
}

bool SettingsGroup::readBool(const QString &name, bool defaultValue) const
{
    if (!m_useRegistry)
        return m_ini->readBool(m_section, name, defaultValue);
    if (m_registry->valueKind(name) != reg::ValueKind::Dword)
        return defaultValue;
    return m_registry->readInteger(name) != 0;
}

int SettingsGroup::readInteger(const QString &name, int defaultValue) const
{
    if (!m_useRegistry)
        return m_ini->readInteger(m_section, name, defaultValue);
    if (m_registry->valueKind(name) != reg::ValueKind::Dword)
        return defaultValue;
    return m_registry->readInteger(name);
}

QString SettingsGroup::readString(const QString &name, const QString &defaultValue) const
{
    if (!m_useRegistry)
        return m_ini->readString(m_section, name, defaultValue);
    if (m_registry->valueKind(name) != reg::ValueKind::String)
        return defaultValue;
    return m_registry->readString(name);
}

double SettingsGroup::readFloat(const QString &name, double defaultValue) const
{
    // The INI text is parsed here and not by IniFile, so that a number written under another
    // locale's separator can still be read.
    if (!m_useRegistry)
        return parseDecimal(m_ini->readString(m_section, name)).value_or(defaultValue);
    // The size is checked before readFloat, since a double takes 8 bytes; binary data of another
    // length gives the default.
    if (m_registry->valueKind(name) != reg::ValueKind::Binary || m_registry->readBinaryData(name).size() != 8)
        return defaultValue;
    return m_registry->readFloat(name);
}

QDate SettingsGroup::readDate(const QString &name, const QDate &defaultValue) const
{
    // A missing value is answered here: an invalid default sent through the day count would come
    // back as 30 December 1899.
    if (!exists(name))
        return defaultValue;
    return DaysToDate(readInteger(name, DateToDays(defaultValue)));
}

void SettingsGroup::writeBool(const QString &name, bool value)
{
    if (m_useRegistry)
        m_registry->writeInteger(name, value ? 1 : 0);
    else
        m_ini->writeBool(m_section, name, value);
}

void SettingsGroup::writeInteger(const QString &name, int value)
{
    if (m_useRegistry)
        m_registry->writeInteger(name, value);
    else
        m_ini->writeInteger(m_section, name, value);
}

void SettingsGroup::writeString(const QString &name, const QString &value)
{
    if (m_useRegistry)
        m_registry->writeString(name, value);
    else
        m_ini->writeString(m_section, name, value);
}

void SettingsGroup::writeFloat(const QString &name, double value)
{
    if (m_useRegistry)
        m_registry->writeFloat(name, value);
    else
        m_ini->writeFloat(m_section, name, value);
}

void SettingsGroup::writeDate(const QString &name, const QDate &value)
{
    writeInteger(name, DateToDays(value));
}

void SettingsGroup::deleteValue(const QString &name)
{
    if (m_useRegistry)
        m_registry->deleteValue(name);
    else
        m_ini->deleteKey(m_section, name);
}

void SettingsGroup::commit()
{
    // In portable mode the pointer is null and nothing is pending, as those writes are not
    // gathered by the group.
    if (m_registry)
        m_registry->flush();
}

void SettingsGroup::clear()
{
    // The names are taken as a list first, so the deletions do not disturb the walk.
    const QStringList names = valueNames();
    for (const QString &name : names)
        deleteValue(name);
}

QStringList ReadListTexts(const SettingsGroup &group)
{
    QStringList texts;
    const QStringList names = group.valueNames();
    for (const QString &name : names)
        texts.append(group.readString(name));
    return texts;
}

void RewriteList(SettingsGroup &group, const QString &stem, const QStringList &items)
{
    // Without this a shorter list would keep its old tail: going from three items to two would
    // leave stem2 behind, and ReadListTexts would return it.
    group.clear();
    for (qsizetype i = 0; i < items.size(); ++i)
        group.writeString(stem + QString::number(i), items.at(i));
}

} // namespace settings
