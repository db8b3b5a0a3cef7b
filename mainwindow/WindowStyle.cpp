#include "mainwindow/WindowStyle.h"

#include "editor/CommandPictures.h"
#include "mainwindow/EntryEditorPage.h"
#include "editor/RibbonGroup.h"
#include "mainwindow/StyleSwitcher.h"
#include "records/ProgramForm.h"
#include "settings/MainWindowSettings.h"
#include "settings/OptionsForm.h"
#include "settings/SmallGroups.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/WebSite.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDataStream>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

QAction *check(QObject *parent, const char *name, const QString &caption)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    return action;
}

} // namespace

TWindowBars::TWindowBars(QMainWindow *window, TEntryEditorPage *page)
    : QObject(window)
    , dxBarButtonStandard(check(this, "dxBarButtonStandard", QStringLiteral("Standard Style")))
    , dxBarButtonRibbon(check(this, "dxBarButtonRibbon", QStringLiteral("Ribbon Style")))
    , dxBarLargeButtonStandard(check(this, "dxBarLargeButtonStandard", QStringLiteral("Standard Style")))
    , dxBarLargeButtonRibbon(check(this, "dxBarLargeButtonRibbon", QStringLiteral("Ribbon Style")))
    , dxBarLargeButtonMinimizedRibbon(
          check(this, "dxBarLargeButtonMinimizedRibbon", QStringLiteral("Minimized Ribbon")))
    , dxBarButtonVisible(check(this, "dxBarButtonVisible", QStringLiteral("Visible")))
    , dxBarButtonAboveRibbon(check(this, "dxBarButtonAboveRibbon", QStringLiteral("Above the Ribbon")))
    , dxBarButtonBelowRibbon(check(this, "dxBarButtonBelowRibbon", QStringLiteral("Below the Ribbon")))
    , dxBarButtonColorScheme(new QAction(QStringLiteral("Color Scheme..."), this))
    , dxBarLargeButtonColorScheme(new QAction(QStringLiteral("Color Scheme..."), this))
    , dxBarButtonPlennic(new QAction(QStringLiteral("Plennic"), this))
    , dxBarLargeButtonPlennic(new QAction(QStringLiteral("Plennic"), this))
    , m_window(window)
    , m_page(page)
{
    Style = new StyleSwitcher(this, window, page);
    dxBarButtonColorScheme->setObjectName(QStringLiteral("dxBarButtonColorScheme"));
    dxBarLargeButtonColorScheme->setObjectName(QStringLiteral("dxBarLargeButtonColorScheme"));
    dxBarButtonPlennic->setObjectName(QStringLiteral("dxBarButtonPlennic"));
    dxBarLargeButtonPlennic->setObjectName(QStringLiteral("dxBarLargeButtonPlennic"));
    for (QAction *plennic : {dxBarButtonPlennic, dxBarLargeButtonPlennic})
        connect(plennic, &QAction::triggered, this, [this] { dxBarButtonPlennicClick(); });
    auto *styles = new QActionGroup(this);
    styles->addAction(dxBarButtonStandard);
    styles->addAction(dxBarButtonRibbon);
    auto *largeStyles = new QActionGroup(this);
    largeStyles->addAction(dxBarLargeButtonStandard);
    largeStyles->addAction(dxBarLargeButtonRibbon);
    auto *position = new QActionGroup(this);
    position->addAction(dxBarButtonAboveRibbon);
    position->addAction(dxBarButtonBelowRibbon);
    dxBarButtonStandard->setChecked(true);
    dxBarLargeButtonStandard->setChecked(true);
    dxBarButtonVisible->setChecked(true);
    dxBarButtonAboveRibbon->setChecked(true);
    for (QAction *sender : {dxBarButtonStandard, dxBarButtonRibbon, dxBarLargeButtonStandard, dxBarLargeButtonRibbon})
        connect(sender, &QAction::triggered, this, [this, sender] { SetWindowStyle(sender); });
    connect(dxBarLargeButtonMinimizedRibbon, &QAction::triggered, this,
            [this] { dxBarLargeButtonMinimizedRibbonClick(); });
    connect(dxBarButtonVisible, &QAction::triggered, this, [this] { dxBarButtonVisibleClick(); });
    connect(dxBarButtonAboveRibbon, &QAction::triggered, this, [this] { dxBarButtonAboveRibbonClick(); });
    connect(dxBarButtonBelowRibbon, &QAction::triggered, this, [this] { dxBarButtonBelowRibbonClick(); });

    page->ClassicStyle = [this] { return IsClassic(); };
    buildClassic();
    buildRibbon();

    // Keys the window sees before its controls.
    auto *next = new QAction(this);
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab));
    next->setShortcutContext(Qt::WindowShortcut);
    connect(next, &QAction::triggered, this, [this] {
        QWidget *calendar = Calendar ? Calendar() : nullptr;
        QWidget *target = calendar && calendar->isVisible() ? calendar : Tree ? Tree() : nullptr;
        if (target)
            target->setFocus(Qt::TabFocusReason);
    });
    auto *help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] { ShowHelp(HelpTopic ? HelpTopic() : 1); });
    window->addAction(next);
    window->addAction(help);

    ribbonHostToolBar->hide();
    ApplyCommandPictures();

    settings::BarLayoutHooks hooks;
    hooks.window = window;
    hooks.saveRibbon = [this] { return SaveRibbonState(); };
    hooks.restoreRibbon = [this](const QByteArray &state) { return RestoreRibbonState(state); };
    hooks.repair = [this] { RepairBars(); };
    settings::SetBarLayoutHooks(hooks);
}

