/*
 * Builds the report's print preview window: a rich text editor with a ruler, plus two sets of
 * controls, menus with toolbars or a ribbon, of which the main window's style picks the one shown.
 * The commands are shared actions fetched by name from RichTextActionsDM, so a menu entry and a
 * ribbon button for one name are the same object. The constructor makes the ruler first, then the
 * bars, then the ribbon, because each step uses parts of the one before. After that, editor
 * signals refresh the Save command, and style and language changes come in through registered
 * callbacks. Closing runs FormCloseQuery, then FormClose, and the accepted event destroys the
 * window.
 */
#include "printing/PrintPreviewForm.h"

#include "editor/EditorKeys.h"
#include "editor/RibbonGroup.h"
#include "editor/RichTextActions.h"
#include "editor/Ruler.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/EditorWindowParts.h"
#include "printing/ReportSave.h"
#include "records/RecoveryCopy.h"
#include "settings/DialogSettings.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

// Null while no preview window exists. The constructor sets it and the destructor clears it, and
// since the window deletes itself on closing, code that uses this pointer has to test it each
// time.
TPrintPreviewFrm1 *PrintPreviewFrm1 = nullptr;

namespace {

// Gives nullptr when the module does not exist. addModuleActions and carryFileCommands test the
// result, so the window can still be built without the module, just with fewer commands.
QAction *moduleAction(const char *name)
{
    return RichTextActionsDM ? RichTextActionsDM->Action(QLatin1String(name)) : nullptr;
}

// Adds the module's actions by name; nullptr makes a separator.
void addModuleActions(QWidget *target, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        // A null entry is dealt with before the lookup, so it never reaches moduleAction as a
        // name. QWidget has no addSeparator of its own, hence the casts; a target that is neither
        // a menu nor a toolbar gets no separator.
        if (!name) {
            if (auto *menu = qobject_cast<QMenu *>(target))
                menu->addSeparator();
            else if (auto *bar = qobject_cast<QToolBar *>(target))
                bar->addSeparator();
            continue;
        }
        // A name that yields no action is passed over without a message, so a misspelled entry in
        // the lists shows up as a missing command rather than as an error.
        if (QAction *action = moduleAction(name))
            target->addAction(action);
    }
}

// Serves the File menu and the ribbon's application menu. The array behind an initializer_list
// declared this way lives as long as the list object itself, so these lists stay valid for the
// whole run.
const std::initializer_list<const char *> fileCommands
    = {"rvActionPPSave1", "rvActionPPSaveAs1", nullptr, "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1"};
// Used for the Edit menu alone. The context menus and the ribbon's Edit group name their own
// selections, so a command added here does not appear there.
const std::initializer_list<const char *> editCommands
    = {"rvActionUndo1",          "rvActionRedo1",       nullptr,
       "rvActionCut1",           "rvActionCopy1",       "rvActionPaste1",
       "rvActionPasteSpecial1",  "rvActionSelectAll1",  nullptr,
       "rvActionFormatPainter1", "rvActionClearFormat1"};
const std::initializer_list<const char *> insertCommands = {"rvActionInsertFile1",
                                                            "rvActionInsertPicture1",
                                                            "rvActionInsertHyperlink1",
                                                            "rvActionSymbol1",
                                                            "rvActionHorizontalLine1",
                                                            "rvActionInsertCheckBox1",
                                                            nullptr,
                                                            "rvActionInsertDate1",
                                                            "rvActionInsertTime1",
                                                            "rvActionInsertDateTime1",
                                                            nullptr,
                                                            "rvActionInsertPageBreak1",
                                                            "rvActionRemovePageBreak1"};
// Used by the Format menu and by the Format submenu of both context menus, so one change reaches
// three places. The format toolbar and the ribbon have lists of their own, where
// rvActionLineSpacing100Main stands in place of the three line spacing entries.
const std::initializer_list<const char *> formatCommands = {"rvActionFonts1",
                                                            "rvActionFontGrowOnePoint1",
                                                            "rvActionFontShrinkOnePoint1",
                                                            "rvActionCharCase1",
                                                            nullptr,
                                                            "rvActionFontBold1",
                                                            "rvActionFontItalic1",
                                                            "rvActionFontUnderline1",
                                                            "rvActionFontStrikeout1",
                                                            "rvActionSuperscript1",
                                                            "rvActionSubscript1",
                                                            nullptr,
                                                            "rvActionFontColor1",
                                                            "rvActionHighlight1",
                                                            nullptr,
                                                            "rvActionAlignLeft1",
                                                            "rvActionAlignCenter1",
                                                            "rvActionAlignRight1",
                                                            "rvActionAlignJustify1",
                                                            nullptr,
                                                            "rvActionParaBullets1",
                                                            "rvActionParaNumbering1",
                                                            "rvActionIndentDec1",
                                                            "rvActionIndentInc1",
                                                            "rvActionLineSpacing100",
                                                            "rvActionLineSpacing150",
                                                            "rvActionLineSpacing200",
                                                            nullptr,
                                                            "rvActionParagraph1",
                                                            "rvActionBackground1",
                                                            "rvActionVAlign1",
                                                            "rvActionShowSpecialCharacters1"};
