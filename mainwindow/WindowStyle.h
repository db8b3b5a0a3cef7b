#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QAction;
class QActionGroup;
class QMainWindow;
class QMenu;
class QTabWidget;
class QDataStream;
class QHBoxLayout;
class QToolBar;
class QToolButton;
class QWidget;
class RibbonDisplay;
class RibbonGroup;
class StyleSwitcher;
class LanguageStrings;
class TEntryEditorPage;
namespace settings {
struct InterfaceSettings;
}

// The main window's two interface styles: the classic menus and toolbars,
// or a ribbon of tabs with grouped large and small buttons and a
// quick-access toolbar above or below it. Builds both; Style switches.
class TWindowBars final : public QObject
{
    Q_OBJECT

public:
    TWindowBars(QMainWindow *window, TEntryEditorPage *page);
    ~TWindowBars() override;

    QAction *dxBarButtonStandard;
    QAction *dxBarButtonRibbon;
    QAction *dxBarLargeButtonStandard;
    QAction *dxBarLargeButtonRibbon;
    QAction *dxBarLargeButtonMinimizedRibbon;
    QAction *dxBarButtonVisible;
    QAction *dxBarButtonAboveRibbon;
    QAction *dxBarButtonBelowRibbon;
    // "Color Scheme...", in the View menu and on the ribbon.
    QAction *dxBarButtonColorScheme;
    QAction *dxBarLargeButtonColorScheme;
    // "Plennic", in the View menu and on the ribbon: starts the maker's
    // companion program, or shows where to download it while none is installed.
    QAction *dxBarButtonPlennic;
    QAction *dxBarLargeButtonPlennic;

    // The command categories of the bars, in order: "Main", then those the
    // customization shows ("File" to "Help"), then the hidden ones.
    QStringList Categories;
    // Categories 1 to 10 from the language file.
    void TranslateCategories(const LanguageStrings &file);

    // The classic toolbars, in order: Standard and Format above the entry,
    // Records in the navigation panel.
    QList<QToolBar *> Bars;
    // Lays out a classic toolbar after what it holds already: items in
    // order, a null item starting a new group; drop-down items get their arrow.
    // As designed, they are also what a reset of the bar brings back.
    void FillToolbar(QToolBar *bar, const QList<QAction *> &items, bool asDesigned = true);
    // A classic toolbar kept outside the window's toolbar areas (the
    // navigation panel's Records bar), shown and hidden with the style.
    void AddPanelToolbar(QToolBar *bar);
    QMenu *dxBarSubItemEdit;
    QMenu *dxBarSubItemFormat;
    QMenu *dxBarSubItemInsert;
    QMenu *dxBarSubItemTable;
    QMenu *dxBarSubItemView;

    QToolBar *ribbonHostToolBar;
    QTabWidget *ribbonTabWidget;
    QToolBar *quickAccessToolBar;
    // The quick-access toolbar's arrow: "Customize Quick Access Toolbar".
    QToolButton *quickAccessMenuButton;
    QToolButton *applicationButton;
    // Tabs and commands, tabs only, or the ribbon hidden until asked for.
    RibbonDisplay *Display = nullptr;

    // The quick-access toolbar's commands in order, those unchecked in its
    // menu included; the toolbar shows the others.
    [[nodiscard]] const QList<QAction *> &QuickAccessCommands() const { return m_quickAccess; }
    void SetQuickAccessCommands(const QList<QAction *> &commands);
    void ShowQuickAccessCommand(QAction *command, bool show);
    // The ribbon's own buttons and menus in the current language.
    void TranslateRibbonMenus();

    [[nodiscard]] bool IsClassic() const;
    // The stored interface style, ribbon state and ruler at start-up.
    void ApplyInterfaceSettings(const settings::InterfaceSettings &style);
    // The same state as it is now, for saving.
    void FillInterfaceSettings(settings::InterfaceSettings &style) const;
    void SetWindowStyle(QAction *sender);
    // The colours of the skin or of the desktop; save stores the settings.
    void SetWindowColor(bool save);

    void dxBarLargeButtonMinimizedRibbonClick();
    void dxBarButtonVisibleClick();
    void dxBarButtonAboveRibbonClick();
    void dxBarButtonBelowRibbonClick();
    [[nodiscard]] bool RibbonMinimized() const;
    // The ribbon's own menu over item (null: no command under the mouse):
    // add it to or remove it from the quick-access toolbar, move that toolbar
    // to the other side, minimize the ribbon. The caller owns the menu.
    [[nodiscard]] QMenu *RibbonContextMenu(QAction *item);
    // Starts the companion program, or tells where to get it.
    void dxBarButtonPlennicClick();

    // A command of the window by its name, for the stored customization.
    std::function<QAction *(const QString &name)> FindItem;
    // Ctrl+Tab goes to the calendar when it is visible, else to the tree.
    std::function<QWidget *()> Calendar;
    std::function<QWidget *()> Tree;
    // The help topic of the active page.
    std::function<int()> HelpTopic;
    // The window's own painted parts, placed and painted in the new colours.
    std::function<void()> OnWindowColor;

    // Switches between the two styles; the handlers above delegate to it.
    StyleSwitcher *Style = nullptr;

    // A ribbon tab and a group of it, named for the bar layout and the translation.
    QWidget *AddRibbonTab(const QString &name, const QString &caption);
    RibbonGroup &AddRibbonGroup(QWidget *page, const QString &name, const QString &caption);
    // The place of the font name and size boxes in the ribbon's Font group.
    QWidget *FontGroupBoxes();

    // The groups of the ribbon's tabs, in order.
    [[nodiscard]] const QList<RibbonGroup *> &RibbonGroups() const { return m_groups; }
    // The commands' pictures on the bars, the ribbon and in the menus, or
    // captions only while the options say NoButtonGlyphs.
    void ApplyCommandPictures();
    // The ribbon's part of the stored bar layout: the items of the
    // quick-access toolbar and the classic toolbars the ribbon style hid.
    [[nodiscard]] QByteArray SaveRibbonState() const;
    bool RestoreRibbonState(const QByteArray &state);
    // After a stored layout was loaded: empty or hidden ribbon groups bring
    // back every bar's designed items.
    bool RepairBars();

private:
    friend class StyleSwitcher;

    // A bar as the stored layout keeps it once the customization changed it.
    struct BarRecord
    {
        QString name;
        QString title;
        bool userBar = false;
        QStringList items;
    };
    [[nodiscard]] static QStringList itemNames(const QList<QAction *> &actions);
    void restoreBars(QDataStream &in);

    // The menus, then the toolbars of the classic style.
    void buildClassic();
    void buildToolbars();
    // The ribbon's frame, then its tabs.
    void buildRibbon();
    RibbonGroup &group(QWidget *page, const QString &caption);
    void fillQuickAccessMenu(QMenu *menu);
    // The items both the ribbon's menu and the quick-access menu end with.
    void addRibbonPlaceItems(QMenu *menu);
    void showQuickAccessCommands();

    QMainWindow *m_window;
    TEntryEditorPage *m_page;
    QWidget *m_ribbonPanel = nullptr;
    QWidget *m_fontGroupBoxes = nullptr;
    QToolBar *m_fontBar = nullptr;
    QList<RibbonGroup *> m_groups;
    QHBoxLayout *m_quickAccessRow = nullptr;
    QList<QAction *> m_quickAccess;
    QSet<QAction *> m_quickAccessHidden;
};
