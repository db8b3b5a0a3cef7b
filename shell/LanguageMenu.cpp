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

void showMissingLanguageWarning(const QString &path)
{
    HideSplashScreen();
    vcl::MessageShowing = true;
    vcl::MessageBox::show(QStringLiteral("Cannot find the ") + path + QStringLiteral(" file."), vcl::MsgIcon::Warning);
    vcl::MessageShowing = false;
}

void checkLanguageItems(const QString &name)
{
    if (!g_languageMenu)
        return;
    const QList<QAction *> items = g_languageMenu->actions();
    for (QAction *item : items)
        item->setChecked(item->text() == name);
}

// Loads the language of name; a file that does not serve (missing but not
// English, unreadable, malformed) is reported and English is taken in its
// place. Returns the name of the language now loaded.
QString loadLanguageOrEnglish(const QString &name, bool reportMissing)
{
    const QString path = LanguageFilePath(name);
    const bool missing = !QFileInfo::exists(path);
    if (!(missing && name != English && reportMissing) && LoadLanguageFile(path))
        return name;
    showMissingLanguageWarning(path);
    if (!LoadLanguageFile(LanguageFilePath(English))) {
        // The English file itself does not serve: every text keeps its built-in English.
        LoadLanguageFile(QString());
    }
    return English;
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
        const QString loaded = loadLanguageOrEnglish(name, true);
        if (loaded != name)
            SaveLanguage(loaded, SettingsInRegistry());
        name = loaded;
        SetLanguageName(name);
    }
    checkLanguageItems(name);
}

void LanguageItemClick(const QString &name)
{
    const QString loaded = loadLanguageOrEnglish(name, true);
    checkLanguageItems(loaded);
    SaveLanguage(loaded, SettingsInRegistry());
    SetLanguageName(loaded);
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