const std::initializer_list<const char *> tableCommands = {"rvActionInsertTable1",
                                                           "rvActionTableProperties1",
                                                           nullptr,
                                                           "rvActionTableInsertRowsBelow1",
                                                           "rvActionTableInsertColRight1",
                                                           "rvActionTableDeleteRows1",
                                                           "rvActionTableDeleteCols1",
                                                           nullptr,
                                                           "rvActionTableMergeCells1",
                                                           "rvActionSplitVertically1",
                                                           "rvActionSplitHorizontally1",
                                                           nullptr,
                                                           "rvActionTableCellVAlignTop1",
                                                           "rvActionTableCellVAlignMiddle1",
                                                           "rvActionTableCellVAlignBottom1",
                                                           nullptr,
                                                           "rvActionTableCellAllBorders1",
                                                           "rvActionTableCellNoBorders1",
                                                           "rvActionCellColor1",
                                                           "rvActionTableGrid1"};
const std::initializer_list<const char *> toolCommands
    = {"rvActionFind1", "rvActionFindNext1", "rvActionReplace1", nullptr, "rvActionSpellChecking1"};

// The module's file commands are this window's Save, Save As, Page Setup,
// Print Preview and Print buttons: they answer to those buttons' names, so
// the stored shortcuts of the commands reach them.
const std::pair<const char *, const char *> fileCommandButtons[] = {{"rvActionPPSave1", "dxBarButtonSave"},
                                                                    {"rvActionPPSaveAs1", "dxBarButtonSaveAs"},
                                                                    {"ActionPageSetup1", "dxBarButtonPageSetup"},
                                                                    {"ActionPrintPreview1", "dxBarButtonPrintPreview"},
                                                                    {"rvActionPrint1", "dxBarButtonPrint"}};

void carryFileCommands(QWidget *window)
{
    for (const auto &[action, button] : fileCommandButtons)
        if (QAction *command = moduleAction(action)) {
            // The name has to be set before ApplySavedShortcuts runs below. For example,
            // rvActionPPSave1 then answers to dxBarButtonSave when the stored shortcuts are handed
            // out.
            command->setProperty("BarButtonName", QLatin1String(button));
            // Qt fires an action's shortcut through the widgets the action was added to. The
            // window itself stays visible in both styles, while the menu bar and the toolbars are
            // hidden in one of them.
            window->addAction(command);
        }
    ApplySavedShortcuts(window, SettingsInRegistry());
}

// The parent owns the menu, but that does not make it appear: the caller still adds it to a menu
// bar or another menu. The object names of the context submenus occur twice, once under each
// popup, so a search by name has to start from the right popup.
QMenu *subMenu(QWidget *parent, const QString &title, const char *name, std::initializer_list<const char *> names)
{
    auto *menu = new QMenu(title, parent);
    menu->setObjectName(QLatin1String(name));
    addModuleActions(menu, names);
    return menu;
}

} // namespace