TWindowBars::~TWindowBars()
{
    settings::ClearBarLayoutHooks(m_window);
}

RibbonGroup &TWindowBars::group(QWidget *page, const QString &caption)
{
    auto *g = new RibbonGroup(page, caption);
    m_groups.append(g);
    return *g;
}

void TWindowBars::ApplyCommandPictures()
{
    const bool show = !(OptionsFrm && OptionsFrm->NoButtonGlyphs);
    pictures::ApplyCommandPictures(m_window, show);
    const Qt::ToolButtonStyle style = show ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly;
    for (QToolBar *bar : std::as_const(Bars))
        bar->setToolButtonStyle(style);
    quickAccessToolBar->setToolButtonStyle(style);
    for (RibbonGroup *g : std::as_const(m_groups))
        g->ApplyPictures(show);
    // The colour buttons draw their colour on the new pictures.
    m_page->UpdateDropDownMenus();
}

QByteArray TWindowBars::SaveRibbonState() const
{
    QStringList quickAccess;
    for (const QAction *action : quickAccessToolBar->actions())
        quickAccess.append(action->objectName());
    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << quickAccess << Style->HiddenByStyle();
    return state;
}

bool TWindowBars::RestoreRibbonState(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_6_0);
    QStringList quickAccess, hiddenByStyle;
    in >> quickAccess >> hiddenByStyle;
    if (in.status() != QDataStream::Ok)
        return false;
    QList<QAction *> items;
    for (const QString &name : std::as_const(quickAccess))
        if (auto *action = m_window->findChild<QAction *>(name); action && !name.isEmpty())
            items.append(action);
    if (!items.isEmpty()) {
        quickAccessToolBar->clear();
        quickAccessToolBar->addActions(items);
    }
    Style->SetHiddenByStyle(hiddenByStyle);
    return true;
}

bool TWindowBars::RepairBars()
{
    QMenu *language = nullptr;
    for (QAction *action : m_window->menuBar()->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("dxBarSubItemLanguage"))
            language = action->menu();
    RibbonRepairHooks hooks;
    hooks.loadLayout = [this](const QString &file) {
        QFile layout(file);
        if (layout.open(QIODevice::ReadOnly))
            settings::RestoreBarLayoutText(m_window, QString::fromLatin1(layout.readAll().trimmed()));
    };
    if (language)
        hooks.fillLanguageMenu = [language] { FillLanguageMenu(language, false); };
    return RepairRibbonBars(ribbonTabWidget, hooks);
}

bool TWindowBars::IsClassic() const
{
    return dxBarButtonStandard->isChecked();
}

