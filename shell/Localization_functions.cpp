#include "shell/Localization_functions.h"

QString GetLanguageString(const QString &section, const QString &key, const QString &defaultText)
{
    Q_UNUSED(section);
    Q_UNUSED(key);
    return defaultText;
}

QString GetMessageString(const QString &key, const QString &defaultText)
{
    return GetLanguageString(QStringLiteral("Messages"), key, defaultText);
}