TPrintPreviewFrm1::TPrintPreviewFrm1(QWidget *parent)
    : QMainWindow(parent)
{
    // Set before anything else is built, because functions such as rvActionPPSave1Update take no
    // window argument and the color callbacks below read this pointer.
    PrintPreviewFrm1 = this;
    setObjectName(QStringLiteral("PrintPreviewFrm1"));
    // An accepted close destroys the window, so its pointer must not be used afterwards. A close
    // that is ignored leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Preview"));
    setMinimumSize(600, 400);
    resize(900, 650);

    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("MyDrawPanel1"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    cxRichViewEdit1 = new richtext::RichEditor(panel);
    cxRichViewEdit1->setObjectName(QStringLiteral("cxRichViewEdit1"));
    cxRichViewEdit1->setFrameShape(QFrame::Box);
    // The style is passed as a function, not as a value, so the ruler can ask again after the
    // style changes. The ruler must exist before buildBars and buildRibbon, which place its two
    // show-ruler actions in the Tools menu, the standard toolbar and the Tools tab.
    m_ruler = std::make_unique<EditorWindowRuler>(panel, [this] { return ClassicStyle(); });
    RVRuler1 = m_ruler->Ruler;
    dxBarButtonShowRuler = m_ruler->dxBarButtonShowRuler;
    dxBarLargeButtonShowRuler = m_ruler->dxBarLargeButtonShowRuler;
    RVRuler1->SetEditor(cxRichViewEdit1);
    layout->addWidget(RVRuler1);
    layout->addWidget(cxRichViewEdit1, 1);
    // Both status bars go into the panel's layout because QMainWindow has room for just one status
    // bar of its own. ApplyFormColor shows one and hides the other.
    dxStatusBar1 = buildStatusBar("dxStatusBar1");
    dxRibbonStatusBar1 = buildStatusBar("dxRibbonStatusBar1");
    layout->addWidget(dxStatusBar1);
    layout->addWidget(dxRibbonStatusBar1);
    setCentralWidget(panel);

    // The empty document is set before the editor's signals are connected below, so setting it
    // does not run their handlers.
    cxRichViewEdit1->setRichDocument(richtext::RichDocument());
    // The bars come before the ribbon: buildRibbon takes the standard toolbar and the Close action
    // made here. The two font boxes, also made here, are handed to the module further down.
    buildBars();
    buildRibbon();
    carryFileCommands(this);

    if (RichTextActionsDM) {
        TEditorWindowControls controls;
        controls.FontNameBox = fontNameComboBox;
        controls.FontSizeBox = fontSizeComboBox;
        // The module receives the address of this window's flag. While the flag is true the font
        // box handlers do nothing, so a box can be filled without changing the text. The address
        // stays valid until the destructor, which unbinds the editor first.
        controls.FontControlsUpdating = &FontControlsUpdating;
        controls.SpellOnFocusOnly = true;
        // Reads the tag at each call, so the module sees the ruler's present value and not the one
        // from construction.
        controls.RulerTab = [this] { return RVRuler1->Tag; };
        RichTextActionsDM->BindEditor(cxRichViewEdit1, controls);
        RichTextActionsDM->SetTargetEditor(cxRichViewEdit1);
        // The module refreshes its actions as the caret moves; Save then
        // follows its own rule again.
        connect(RichTextActionsDM, &TRichTextActionsDM::targetEditorChanged, this, [] { rvActionPPSave1Update(); });
        connect(cxRichViewEdit1, &QTextEdit::cursorPositionChanged, this, [] { rvActionPPSave1Update(); });
        connect(cxRichViewEdit1, &QTextEdit::selectionChanged, this, [] { rvActionPPSave1Update(); });
    }
    // Lets eventFilter see key presses before the editor handles them.
    cxRichViewEdit1->installEventFilter(this);
    // With this policy Qt emits customContextMenuRequested instead of opening the editor's own
    // menu, and showEditorMenu decides what appears.
    cxRichViewEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxRichViewEdit1, &QWidget::customContextMenuRequested, this, &TPrintPreviewFrm1::showEditorMenu);
    connect(cxRichViewEdit1, &richtext::RichEditor::changed, this, [this] {
        // Tag 2 makes the next edit remove the search marks. Setting the tag back to 0 means this
        // happens once: the first typed letter clears the marks, and the second just refreshes
        // Save.
        if (cxRichViewEdit1->tag() == 2) {
            cxRichViewEdit1->clearSearchMarks();
            cxRichViewEdit1->setTag(0);
        }
        rvActionPPSave1Update();
    });
    // Needed besides the changed signal because the modified flag can change without an edit, as
    // when setModified(false) is called after a successful write.
    connect(cxRichViewEdit1, &richtext::RichEditor::modifiedChanged, this, [] { rvActionPPSave1Update(); });

    // The bars must be built before their stored state is loaded. The result is whether the ruler
    // is shown, which FormClose writes back through SavePreviewBars.
    m_ruler->SetShown(LoadPreviewBars(this, SettingsInRegistry()));
    // These callbacks capture nothing and read the global pointer, so they find nullptr, not a
    // destroyed window, if called late. The destructor unregisters by the same string, so the two
    // must be kept equal.
    RegisterFormColor(
        QStringLiteral("TPrintPreviewFrm1"), [] { return static_cast<QWidget *>(PrintPreviewFrm1); },
        [] {
            if (PrintPreviewFrm1)
                PrintPreviewFrm1->ApplyFormColor();
        });
    RegisterLanguageClient(LanguageSlot::PrintPreviewFrm1, this, [this] { ApplyLanguage(); });
    m_ribbon->ApplyPictures(this);
    ApplyFormColor();
    ApplyLanguage();
    SetStatusText(RichTextActionsDM ? RichTextActionsDM->ReadyStatusText : QStringLiteral("Ready"));
}