void TWindowBars::buildClassic()
{
    TEntryEditorPage *p = m_page;
    auto item = [p](const char *name) { return p->BarItem(QLatin1String(name)); };
    QMenuBar *bar = m_window->menuBar();
    QAction *before = nullptr;
    for (QAction *action : bar->actions())
        if (action->menu() && action->menu()->objectName() == QLatin1String("dxBarSubItemLanguage"))
            before = action;
    auto menu = [&](const char *name, const QString &caption) {
        auto *m = new QMenu(caption, m_window);
        m->setObjectName(QLatin1String(name));
        bar->insertMenu(before, m);
        return m;
    };
    auto addItem = [&item](QMenu *m, const char *name) {
        if (name)
            m->addAction(item(name));
        else
            m->addSeparator();
    };
    dxBarSubItemEdit = menu("dxBarSubItemEdit", QStringLiteral("&Edit"));
    for (const char *name : std::initializer_list<const char *>{
             "dxBarButtonUndo", "dxBarButtonRedo", nullptr, "dxBarButtonCut", "dxBarButtonCopy", "dxBarButtonPaste",
             "dxBarButtonPasteSpecial", "dxBarButtonSelectAll", nullptr, "dxBarButtonFind", "dxBarButtonFindNext",
             "dxBarButtonReplace"})
        addItem(dxBarSubItemEdit, name);
    dxBarSubItemFormat = menu("dxBarSubItemFormat", QStringLiteral("F&ormat"));
    for (const char *name : std::initializer_list<const char *>{"dxBarButtonFont",
                                                                "dxBarButtonParagraph",
                                                                nullptr,
                                                                "dxBarButtonBold",
                                                                "dxBarButtonItalic",
                                                                "dxBarButtonUnderline",
                                                                "dxBarButtonStrikeout",
                                                                "dxBarButtonSuperscript",
                                                                "dxBarButtonSubscript",
                                                                "dxBarButtonGrowFont",
                                                                "dxBarButtonShrinkFont",
                                                                "dxBarButtonCharacterCase",
                                                                nullptr,
                                                                "dxBarButtonLeft",
                                                                "dxBarButtonCenter",
                                                                "dxBarButtonRight",
                                                                "dxBarButtonJustify",
                                                                "dxBarButtonBullets",
                                                                "dxBarButtonNumbering",
                                                                "dxBarButtonIncreaseIndent",
                                                                "dxBarButtonDecreaseIndent",
                                                                "dxBarButtonSingleLine",
                                                                "dxBarButton1_5Line",
                                                                "dxBarButtonDoubleLine",
                                                                nullptr,
                                                                "dxBarButtonFormatPainter",
                                                                "dxBarButtonClearTextFormat",
                                                                "dxBarButtonBackground",
                                                                "dxBarButtonTextWrapping"})
        addItem(dxBarSubItemFormat, name);
    dxBarSubItemInsert = menu("dxBarSubItemInsert", QStringLiteral("&Insert"));
    for (const char *name : std::initializer_list<const char *>{
             "dxBarButtonPicture", "dxBarButtonTable", "dxBarButtonHyperlink", "dxBarButtonSymbol",
             "dxBarButtonHorizontalLine", "dxBarButtonCheckBox", "dxBarButtonFromFile", nullptr,
             "dxBarButtonDateandTime", "dxBarButtonDate", "dxBarButtonTime", nullptr, "dxBarButtonInsertPageBreak",
             "dxBarButtonRemovePageBreak"})
        addItem(dxBarSubItemInsert, name);
    dxBarSubItemTable = menu("dxBarSubItemTable", QStringLiteral("&Table"));
    for (const char *name : std::initializer_list<const char *>{"dxBarButtonInsertRow",
                                                                "dxBarButtonInsertColumn",
                                                                "dxBarButtonDeleteRows",
                                                                "dxBarButtonDeleteColumns",
                                                                nullptr,
                                                                "dxBarButtonMergeCells",
                                                                "dxBarButtonSplitVertically",
                                                                "dxBarButtonSplitHorizontally",
                                                                nullptr,
                                                                "dxBarButtonAligmentTop",
                                                                "dxBarButtonAligmentMiddle",
                                                                "dxBarButtonAligmentBottom",
                                                                nullptr,
                                                                "dxBarButtonLeftBorder",
                                                                "dxBarButtonTopBorder",
                                                                "dxBarButtonRightBorder",
                                                                "dxBarButtonBottomBorder",
                                                                "dxBarButtonAllBorders",
                                                                "dxBarButtonNoBorders",
                                                                nullptr,
                                                                "dxBarButtonCellColor",
                                                                "dxBarButtonGridLines",
                                                                "dxBarButtonTableProperties"})
        addItem(dxBarSubItemTable, name);
    dxBarSubItemView = menu("dxBarSubItemView", QStringLiteral("&View"));
    dxBarSubItemView->addAction(dxBarButtonStandard);
    dxBarSubItemView->addAction(dxBarButtonRibbon);
    dxBarSubItemView->addAction(dxBarButtonColorScheme);
    dxBarSubItemView->addSeparator();
    dxBarSubItemView->addAction(p->dxBarButtonShowRuler);
    dxBarSubItemView->addAction(p->dxBarButtonEmotions);
    dxBarSubItemView->addAction(item("dxBarButtonCharacrers"));
    dxBarSubItemView->addSeparator();
    QMenu *spelling = dxBarSubItemView->addMenu(QStringLiteral("Spelling"));
    for (QAction *action :
         {item("dxBarButtonSpellChecking"), p->dxBarButtonAutomaticSpellChecking, p->dxBarButtonAutoCorrect,
          p->dxBarButtonSpellingOptions, p->dxBarButtonAutoCorrectOptions, p->dxBarButtonAddDictionary})
        spelling->addAction(action);
    dxBarSubItemView->addSeparator();

    buildToolbars();
}

