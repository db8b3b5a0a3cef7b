#include "shell/Localization_functions.h"

#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/SplashScreenForm.h"

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

namespace {

const QString English = QStringLiteral("English");

QPointer<QMenu> g_languageMenu;

void showLanguageWarning(const QString &text)
{
    HideSplashScreen();
    vcl::MessageShowing = true;
    vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
    vcl::MessageShowing = false;
}

QString missingLanguageText(const QString &path)
{
    return QStringLiteral("Cannot find the ") + path + QStringLiteral(" file.");
}

// Why the file of a language that exists could not be loaded.
QString unloadedLanguageText(const QString &name, const QString &path, LanguageStrings::Status status)
{
    const QString reason = status == LanguageStrings::Status::Malformed
        ? QStringLiteral("The language file %1 is damaged.")
        : QStringLiteral("Cannot read the language file %1.");
    return reason.arg(path) + QStringLiteral(" The language \"%1\" could not be loaded.").arg(name);
}

void checkLanguageItems(const QString &name)
{
    if (!g_languageMenu)
        return;
    const QList<QAction *> items = g_languageMenu->actions();
    for (QAction *item : items)
        item->setChecked(item->text() == name);
}

void loadEnglish()
{
    if (!LoadLanguageFile(LanguageFilePath(English))) {
        // The English file itself does not serve: every text keeps its built-in English.
        LoadLanguageFile(QString());
    }
}

// What came of loading a language.
enum class LanguageLoad {
    Loaded,
    // Its file is missing: English took its place.
    Missing,
    // Its file exists but is damaged or unreadable: it was reported, and
    // English took its place when nothing was loaded yet.
    Refused,
};

// Loads the language of name; a file that does not serve is reported.
LanguageLoad loadLanguage(const QString &name)
{
    const QString path = LanguageFilePath(name);
    const bool missing = !QFileInfo::exists(path);
    if (missing && name != English) {
        showLanguageWarning(missingLanguageText(path));
        loadEnglish();
        return LanguageLoad::Missing;
    }
    if (LoadLanguageFile(path))
        return LanguageLoad::Loaded;
    showLanguageWarning(unloadedLanguageText(name, path, LanguageStrings::read(path).status()));
    if (!LanguageFile())
        loadEnglish();
    return LanguageLoad::Refused;
}

} // namespace

void FillLanguageMenu(QMenu *languageMenu, bool load)
{
    const QStringList names = ListLanguageNames();
    g_languageMenu = languageMenu;
    languageMenu->clear();
    const QList<QActionGroup *> oldGroups = languageMenu->findChildren<QActionGroup *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(oldGroups);
    auto *group = new QActionGroup(languageMenu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const QString &name : names) {
        auto *item = new QAction(name, languageMenu);
        item->setCheckable(true);
        group->addAction(item);
        languageMenu->addAction(item);
        QObject::connect(item, &QAction::triggered, languageMenu, [name]() { LanguageItemClick(name); });
    }

    QString name = LoadLanguage(SettingsInRegistry());
    if (name.isEmpty())
        name = English;
    if (load) {
        // A missing file is replaced by English for good; a damaged one
        // keeps the choice, so that the repaired file is taken next time.
        const LanguageLoad result = loadLanguage(name);
        if (result == LanguageLoad::Missing)
            SaveLanguage(English, SettingsInRegistry());
        if (result != LanguageLoad::Loaded)
            name = English;
        SetLanguageName(name);
    }
    checkLanguageItems(name);
}

void LanguageItemClick(const QString &name)
{
    const QString before = LanguageName().isEmpty() ? English : LanguageName();
    switch (loadLanguage(name)) {
    case LanguageLoad::Loaded:
        checkLanguageItems(name);
        SaveLanguage(name, SettingsInRegistry());
        SetLanguageName(name);
        break;
    case LanguageLoad::Missing:
        checkLanguageItems(English);
        SaveLanguage(English, SettingsInRegistry());
        SetLanguageName(English);
        break;
    case LanguageLoad::Refused:
        // The language loaded before stays, and so does the stored choice.
        checkLanguageItems(before);
        break;
    }
}

void AssignMenuAccelerators(const QList<QAction *> &links)
{
    static const QString excluded = QStringLiteral(".;,:()\"/\\<>!?[]\u2019-+*= ");
    HideSplashScreen();
    QString used;
    for (QAction *item : links) {
        if (item->isSeparator())
            continue;
        const bool isDatabaseButton = item->objectName() == QLatin1String("dxBarButtonDatabase");
        const QString caption = item->text();
        if (!caption.contains(QLatin1Char('&')) && !isDatabaseButton) {
            for (qsizetype i = 0; i < caption.size(); ++i) {
                const QChar c = caption.at(i);
                const QString folded = QString(c).toCaseFolded();
                if (excluded.contains(c) || used.contains(folded))
                    continue;
                used += folded;
                item->setText(caption.left(i) + QLatin1Char('&') + caption.mid(i));
                break;
            }
        }
        QMenu *subMenu = item->menu();
        if (subMenu && !isDatabaseButton && subMenu->objectName() != QLatin1String("dxBarSubItemLanguage"))
            AssignMenuAccelerators(subMenu->actions());
    }
}