TPrintPreviewFrm1::~TPrintPreviewFrm1()
{
    // The destructor body runs before the members and child widgets are destroyed, so the editor,
    // the font boxes and the updating flag still exist while the module lets go of them.
    if (RichTextActionsDM)
        RichTextActionsDM->UnbindEditor(cxRichViewEdit1);
    UnregisterFormColor(QStringLiteral("TPrintPreviewFrm1"));
    // If a second window was created meanwhile, the global already points to that one, and
    // destroying the older window must leave it alone.
    if (PrintPreviewFrm1 == this)
        PrintPreviewFrm1 = nullptr;
}

// Called once for each style's status bar. Each call appends its labels to m_statePanels and
// m_keyPanels, so later text goes to both bars, including the hidden one, and a change of style
// needs no copying.
QStatusBar *TPrintPreviewFrm1::buildStatusBar(const char *name)
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QLatin1String(name));
    bar->setSizeGripEnabled(false);
    auto *state = new QLabel(bar);
    state->setMinimumWidth(120);
    auto *keys = new QLabel(bar);
    // The stretch of 1 gives the state text the spare width, while the permanent widget keeps the
    // keyboard state at the right end.
    bar->addWidget(state, 1);
    bar->addPermanentWidget(keys);
    m_statePanels << state;
    m_keyPanels << keys;
    return bar;
}

void TPrintPreviewFrm1::buildBars()
{
    dxBarManagerRTFMainMenu = new QMenuBar(this);
    dxBarManagerRTFMainMenu->setObjectName(QStringLiteral("dxBarManagerRTFBar1"));
    setMenuBar(dxBarManagerRTFMainMenu);
    // ApplyLanguage translates the menus by position: File, Edit, Insert, Format, Table, Tools. A
    // menu added, removed or moved here needs the same change in its list of titles, or the
    // captions end up on the wrong menus.
    QMenu *file = subMenu(this, QStringLiteral("File"), "dxBarSubItemFile", fileCommands);
    file->addSeparator();
    // Close goes through QWidget::close and so through the question in closeEvent. The ribbon uses
    // this same action in its application menu and in its File group.
    dxBarButtonClose = file->addAction(QStringLiteral("Close"), this, &QWidget::close);
    dxBarButtonClose->setObjectName(QStringLiteral("dxBarButtonClose"));
    dxBarManagerRTFMainMenu->addMenu(file);
    dxBarManagerRTFMainMenu->addMenu(subMenu(this, QStringLiteral("Edit"), "dxBarSubItemEdit", editCommands));
    dxBarManagerRTFMainMenu->addMenu(subMenu(this, QStringLiteral("Insert"), "dxBarSubItemInsert", insertCommands));
    dxBarManagerRTFMainMenu->addMenu(subMenu(this, QStringLiteral("Format"), "dxBarSubItemFormat", formatCommands));
    dxBarManagerRTFMainMenu->addMenu(subMenu(this, QStringLiteral("Table"), "dxBarSubItemTable", tableCommands));
    QMenu *tools = subMenu(this, QStringLiteral("Tools"), "dxBarSubItemTools", toolCommands);
    tools->addSeparator();
    tools->addAction(dxBarButtonShowRuler);
    dxBarManagerRTFMainMenu->addMenu(tools);

    standardToolBar = addToolBar(QStringLiteral("Standard"));
    standardToolBar->setObjectName(QStringLiteral("dxBarManagerRTFBar2"));
    addModuleActions(standardToolBar,
                     {"rvActionPPSave1",
                      nullptr,
                      "ActionPageSetup1",
                      "ActionPrintPreview1",
                      "rvActionPrint1",
                      nullptr,
                      "rvActionCut1",
                      "rvActionCopy1",
                      "rvActionPaste1",
                      nullptr,
                      "rvActionFormatPainter1",
                      "rvActionClearFormat1",
                      nullptr,
                      "rvActionUndo1",
                      "rvActionRedo1",
                      nullptr,
                      "rvActionSpellChecking1",
                      nullptr,
                      "rvActionInsertPicture1",
                      "rvActionInsertHyperlink1",
                      "rvActionInsertTable1",
                      nullptr,
                      "rvActionInsertDateTime1",
                      nullptr,
                      "rvActionFind1",
                      "rvActionFindNext1",
                      "rvActionReplace1",
                      nullptr,
                      "rvActionBackground1",
                      "rvActionShowSpecialCharacters1"});
    standardToolBar->addAction(dxBarButtonShowRuler);

    addToolBarBreak();
    formatToolBar = addToolBar(QStringLiteral("Format"));
    formatToolBar->setObjectName(QStringLiteral("dxBarManagerRTFBar3"));
    fontNameComboBox = new QFontComboBox(formatToolBar);
    fontNameComboBox->setObjectName(QStringLiteral("cxBarEditItemFont"));
    fontSizeComboBox = new QComboBox(formatToolBar);
    fontSizeComboBox->setObjectName(QStringLiteral("dxBarComboSize"));
    fontSizeComboBox->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        fontSizeComboBox->addItem(QString::number(size));
    formatToolBar->addWidget(fontNameComboBox);
    formatToolBar->addWidget(fontSizeComboBox);
    connect(fontNameComboBox, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        // Returns while the module fills the box, when the box is empty, and when there is no
        // module to apply the font. Without the first test, moving the caret into text of another
        // font could write the box's value back into the document.
        if (FontControlsUpdating || name.isEmpty() || !RichTextActionsDM)
            return;
        RichTextActionsDM->ApplyFontName(cxRichViewEdit1);
        if (isVisible())
            cxRichViewEdit1->setFocus();
    });
    connect(fontSizeComboBox, &QComboBox::currentTextChanged, this, [this](const QString &size) {
        if (FontControlsUpdating || size.isEmpty() || !RichTextActionsDM)
            return;
        RichTextActionsDM->ApplyFontSize(cxRichViewEdit1);
        if (isVisible())
            cxRichViewEdit1->setFocus();
    });
    addModuleActions(formatToolBar,
                     {"rvActionFontBold1",
                      "rvActionFontItalic1",
                      "rvActionFontUnderline1",
                      "rvActionFontStrikeout1",
                      "rvActionSuperscript1",
                      "rvActionSubscript1",
                      nullptr,
                      "rvActionFontColor1",
                      "rvActionHighlight1",
                      nullptr,
                      "rvActionAlignLeft1",
                      "rvActionAlignCenter1",
                      "rvActionAlignRight1",
                      "rvActionAlignJustify1",
                      nullptr,
                      "rvActionLineSpacing100Main",
                      "rvActionVAlign1",
                      nullptr,
                      "rvActionParaBullets1",
                      "rvActionParaNumbering1",
                      "rvActionIndentDec1",
                      "rvActionIndentInc1"});

    editorBarPopupMenu = new QMenu(this);
    editorBarPopupMenu->setObjectName(QStringLiteral("dxBarPopupMenuRichEdit"));
    editorRibbonPopupMenu = new QMenu(this);
    editorRibbonPopupMenu->setObjectName(QStringLiteral("dxRibbonPopupMenuRichEdit"));
    // Both popups get the same commands, and showEditorMenu picks one by style. The submenus are
    // made anew for each popup and belong to it, but their actions are shared, so an action
    // disabled in one is disabled in the other.
    for (QMenu *menu : {editorBarPopupMenu, editorRibbonPopupMenu}) {
        addModuleActions(menu,
                         {"rvActionUndo1", nullptr, "rvActionCut1", "rvActionCopy1", "rvActionPaste1",
                          "rvActionPasteSpecial1", "rvActionSelectAll1", nullptr, "rvActionFormatPainter1",
                          "rvActionClearFormat1", nullptr});
        menu->addMenu(subMenu(menu, QStringLiteral("Format"), "FormatSubItem", formatCommands));
        menu->addMenu(subMenu(menu, QStringLiteral("Insert"), "InsertSubItem", insertCommands));
        menu->addMenu(subMenu(menu, QStringLiteral("Table"), "TableSubItem", tableCommands));
        menu->addSeparator();
        addModuleActions(menu, {"rvActionSpellChecking1"});
    }
}