void TWindowBars::buildToolbars()
{
    TEntryEditorPage *p = m_page;
    auto item = [p](const char *name) { return p->BarItem(QLatin1String(name)); };
    auto toolbar = [this](const char *name, const QString &caption) {
        auto *b = new QToolBar(caption, m_window);
        b->setObjectName(QLatin1String(name));
        b->setIconSize(QSize(16, 16));
        b->setFloatable(false);
        m_window->addToolBar(Qt::TopToolBarArea, b);
        Bars.append(b);
        dxBarSubItemView->addAction(b->toggleViewAction());
        return b;
    };
    // The split buttons get their drop-down menus with the window style.
    for (const char *name : {"dxBarButtonFontColor", "dxBarButtonHighlight", "dxBarButtonCellColor", "dxBarButtonTable",
                             "dxBarButtonLineSpacing"})
        item(name)->setProperty(SplitButtonProperty, true);
    auto fill = [item](QToolBar *b, std::initializer_list<const char *> names) {
        QList<QAction *> designed = b->actions();
        for (const char *name : names) {
            if (!name) {
                b->addSeparator();
                designed.append(nullptr);
                continue;
            }
            QAction *a = item(name);
            b->addAction(a);
            designed.append(a);
            if (a->menu() || a->property(SplitButtonProperty).toBool())
                if (auto *tb = qobject_cast<QToolButton *>(b->widgetForAction(a)))
                    tb->setPopupMode(QToolButton::MenuButtonPopup);
        }
        SetDesignedBarItems(b, designed);
    };
    QToolBar *standard = toolbar("dxBarManagerMainBarStandard", QStringLiteral("Standard"));
    fill(standard,
         {"dxBarButtonUndo", "dxBarButtonRedo", nullptr, "dxBarButtonCut", "dxBarButtonCopy", "dxBarButtonPaste",
          nullptr, "dxBarButtonFind", "dxBarButtonFormatPainter"});
    m_fontBar = toolbar("dxBarManagerMainBarFont", QStringLiteral("Font"));
    m_fontBar->addAction(p->cxBarEditItemFontItem);
    m_fontBar->addAction(p->dxBarComboSizeItem);
    fill(m_fontBar,
         {"dxBarButtonBold", "dxBarButtonItalic", "dxBarButtonUnderline", "dxBarButtonStrikeout", nullptr,
          "dxBarButtonSuperscript", "dxBarButtonSubscript", nullptr, "dxBarButtonFontColor", "dxBarButtonHighlight"});
    m_window->addToolBarBreak();
    QToolBar *paragraph = toolbar("dxBarManagerMainBarParagraph", QStringLiteral("Paragraph"));
    fill(paragraph,
         {"dxBarButtonLeft", "dxBarButtonCenter", "dxBarButtonRight", "dxBarButtonJustify", nullptr,
          "dxBarButtonBullets", "dxBarButtonNumbering", "dxBarButtonDecreaseIndent", "dxBarButtonIncreaseIndent",
          "dxBarButtonLineSpacing"});
    QToolBar *insert = toolbar("dxBarManagerMainBarInsert", QStringLiteral("Insert"));
    fill(insert,
         {"dxBarButtonPicture", "dxBarButtonTable", "dxBarButtonHyperlink", "dxBarButtonSymbol", "dxBarButtonCheckBox",
          "dxBarButtonDateandTime", nullptr, "dxBarButtonCellColor"});
}