void TPrintPreviewFrm1::buildRibbon()
{
    // The window owns the ribbon object through m_ribbon. The host toolbar and the tabs are kept
    // as plain pointers beside it, for code that needs just those widgets.
    m_ribbon = std::make_unique<EditorWindowRibbon>(this, standardToolBar);
    ribbonHostToolBar = m_ribbon->Host;
    dxRibbon1 = m_ribbon->Tabs;
    EditorWindowRibbon &ribbon = *m_ribbon;
    addModuleActions(ribbon.ApplicationMenu, fileCommands);
    ribbon.ApplicationMenu->addSeparator();
    ribbon.ApplicationMenu->addAction(dxBarButtonClose);
    addModuleActions(ribbon.QuickAccess,
                     {"rvActionPPSave1", "ActionPageSetup1", "ActionPrintPreview1", "rvActionPrint1"});

    // Tabs are translated by index as well: General is 0, Insert 1, Table 2 and the Tools tab,
    // added last, 3. Keep this order in step with the two lists in ApplyLanguage. FinishTab is
    // called once a tab has its last group.
    QWidget *general = ribbon.AddTab(QStringLiteral("General"), "dxRibbon1Tab1");
    ribbon
        .AddGroup(general, QStringLiteral("File"),
                  EditingActions({"rvActionPPSave1", "rvActionPPSaveAs1", "ActionPageSetup1", "ActionPrintPreview1",
                                  "rvActionPrint1"}))
        .large(dxBarButtonClose);
    ribbon.AddGroup(general, QStringLiteral("Edit"),
                    EditingActions({"rvActionPaste1", "rvActionCut1", "rvActionCopy1", "rvActionPasteSpecial1",
                                    "rvActionSelectAll1", "rvActionFormatPainter1", "rvActionUndo1", "rvActionRedo1",
                                    "rvActionClearFormat1"}));
    ribbon
        .AddGroup(general, QStringLiteral("Font"),
                  EditingActions({"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1",
                                  "rvActionFontStrikeout1", "rvActionSuperscript1", "rvActionSubscript1",
                                  "rvActionFontColor1", "rvActionHighlight1", "rvActionFontGrowOnePoint1",
                                  "rvActionFontShrinkOnePoint1", "rvActionCharCase1"}))
        .launcher(EditingAction("rvActionFonts1"));
    ribbon
        .AddGroup(general, QStringLiteral("Paragraph"),
                  EditingActions({"rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1",
                                  "rvActionAlignJustify1", "rvActionParaBullets1", "rvActionParaNumbering1",
                                  "rvActionIndentDec1", "rvActionIndentInc1", "rvActionLineSpacing100Main",
                                  "rvActionVAlign1", "rvActionBackground1", "rvActionShowSpecialCharacters1"}))
        .launcher(EditingAction("rvActionParagraph1"));
    ribbon.FinishTab(general);

    QWidget *insert = ribbon.AddTab(QStringLiteral("Insert"), "dxRibbon1Tab2");
    ribbon.AddGroup(insert, QStringLiteral("Insert"),
                    EditingActions({"rvActionInsertPicture1", "rvActionInsertHyperlink1", "rvActionSymbol1",
                                    "rvActionHorizontalLine1", "rvActionInsertCheckBox1", "rvActionInsertFile1",
                                    "rvActionInsertDate1", "rvActionInsertTime1", "rvActionInsertDateTime1"}));
    ribbon.AddPageBreakGroup(insert);
    ribbon.FinishTab(insert);

    QWidget *table = ribbon.AddTab(QStringLiteral("Table"), "dxRibbon1Tab3");
    ribbon.AddGroup(table, QStringLiteral("Table"),
                    EditingActions({"rvActionInsertTable1", "rvActionTableProperties1", "rvActionTableGrid1",
                                    "rvActionTableInsertRowsBelow1", "rvActionTableInsertColRight1",
                                    "rvActionTableDeleteRows1", "rvActionTableDeleteCols1"}));
    ribbon.AddGroup(
        table, QStringLiteral("Cells"),
        EditingActions({"rvActionTableMergeCells1", "rvActionSplitVertically1", "rvActionSplitHorizontally1",
                        "rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1",
                        "rvActionTableCellVAlignBottom1", "rvActionTableCellAllBorders1", "rvActionTableCellNoBorders1",
                        "rvActionCellColor1"}));
    ribbon.FinishTab(table);

    ribbon.AddToolsTab(dxBarLargeButtonShowRuler);
    dxRibbon1->setCurrentIndex(0);
}

// Asks for the main window's style at each call and stores nothing, so the preview follows a
// change as soon as ApplyFormColor runs again.
bool TPrintPreviewFrm1::ClassicStyle() const
{
    return MainWindowClassicStyle();
}

void TPrintPreviewFrm1::ApplyFormColor()
{
    // The title is kept and put back around ApplyWindowColor, so a report's title survives
    // whatever that call does to the window.
    const QString caption = windowTitle();
    const bool classic = ClassicStyle();
    dxBarManagerRTFMainMenu->setVisible(classic);
    standardToolBar->setVisible(classic);
    formatToolBar->setVisible(classic);
    ribbonHostToolBar->setVisible(!classic);
    dxRibbonStatusBar1->setVisible(!classic);
    // Uses isHidden because isVisible is false for a child until its window is shown. In ribbon
    // style during construction, isVisible would still be false for the ribbon's bar and both bars
    // would be turned on; isHidden is already false, so this one is hidden.
    dxStatusBar1->setVisible(dxRibbonStatusBar1->isHidden());
    ApplyWindowColor(this);
    setWindowTitle(caption);
    // Skipped during construction, when the window is not yet visible.
    if (isVisible())
        UpdateDropDownMenus();
}

void TPrintPreviewFrm1::UpdateDropDownMenus()
{
    if (!RichTextActionsDM)
        return;
    // The three colors belong to the module, not to this window, so the swatches are painted on
    // its shared actions and show the module's current choice.
    TRichTextActionsDM::PaintColorSwatch(moduleAction("rvActionFontColor1"), RichTextActionsDM->FontColor);
    TRichTextActionsDM::PaintColorSwatch(moduleAction("rvActionHighlight1"), RichTextActionsDM->HighlightColor);
    TRichTextActionsDM::PaintColorSwatch(moduleAction("rvActionCellColor1"), RichTextActionsDM->CellColor);
}