void TWindowBars::buildRibbon()
{
    TEntryEditorPage *p = m_page;
    auto item = [p](const char *name) { return p->BarItem(QLatin1String(name)); };
    ribbonHostToolBar = new QToolBar(QStringLiteral("Ribbon"), m_window);
    ribbonHostToolBar->setObjectName(QStringLiteral("dxRibbon1Host"));
    ribbonHostToolBar->setMovable(false);
    ribbonHostToolBar->setFloatable(false);
    ribbonHostToolBar->toggleViewAction()->setVisible(false);
    m_window->addToolBar(Qt::TopToolBarArea, ribbonHostToolBar);
    m_window->insertToolBarBreak(Bars.constFirst());

    m_ribbonPanel = new QWidget;
    m_ribbonPanel->setObjectName(QStringLiteral("dxRibbon1Panel"));
    m_ribbonPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *panel = new QVBoxLayout(m_ribbonPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);
    quickAccessToolBar = new QToolBar(QStringLiteral("Quick Access Toolbar"), m_ribbonPanel);
    quickAccessToolBar->setObjectName(QStringLiteral("dxRibbon1QuickAccessToolbar"));
    quickAccessToolBar->setIconSize(QSize(16, 16));
    quickAccessToolBar->addAction(item("dxBarButtonUndo"));
    quickAccessToolBar->addAction(item("dxBarButtonRedo"));
    quickAccessToolBar->addAction(p->dxBarButtonShowRuler);
    ribbonTabWidget = new QTabWidget(m_ribbonPanel);
    ribbonTabWidget->setObjectName(QStringLiteral("dxRibbon1"));
    ribbonTabWidget->setDocumentMode(true);
    panel->addWidget(quickAccessToolBar);
    panel->addWidget(ribbonTabWidget);
    ribbonHostToolBar->addWidget(m_ribbonPanel);

    // The application button opens the window's own menus.
    applicationButton = new QToolButton;
    applicationButton->setObjectName(QStringLiteral("dxRibbon1ApplicationButton"));
    applicationButton->setText(QStringLiteral("File"));
    applicationButton->setPopupMode(QToolButton::InstantPopup);
    auto *application = new QMenu(applicationButton);
    connect(application, &QMenu::aboutToShow, this, [this, application] {
        application->clear();
        for (QAction *action : m_window->menuBar()->actions())
            if (action->menu() && action->menu() != dxBarSubItemEdit && action->menu() != dxBarSubItemFormat
                && action->menu() != dxBarSubItemInsert && action->menu() != dxBarSubItemTable)
                application->addMenu(action->menu());
    });
    applicationButton->setMenu(application);
    ribbonTabWidget->setCornerWidget(applicationButton, Qt::TopLeftCorner);
    auto *minimize = new QToolButton;
    minimize->setDefaultAction(dxBarLargeButtonMinimizedRibbon);
    minimize->setToolButtonStyle(Qt::ToolButtonTextOnly);
    minimize->setAutoRaise(true);
    ribbonTabWidget->setCornerWidget(minimize, Qt::TopRightCorner);

    buildHomeInsertAndTablePages();
    buildReviewAndViewPages();
}

void TWindowBars::buildHomeInsertAndTablePages()
{
    TEntryEditorPage *p = m_page;
    auto item = [p](const char *name) { return p->BarItem(QLatin1String(name)); };
    QWidget *home = AddRibbonPage(ribbonTabWidget, QStringLiteral("Home"));
    RibbonGroup &clipboard = group(home, QStringLiteral("Clipboard"));
    clipboard.large(item("dxBarButtonPaste"));
    clipboard.small({item("dxBarButtonCut"), item("dxBarButtonCopy"), item("dxBarButtonFormatPainter")});
    RibbonGroup &font = group(home, QStringLiteral("Font"));
    m_fontGroupBoxes = new QWidget;
    auto *boxes = new QHBoxLayout(m_fontGroupBoxes);
    boxes->setContentsMargins(0, 0, 0, 0);
    font.rows({{m_fontGroupBoxes, item("dxBarButtonGrowFont"), item("dxBarButtonShrinkFont")},
               {item("dxBarButtonBold"), item("dxBarButtonItalic"), item("dxBarButtonUnderline"),
                item("dxBarButtonStrikeout"), item("dxBarButtonSubscript"), item("dxBarButtonSuperscript"),
                item("dxBarButtonFontColor"), item("dxBarButtonHighlight")}});
    font.launcher(item("dxBarButtonFont"));
    RibbonGroup &paragraph = group(home, QStringLiteral("Paragraph"));
    paragraph.launcher(item("dxBarButtonParagraph"));
    paragraph.rows({{item("dxBarButtonBullets"), item("dxBarButtonNumbering"), item("dxBarButtonDecreaseIndent"),
                     item("dxBarButtonIncreaseIndent"), item("dxBarButtonBackground"), item("dxBarButtonTextWrapping"),
                     item("dxBarButtonCharacrers")},
                    {item("dxBarButtonLeft"), item("dxBarButtonCenter"), item("dxBarButtonRight"),
                     item("dxBarButtonJustify"), item("dxBarButtonLineSpacing")}});
    RibbonGroup &editing = group(home, QStringLiteral("Editing"));
    editing.large(item("dxBarLargeButtonFind"));
    editing.small({item("dxBarButtonReplace"), item("dxBarButtonSelectAll"), item("dxBarButtonClearTextFormat")});
    FinishRibbonPage(home);

    QWidget *insert = AddRibbonPage(ribbonTabWidget, QStringLiteral("Insert"));
    RibbonGroup &tables = group(insert, QStringLiteral("Tables"));
    tables.large(item("dxBarLargeButtonTable"));
    RibbonGroup &illustrations = group(insert, QStringLiteral("Illustrations"));
    illustrations.large(item("dxBarLargeButtonPicture"));
    illustrations.large(item("dxBarLargeButtonHorizontalLine"));
    RibbonGroup &links = group(insert, QStringLiteral("Links"));
    links.large(item("dxBarLargeButtonHyperlink"));
    RibbonGroup &text = group(insert, QStringLiteral("Text"));
    text.large(item("dxBarLargeButtonSymbol"));
    text.large(item("dxBarLargeButtonCheckBox"));
    text.small({item("dxBarButtonDateandTime"), item("dxBarButtonDate"), item("dxBarButtonTime")});
    text.small(
        {item("dxBarLargeButtonFromFile"), item("dxBarButtonInsertPageBreak"), item("dxBarButtonRemovePageBreak")});
    FinishRibbonPage(insert);

    QWidget *table = AddRibbonPage(ribbonTabWidget, QStringLiteral("Table"));
    RibbonGroup &rows = group(table, QStringLiteral("Rows && Columns"));
    rows.small({item("dxBarButtonInsertRow"), item("dxBarButtonInsertColumn")});
    rows.small({item("dxBarButtonDeleteRows"), item("dxBarButtonDeleteColumns")});
    RibbonGroup &merge = group(table, QStringLiteral("Merge"));
    merge.large(item("dxBarLargeButtonMergeCells"));
    merge.small({item("dxBarButtonSplitVertically"), item("dxBarButtonSplitHorizontally")});
    RibbonGroup &cells = group(table, QStringLiteral("Cells"));
    // The alignment and border commands are picture rows, their captions in
    // the tooltips, so the tab fits the window's usual width.
    cells.rows({{item("dxBarButtonAligmentTop"), item("dxBarButtonAligmentMiddle"), item("dxBarButtonAligmentBottom")},
                {item("dxBarButtonLeftBorder"), item("dxBarButtonTopBorder"), item("dxBarButtonRightBorder"),
                 item("dxBarButtonBottomBorder")},
                {item("dxBarButtonAllBorders"), item("dxBarButtonNoBorders")}});
    cells.small({item("dxBarButtonCellColor"), item("dxBarButtonGridLines"), item("dxBarButtonTableProperties")});
    FinishRibbonPage(table);
}