void TPrintPreviewFrm1::ApplyLanguage()
{
    // Without a language file the built-in captions stay as they are. The title is set just when
    // no report file is open, here and below, because otherwise it belongs to that file.
    if (!LanguageFile()) {
        if (ReportFileName.isEmpty())
            setWindowTitle(QStringLiteral("Print Preview"));
        return;
    }
    if (ReportFileName.isEmpty())
        setWindowTitle(GetLanguageString(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Print Preview"),
                                         QStringLiteral("Print Preview")));
    const QList<QAction *> menus = dxBarManagerRTFMainMenu->actions();
    // Each pair is a section and a key of the language file, matched to the menus by position. The
    // key is also passed as the third argument, the English fallback.
    const QList<std::pair<QString, QString>> titles
        = {{QStringLiteral("Toolbars"), QStringLiteral("File")},
           {QStringLiteral("Toolbars"), QStringLiteral("Edit")},
           {QStringLiteral("Text Editor Toolbars"), QStringLiteral("Insert")},
           {QStringLiteral("Text Editor Toolbars"), QStringLiteral("Format")},
           {QStringLiteral("Text Editor Toolbars"), QStringLiteral("Table")},
           {QStringLiteral("Toolbars"), QStringLiteral("Tools")}};
    // Stops at the shorter of the two lists, so a menu without an entry keeps its caption.
    for (int i = 0; i < menus.size() && i < titles.size(); ++i)
        menus[i]->setText(GetLanguageString(titles[i].first, titles[i].second, titles[i].second));
    const QStringList tabs
        = {QStringLiteral("General"), QStringLiteral("Insert"), QStringLiteral("Table"), QStringLiteral("Tools")};
    const QStringList tabSections = {QStringLiteral("Toolbars"), QStringLiteral("Text Editor Toolbars"),
                                     QStringLiteral("Text Editor Toolbars"), QStringLiteral("Toolbars")};
    // The number of tabs is the loop's sole limit, so a new tab needs an entry in both lists
    // above, or the index runs past their end.
    for (int i = 0; i < dxRibbon1->count(); ++i)
        dxRibbon1->setTabText(i, GetLanguageString(tabSections[i], tabs[i], tabs[i]));
    dxBarButtonClose->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close")));
    const QString showRuler = GetLanguageString(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Show Ruler"),
                                                QStringLiteral("Show Ruler"));
    dxBarButtonShowRuler->setText(showRuler);
    dxBarLargeButtonShowRuler->setText(showRuler);
    // Takes the File menu's translated caption, so the button and the menu agree. It is read
    // before AssignMenuAccelerators works on the titles, which comes last because it needs their
    // final text.
    m_ribbon->ApplicationButton->setText(menus.isEmpty() ? QStringLiteral("File") : menus.first()->text());
    TranslateRibbonGroups(*m_ribbon);
    TranslateRulerHints(RVRuler1->Hints);
    AssignMenuAccelerators(dxBarManagerRTFMainMenu->actions());
}

void TPrintPreviewFrm1::SetStatusText(const QString &text)
{
    for (QLabel *panel : std::as_const(m_statePanels))
        panel->setText(text);
}

QString TPrintPreviewFrm1::StatusText() const
{
    // The first label is enough, since SetStatusText writes the same text to each of them.
    return m_statePanels.isEmpty() ? QString() : m_statePanels.first()->text();
}

void TPrintPreviewFrm1::updateKeyboardPanels()
{
    // Qt gives no portable reading of the lock keys; the overwrite state is the editor's.
    const QString text = cxRichViewEdit1->overwriteMode() ? QStringLiteral("OVR") : QStringLiteral("INS");
    for (QLabel *panel : std::as_const(m_keyPanels))
        panel->setText(text);
}

void TPrintPreviewFrm1::showEditorMenu(const QPoint &at)
{
    // The position comes from the mouse point, not from the caret, so the spelling test concerns
    // the word that was clicked. On a misspelled word neither of the two popups opens.
    const int position = cxRichViewEdit1->cursorForPosition(at).position();
    if (!cxRichViewEdit1->misspelledWordAt(position).isEmpty())
        return;
    QMenu *menu = ClassicStyle() ? editorBarPopupMenu : editorRibbonPopupMenu;
    // The point is in the coordinates of the viewport, not of the editor's frame, so it is mapped
    // from there. popup returns at once and does not wait for a choice.
    menu->popup(cxRichViewEdit1->viewport()->mapToGlobal(at));
}