void TWindowBars::buildReviewAndViewPages()
{
    TEntryEditorPage *p = m_page;
    auto item = [p](const char *name) { return p->BarItem(QLatin1String(name)); };
    QWidget *review = AddRibbonPage(ribbonTabWidget, QStringLiteral("Review"));
    RibbonGroup &proofing = group(review, QStringLiteral("Proofing"));
    proofing.large(item("dxBarLargeButtonSpellChecking"));
    proofing.small({p->dxBarButtonAutomaticSpellChecking, p->dxBarButtonAutoCorrect, p->dxBarButtonSpellingOptions});
    proofing.small({p->dxBarButtonAutoCorrectOptions, p->dxBarLargeButtonAddDictionary});
    FinishRibbonPage(review);

    QWidget *view = AddRibbonPage(ribbonTabWidget, QStringLiteral("View"));
    RibbonGroup &style = group(view, QStringLiteral("Interface"));
    style.large(dxBarLargeButtonStandard);
    style.large(dxBarLargeButtonRibbon);
    style.small({dxBarLargeButtonMinimizedRibbon, dxBarLargeButtonColorScheme});
    RibbonGroup &quick = group(view, QStringLiteral("Quick Access Toolbar"));
    quick.small({dxBarButtonVisible, dxBarButtonAboveRibbon, dxBarButtonBelowRibbon});
    RibbonGroup &show = group(view, QStringLiteral("Show"));
    show.large(p->dxBarLargeButtonShowRuler);
    show.small({p->dxBarButtonEmotions});
    RibbonGroup &additional = group(view, QStringLiteral("Additional"));
    additional.large(dxBarLargeButtonPlennic);
    FinishRibbonPage(view);
}

void TWindowBars::dxBarButtonPlennicClick()
{
    if (FindPlennicPath())
        return;
    const bool russian = LanguageName().compare(QStringLiteral("Russian"), Qt::CaseInsensitive) == 0;
    ShowProgramNotice(qobject_cast<QWidget *>(parent()), QStringLiteral("Plennic"),
                      ProgramWebPage(russian ? "/ru/plennic" : "/plennic"));
}

void TWindowBars::ApplyInterfaceSettings(const settings::InterfaceSettings &style)
{
    // The window's own commands are all there by now.
    ApplyCommandPictures();
    Style->ApplyInterfaceSettings(style);
}

void TWindowBars::FillInterfaceSettings(settings::InterfaceSettings &style) const
{
    Style->FillInterfaceSettings(style);
}

bool TWindowBars::RibbonMinimized() const
{
    return Style->RibbonMinimized();
}

void TWindowBars::SetWindowStyle(QAction *sender)
{
    Style->SetWindowStyle(sender);
}

void TWindowBars::dxBarLargeButtonMinimizedRibbonClick()
{
    Style->dxBarLargeButtonMinimizedRibbonClick();
}

void TWindowBars::dxBarButtonVisibleClick()
{
    Style->dxBarButtonVisibleClick();
}

void TWindowBars::dxBarButtonAboveRibbonClick()
{
    Style->dxBarButtonAboveRibbonClick();
}

void TWindowBars::dxBarButtonBelowRibbonClick()
{
    Style->dxBarButtonBelowRibbonClick();
}

void TWindowBars::SetWindowColor(bool save)
{
    Style->SetWindowColor(save);
}