void TPrintPreviewFrm1::keyPressEvent(QKeyEvent *event)
{
    // F1 ends here: the base class is not called, so the key goes no further after the help has
    // opened.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(6);
        return;
    }
    if (event->key() == Qt::Key_Insert)
        cxRichViewEdit1->setOverwriteMode(!cxRichViewEdit1->overwriteMode());
    // Comes after the toggle, so pressing Insert in insert mode changes the label from INS to OVR
    // straight away.
    updateKeyboardPanels();
    QMainWindow::keyPressEvent(event);
}

void TPrintPreviewFrm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Qt sends this event when activation is lost as well as when it is gained, and the second
    // test keeps the gain. The module has one target editor at a time, so coming back to this
    // window must point the shared commands at its editor again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        updateKeyboardPanels();
        if (RichTextActionsDM)
            RichTextActionsDM->SetTargetEditor(cxRichViewEdit1);
    }
}

// True means the window may close. Unmodified text passes without a question, a program that is
// ending passes after the report is kept, and otherwise the user's answer decides.
bool TPrintPreviewFrm1::FormCloseQuery()
{
    // A modified report is asked about whether or not it has a file yet:
    // Yes saves it (Save As for a report never saved).
    if (!cxRichViewEdit1->isModified())
        return true;
    // The end of the program (a termination signal, the session's end)
    // closes every window, and a question here would wait for ever.
    if (const vcl::TApplication *app = vcl::Application(); app && app->terminated()) {
        keepReportAtEnd();
        return true;
    }
    vcl::MsgResult answer;
    {
        // The guard lasts to the end of this block, so it covers the question but not the saving
        // that may follow, which can open dialogs of its own. That is why the answer is declared
        // outside.
        const vcl::GuardedMessageShowing showing;
        answer = vcl::MessageBox::show(GetMessageString(QStringLiteral("Print message2"),
                                                        QStringLiteral("The document was modified. Save changes?")),
                                       vcl::MsgIcon::Question, vcl::MsgButtons::YesNoCancel);
    }
    switch (answer) {
    case vcl::MsgResult::Yes:
        rvActionPPSave1Execute();
        // The modified flag tells whether the save worked. If Save As is cancelled or the write
        // fails, the text is still modified and the window stays open.
        return !cxRichViewEdit1->isModified();
    case vcl::MsgResult::No:
        return true;
    // Cancel, or closing the box without choosing, keeps the window open with its changes.
    default:
        return false;
    }
}

// Asks nothing and reports on stderr, because it runs while the program is ending. FormCloseQuery
// lets the window close whatever the outcome here. One copy of the document serves both attempts,
// so the recovery copy holds the same text the file would have had.
void TPrintPreviewFrm1::keepReportAtEnd()
{
    // What Yes would do for a report with a file: write it there.
    const richtext::RichDocument document = cxRichViewEdit1->richDocument();
    if (!ReportFileName.isEmpty()) {
        try {
            WriteReportFile(document, ReportFileName, ReportFileFormat);
            // Reached when the write raised no exception. After a vcl::Exception the flag stays
            // set and control falls through to the recovery copy below.
            cxRichViewEdit1->setModified(false);
            return;
        } catch (const vcl::Exception &error) {
            ::fprintf(stderr, "Quillora: the report could not be saved at the end: %s\n", qPrintable(error.message()));
        }
    }
    // A report never saved, or whose file failed, goes to the recovery folder.
    QString error;
    // An empty result means that no copy was made, and error then carries the reason for the
    // message.
    const QString kept = KeepDocumentCopy(QStringLiteral("report"), document, true, error);
    if (kept.isEmpty())
        ::fprintf(stderr, "Quillora: the modified report was not kept: %s\n", qPrintable(error));
    else
        ::fprintf(stderr, "Quillora: the modified report was kept in %s\n", qPrintable(kept));
}

void TPrintPreviewFrm1::FormClose()
{
    // Runs while the toolbars and the ruler still exist, since their present state is what gets
    // stored. The constructor reads it back through LoadPreviewBars.
    SavePreviewBars(this, SettingsInRegistry(), m_ruler->Shown());
}

bool TPrintPreviewFrm1::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested before the cast to QKeyEvent, which is valid for key events alone.
    // A true result from RouteEditorKey stops the key here, so the editor does not handle it a
    // second time.
    if (watched == cxRichViewEdit1 && event->type() == QEvent::KeyPress
        && RouteEditorKey(cxRichViewEdit1, static_cast<QKeyEvent *>(event), m_inEnter))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TPrintPreviewFrm1::closeEvent(QCloseEvent *event)
{
    // The question comes before FormClose, so a cancelled close stores no bar settings. Ignoring
    // the event also prevents the deletion that an accepted close brings.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}
