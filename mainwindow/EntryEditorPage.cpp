/*
 * Builds the page on which an entry is edited, with ruler, rich editor and emoticon panel, and the
 * bar items, menus and spelling dialogs that act on that editor. Bar items are kept by name in
 * m_items. Once the shared RichTextActionsDM exists, ConnectEditingActions ties them to its
 * actions: state then flows from action to item, clicks from item to action. Chosen colors live in
 * the "Tag" property of three buttons, and the OwnerMenu of the shared PopupMenuControlsFrm tells
 * which button a pick belongs to. Items must exist before the menus, and both before the binding.
 */
#include "mainwindow/EntryEditorPage.h"

#include "shell/ComponentTexts.h"

#include "editor/EditorKeys.h"
#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/ControlContainerItem.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "printing/ReportSave.h"
#include "records/Navigation.h"
#include "settings/ColorDialog.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "settings/SpellSettings.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>
#include <memory>

using richtext::RichEditor;

namespace {

// Bar items that run an action of another name.
const QHash<QString, QString> &exceptions()
{
    // The keys are also half of BoundBarItemNames, so a row here both creates the bar item and
    // picks its action. The ruler rows are needed because the naming rule would turn
    // "dxBarButtonRulerLeft" into "rvActionRulerLeft1", while the action is called
    // "ActionRulerLeft1".
    static const QHash<QString, QString> table = {
        {QStringLiteral("dxBarButtonFromFile"), QStringLiteral("rvActionInsertFile1")},
        {QStringLiteral("dxBarLargeButtonFromFile"), QStringLiteral("rvActionInsertFile1")},
        {QStringLiteral("dxBarButtonHyperlink"), QStringLiteral("rvActionInsertHyperlink1")},
        {QStringLiteral("dxBarLargeButtonHyperlink"), QStringLiteral("rvActionInsertHyperlink1")},
        {QStringLiteral("dxBarButtonPicture"), QStringLiteral("rvActionInsertPicture1")},
        {QStringLiteral("dxBarLargeButtonPicture"), QStringLiteral("rvActionInsertPicture1")},
        {QStringLiteral("dxBarButtonDateandTime"), QStringLiteral("rvActionInsertDateTime1")},
        {QStringLiteral("dxBarButtonDate"), QStringLiteral("rvActionInsertDate1")},
        {QStringLiteral("dxBarButtonTime"), QStringLiteral("rvActionInsertTime1")},
        {QStringLiteral("dxBarButtonFont"), QStringLiteral("rvActionFonts1")},
        {QStringLiteral("dxBarButtonGrowFont"), QStringLiteral("rvActionFontGrowOnePoint1")},
        {QStringLiteral("dxBarButtonShrinkFont"), QStringLiteral("rvActionFontShrinkOnePoint1")},
        {QStringLiteral("dxBarButtonCharacterCase"), QStringLiteral("rvActionCharCase1")},
        {QStringLiteral("dxBarButtonBold"), QStringLiteral("rvActionFontBold1")},
        {QStringLiteral("dxBarButtonItalic"), QStringLiteral("rvActionFontItalic1")},
        {QStringLiteral("dxBarButtonUnderline"), QStringLiteral("rvActionFontUnderline1")},
        {QStringLiteral("dxBarButtonStrikeout"), QStringLiteral("rvActionFontStrikeout1")},
        {QStringLiteral("dxBarButtonLeft"), QStringLiteral("rvActionAlignLeft1")},
        {QStringLiteral("dxBarButtonCenter"), QStringLiteral("rvActionAlignCenter1")},
        {QStringLiteral("dxBarButtonRight"), QStringLiteral("rvActionAlignRight1")},
        {QStringLiteral("dxBarButtonJustify"), QStringLiteral("rvActionAlignJustify1")},
        {QStringLiteral("dxBarButtonBullets"), QStringLiteral("rvActionParaBullets1")},
        {QStringLiteral("dxBarButtonNumbering"), QStringLiteral("rvActionParaNumbering1")},
        {QStringLiteral("dxBarButtonDecreaseIndent"), QStringLiteral("rvActionIndentDec1")},
        {QStringLiteral("dxBarButtonIncreaseIndent"), QStringLiteral("rvActionIndentInc1")},
        {QStringLiteral("dxBarButtonTextWrapping"), QStringLiteral("rvActionVAlign1")},
        {QStringLiteral("dxBarButtonLineSpacing"), QStringLiteral("rvActionLineSpacing100Main")},
        {QStringLiteral("dxBarButtonSingleLine"), QStringLiteral("rvActionLineSpacing100")},
        {QStringLiteral("dxBarButton1_5Line"), QStringLiteral("rvActionLineSpacing150")},
        {QStringLiteral("dxBarButtonDoubleLine"), QStringLiteral("rvActionLineSpacing200")},
        {QStringLiteral("dxBarButtonCharacrers"), QStringLiteral("rvActionShowSpecialCharacters1")},
        {QStringLiteral("dxBarButtonTable"), QStringLiteral("rvActionInsertTable1")},
        {QStringLiteral("dxBarLargeButtonTable"), QStringLiteral("rvActionInsertTable1")},
        {QStringLiteral("dxBarButtonInsertRow"), QStringLiteral("rvActionTableInsertRowsBelow1")},
        {QStringLiteral("dxBarButtonInsertColumn"), QStringLiteral("rvActionTableInsertColRight1")},
        {QStringLiteral("dxBarButtonDeleteRows"), QStringLiteral("rvActionTableDeleteRows1")},
        {QStringLiteral("dxBarButtonDeleteColumns"), QStringLiteral("rvActionTableDeleteCols1")},
        {QStringLiteral("dxBarButtonMergeCells"), QStringLiteral("rvActionTableMergeCells1")},
        {QStringLiteral("dxBarLargeButtonMergeCells"), QStringLiteral("rvActionTableMergeCells1")},
        {QStringLiteral("dxBarButtonAligmentTop"), QStringLiteral("rvActionTableCellVAlignTop1")},
        {QStringLiteral("dxBarButtonAligmentMiddle"), QStringLiteral("rvActionTableCellVAlignMiddle1")},
        {QStringLiteral("dxBarButtonAligmentBottom"), QStringLiteral("rvActionTableCellVAlignBottom1")},
        {QStringLiteral("dxBarButtonLeftBorder"), QStringLiteral("rvActionTableCellLeftBorder1")},
        {QStringLiteral("dxBarButtonTopBorder"), QStringLiteral("rvActionTableCellTopBorder1")},
        {QStringLiteral("dxBarButtonRightBorder"), QStringLiteral("rvActionTableCellRightBorder1")},
        {QStringLiteral("dxBarButtonBottomBorder"), QStringLiteral("rvActionTableCellBottomBorder1")},
        {QStringLiteral("dxBarButtonAllBorders"), QStringLiteral("rvActionTableCellAllBorders1")},
        {QStringLiteral("dxBarButtonNoBorders"), QStringLiteral("rvActionTableCellNoBorders1")},
        {QStringLiteral("dxBarButtonGridLines"), QStringLiteral("rvActionTableGrid1")},
        {QStringLiteral("dxBarButtonRulerLeft"), QStringLiteral("ActionRulerLeft1")},
        {QStringLiteral("dxBarButtonRulerCenter"), QStringLiteral("ActionRulerCenter1")},
        {QStringLiteral("dxBarButtonRulerRight"), QStringLiteral("ActionRulerRight1")},
        {QStringLiteral("dxBarButtonRulerDecimal"), QStringLiteral("ActionRulerDecimal1")},
        {QStringLiteral("dxBarButtonRulerWordBar"), QStringLiteral("ActionRulerWordBar1")},
        {QStringLiteral("dxBarButtonRulerDelete"), QStringLiteral("ActionRulerDelete1")},
    };
    return table;
}

// Bar items named after their action.
const QStringList ruleItems = {
    QStringLiteral("dxBarButtonUndo"),
    QStringLiteral("dxBarButtonRedo"),
    QStringLiteral("dxBarButtonCut"),
    QStringLiteral("dxBarButtonCopy"),
    QStringLiteral("dxBarButtonPaste"),
    QStringLiteral("dxBarButtonPasteSpecial"),
    QStringLiteral("dxBarButtonSelectAll"),
    QStringLiteral("dxBarButtonFormatPainter"),
    QStringLiteral("dxBarButtonClearTextFormat"),
    QStringLiteral("dxBarButtonSymbol"),
    QStringLiteral("dxBarButtonHorizontalLine"),
    QStringLiteral("dxBarButtonCheckBox"),
    QStringLiteral("dxBarButtonInsertPageBreak"),
    QStringLiteral("dxBarButtonRemovePageBreak"),
    QStringLiteral("dxBarButtonSuperscript"),
    QStringLiteral("dxBarButtonSubscript"),
    QStringLiteral("dxBarButtonFontColor"),
    QStringLiteral("dxBarButtonHighlight"),
    QStringLiteral("dxBarButtonCellColor"),
    QStringLiteral("dxBarButtonParagraph"),
    QStringLiteral("dxBarButtonBackground"),
    QStringLiteral("dxBarButtonSplitVertically"),
    QStringLiteral("dxBarButtonSplitHorizontally"),
    QStringLiteral("dxBarButtonTableProperties"),
    QStringLiteral("dxBarButtonSpellChecking"),
    QStringLiteral("dxBarButtonFind"),
    QStringLiteral("dxBarButtonFindNext"),
    QStringLiteral("dxBarButtonReplace"),
    QStringLiteral("dxBarLargeButtonSymbol"),
    QStringLiteral("dxBarLargeButtonHorizontalLine"),
    QStringLiteral("dxBarLargeButtonCheckBox"),
    QStringLiteral("dxBarLargeButtonSpellChecking"),
    QStringLiteral("dxBarLargeButtonFind"),
    QStringLiteral("dxBarButtonAddDictionary"),
    QStringLiteral("dxBarLargeButtonAddDictionary"),
};

// A small picture for the commands whose look is a letter.
QIcon letterIcon(const QString &text, const std::function<void(QFont &)> &style = {})
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Arial"));
    // A single letter gets 12 pixels, longer texts such as "ab" or "A+" get 9 to fit the width of
    // 16. The style step runs afterwards and may override this, as the arrows do with 14.
    font.setPixelSize(text.size() > 1 ? 9 : 12);
    font.setBold(true);
    if (style)
        style(font);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    // The text is centered in the upper 12 rows, which keeps the lowest four free of it.
    painter.drawText(QRect(0, 0, 16, 12), Qt::AlignCenter, text);
    return QIcon(pixmap);
}

} // namespace

// Members are initialized in the order of their declaration in the class, not in the order written
// here. The three panels must therefore be declared before the ruler, the editor and the emoticon
// view, which take them as parents.
TEntryEditorPage::TEntryEditorPage(QWidget *parent)
    : QWidget(parent)
    , rulerPanel(Named(new TMyDrawPanel(this), "MyDrawPanel4"))
    , entryRuler(Named(new TRuler(rulerPanel), "RVRuler1"))
    , editorPanel(Named(new QWidget, "MyDrawPanel8"))
    , entryRichEditor(Named(new RichEditor(editorPanel), "cxRichViewEdit1"))
    , editorSplitter(Named(new QSplitter(Qt::Vertical, this), "Splitter2"))
    , emoticonPanel(Named(new QWidget, "MyDrawPanel11"))
    , emoticonRichView(Named(new richtext::DocumentViewer(emoticonPanel), "cxRichView1"))
    , entrySpellChecker(new spell::SpellChecker(this))
    , cxBarEditItemFont(new QFontComboBox)
    , dxBarComboSize(new QComboBox)
    , cxBarEditItemFontItem(new QWidgetAction(this))
    , dxBarComboSizeItem(new QWidgetAction(this))
    , dxBarControlContainerColorsPanel(new widgets::ControlContainerItem(this))
    , dxBarControlContainerTablePanel(new widgets::ControlContainerItem(this))
{
    setObjectName(QStringLiteral("cxTabSheet1"));
    // The page itself takes the focus while a color or table drop-down is open; dropDownClosed
    // then gives it to the editor.
    dropDownFocusWidget = this;
    setFocusPolicy(Qt::ClickFocus);
    rulerPanel->setFixedHeight(30);
    auto *rulerLayout = new QVBoxLayout(rulerPanel);
    rulerLayout->setContentsMargins(0, 4, 0, 4);
    rulerLayout->addWidget(entryRuler);
    entryRuler->SetEditor(entryRichEditor);
    entryRuler->OnMouseDown = [this](Qt::MouseButton button, const QPoint &pos) { RVRuler1MouseDown(button, pos); };

    editorPanel->setMinimumHeight(100);
    auto *editorLayout = new QVBoxLayout(editorPanel);
    editorLayout->setContentsMargins(0, 0, 0, 0);
    editorLayout->addWidget(entryRichEditor);
    entryRichEditor->setFrameShape(QFrame::NoFrame);
    // The viewport's event filter opens the menus itself on a right press, so the editor must not
    // bring up its own context menu as well.
    entryRichEditor->setContextMenuPolicy(Qt::PreventContextMenu);
    // Two filters are needed: keys and focus changes arrive at the editor, mouse events at its
    // viewport. eventFilter tells them apart by the watched object.
    entryRichEditor->installEventFilter(this);
    entryRichEditor->viewport()->installEventFilter(this);
    // Without tracking, moves would arrive only while a button is held, and the brush cursor of
    // the format painter would not follow the mouse.
    entryRichEditor->viewport()->setMouseTracking(true);

    emoticonPanel->setMinimumHeight(40);
    auto *emoticonLayout = new QVBoxLayout(emoticonPanel);
    emoticonLayout->setContentsMargins(0, 0, 0, 0);
    emoticonLayout->addWidget(emoticonRichView);
    // The emoticon view shows no context menu.
    emoticonRichView->setContextMenuPolicy(Qt::PreventContextMenu);
    editorSplitter->setHandleWidth(3);
    // The user can drag the handle only down to the minimum heights, 100 for the editor and 40 for
    // the emoticons; neither part can be folded away.
    editorSplitter->setChildrenCollapsible(false);
    editorSplitter->addWidget(editorPanel);
    editorSplitter->addWidget(emoticonPanel);
    // Only the editor has a stretch factor, so a taller window enlarges the editor and leaves the
    // emoticon panel at its height.
    editorSplitter->setStretchFactor(0, 1);
    editorSplitter->setSizes({400, 80});
    // Hidden explicitly, because EmotionsHeight and SetEmotionsHeight decide by isHidden() whether
    // the panel's own height counts.
    emoticonPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(rulerPanel);
    layout->addWidget(editorSplitter, 1);

    cxBarEditItemFont->setObjectName(QStringLiteral("cxBarEditItemFont"));
    cxBarEditItemFont->setFixedWidth(130);
    cxBarEditItemFont->setInsertPolicy(QComboBox::NoInsert);
    cxBarEditItemFontItem->setObjectName(QStringLiteral("cxBarEditItemFontItem"));
    // The widget action takes ownership of its default widget, which is why the two boxes are
    // created without a parent.
    cxBarEditItemFontItem->setDefaultWidget(cxBarEditItemFont);
    dxBarComboSize->setObjectName(QStringLiteral("dxBarComboSize"));
    dxBarComboSize->setEditable(true);
    dxBarComboSize->setInsertPolicy(QComboBox::NoInsert);
    dxBarComboSize->setFixedWidth(50);
    dxBarComboSize->addItems({QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("11"),
                              QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("16"), QStringLiteral("18"),
                              QStringLiteral("20"), QStringLiteral("22"), QStringLiteral("24"), QStringLiteral("26"),
                              QStringLiteral("28"), QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")});
    dxBarComboSizeItem->setObjectName(QStringLiteral("dxBarComboSizeItem"));
    dxBarComboSizeItem->setDefaultWidget(dxBarComboSize);
    // This signal also comes when code changes the text, so the handler has to check
    // FontControlsUpdating before it touches the editor.
    connect(cxBarEditItemFont, &QComboBox::currentTextChanged, this,
            [this] { cxBarEditItemFontPropertiesEditValueChanged(); });
    // A size picked from the list, or typed and confirmed with Enter.
    connect(dxBarComboSize, &QComboBox::textActivated, this, [this] { dxBarComboSizeChange(); });
    connect(dxBarComboSize->lineEdit(), &QLineEdit::returnPressed, this, [this] { dxBarComboSizeChange(); });

    // The order matters: the menus look their entries up in m_items, and the binding adds entries
    // to the finished menus. If the action module does not exist yet, the binding does nothing
    // here and showEvent tries again.
    createBarItems();
    createMenus();
    ConnectEditingActions();
}

TEntryEditorPage::~TEntryEditorPage()
{
    // The module is shared and must not keep pointers into this page. The editor and the checker
    // are destroyed as children after this body, so both are detached first. A checker that
    // belongs to another page stays in place.
    if (RichTextActionsDM) {
        RichTextActionsDM->UnbindEditor(entryRichEditor);
        if (RichTextActionsDM->SpellChecker == entrySpellChecker)
            RichTextActionsDM->SpellChecker = nullptr;
    }
    // The panels belong to the shared popup form and are only lent to these containers, so they
    // are handed back before the containers go.
    dxBarControlContainerColorsPanel->setControl(nullptr);
    dxBarControlContainerTablePanel->setControl(nullptr);
}

// Looks in the exceptions first, then applies the naming rule: "dxBarButtonUndo" becomes
// "rvAction" + "Undo" + "1", and "dxBarLargeButtonFind" becomes "rvActionFind1". A name with
// neither prefix gives an empty string. The result is only a candidate; the rule also answers for
// items that have no action, such as "dxBarButtonEmotions".
QString TEntryEditorPage::ActionNameOf(const QString &barItem)
{
    if (const auto found = exceptions().constFind(barItem); found != exceptions().constEnd())
        return *found;
    for (const char *prefix : {"dxBarLargeButton", "dxBarButton"})
        if (barItem.startsWith(QLatin1String(prefix)))
            return QStringLiteral("rvAction") + barItem.mid(int(qstrlen(prefix))) + QLatin1Char('1');
    return {};
}

// Sorted because the keys of a hash come in no fixed order. A name belongs in one of the two
// tables only: with a name in both, createBarItems would create two actions and keep just the
// later one in m_items.
QStringList TEntryEditorPage::BoundBarItemNames()
{
    QStringList names = ruleItems;
    names += exceptions().keys();
    names.sort();
    return names;
}

// Gives null for an unknown name. The page's own items are found here too, since createOwnItems
// enters them in the same map.
QAction *TEntryEditorPage::BarItem(const QString &name) const
{
    return m_items.value(name);
}

// Without a button the answer is clNone, but a button that was never tagged reads as 0. That is
// why createBarItems gives the three color buttons a tag at once.
vcl::TColor TEntryEditorPage::ColorTag(const QAction *button)
{
    return button ? vcl::TColor(button->property("Tag").toUInt()) : vcl::clNone;
}

void TEntryEditorPage::SetColorTag(QAction *button, vcl::TColor color)
{
    if (button)
        button->setProperty("Tag", uint(color));
}

void TEntryEditorPage::createBarItems()
{
    for (const QString &name : BoundBarItemNames()) {
        auto *item = new QAction(this);
        item->setObjectName(name);
        m_items.insert(name, item);
    }
    // These names must stay in the bound lists. The pointers are used further down without a
    // check, and the map gives null for a name it does not hold.
    dxBarButtonFontColor = m_items.value(QStringLiteral("dxBarButtonFontColor"));
    dxBarButtonHighlight = m_items.value(QStringLiteral("dxBarButtonHighlight"));
    dxBarButtonCellColor = m_items.value(QStringLiteral("dxBarButtonCellColor"));
    dxBarButtonTable = m_items.value(QStringLiteral("dxBarButtonTable"));
    dxBarButtonAddDictionary = m_items.value(QStringLiteral("dxBarButtonAddDictionary"));
    dxBarLargeButtonAddDictionary = m_items.value(QStringLiteral("dxBarLargeButtonAddDictionary"));
    dxBarButtonLineSpacing = m_items.value(QStringLiteral("dxBarButtonLineSpacing"));
    dxBarButtonFontColor->setIcon(letterIcon(QStringLiteral("A")));
    dxBarButtonHighlight->setIcon(letterIcon(QStringLiteral("ab")));
    dxBarButtonCellColor->setIcon(letterIcon(QStringLiteral("\u25a6")));
    // Marks the icon as the page's own, so that the sync step in ConnectEditingActions does not
    // replace it with the action's icon.
    for (QAction *button : {dxBarButtonFontColor, dxBarButtonHighlight, dxBarButtonCellColor})
        button->setProperty("OwnIcon", true);
    // Starting colors only: ConnectEditingActions and TakeModuleColors overwrite them with those
    // of the action module.
    SetColorTag(dxBarButtonFontColor, vcl::clWindowText);
    SetColorTag(dxBarButtonHighlight, 0xFF6633);
    SetColorTag(dxBarButtonCellColor, 0xFF6633);
    const QList<QPair<const char *, QIcon>> icons = {
        {"dxBarButtonBold", letterIcon(QStringLiteral("B"))},
        {"dxBarButtonItalic",
         letterIcon(QStringLiteral("I"),
                    [](QFont &f) {
                        f.setItalic(true);
                        f.setBold(false);
                    })},
        {"dxBarButtonUnderline",
         letterIcon(QStringLiteral("U"),
                    [](QFont &f) {
                        f.setUnderline(true);
                        f.setBold(false);
                    })},
        {"dxBarButtonStrikeout",
         letterIcon(QStringLiteral("S"),
                    [](QFont &f) {
                        f.setStrikeOut(true);
                        f.setBold(false);
                    })},
        {"dxBarButtonSuperscript", letterIcon(QStringLiteral("x\u00b2"))},
        {"dxBarButtonSubscript", letterIcon(QStringLiteral("x\u2082"))},
        {"dxBarButtonGrowFont", letterIcon(QStringLiteral("A+"))},
        {"dxBarButtonShrinkFont", letterIcon(QStringLiteral("A-"))},
        {"dxBarButtonLeft", letterIcon(QStringLiteral("\u2261"), [](QFont &f) { f.setPixelSize(14); })},
        {"dxBarButtonCenter", letterIcon(QStringLiteral("\u2263"), [](QFont &f) { f.setPixelSize(14); })},
        {"dxBarButtonRight",
         letterIcon(QStringLiteral("\u2261"),
                    [](QFont &f) {
                        f.setPixelSize(14);
                        f.setItalic(true);
                    })},
        {"dxBarButtonJustify", letterIcon(QStringLiteral("\u2630"))},
        {"dxBarButtonBullets", letterIcon(QStringLiteral("\u2022\u2261"))},
        {"dxBarButtonNumbering", letterIcon(QStringLiteral("1\u2261"))},
        {"dxBarButtonUndo", letterIcon(QStringLiteral("\u21b6"), [](QFont &f) { f.setPixelSize(14); })},
        {"dxBarButtonRedo", letterIcon(QStringLiteral("\u21b7"), [](QFont &f) { f.setPixelSize(14); })},
    };
    // Each name in the table must also be a bound bar item, since the looked-up action is used
    // without a check.
    for (const auto &[name, icon] : icons) {
        QAction *item = m_items.value(QLatin1String(name));
        item->setIcon(icon);
        item->setProperty("OwnIcon", true);
    }
    createOwnItems();
    connectOwnItems();
}

void TEntryEditorPage::createOwnItems()
{
    // Creates an item that the page handles itself. It goes into m_items so that BarItem and the
    // menus find it, but its name must stay out of both binding tables, or ConnectEditingActions
    // would make it mirror an action as well.
    auto own = [this](const char *name, const QString &caption, bool checkable) {
        auto *item = new QAction(caption, this);
        item->setObjectName(QLatin1String(name));
        item->setCheckable(checkable);
        m_items.insert(item->objectName(), item);
        return item;
    };
    dxBarButtonColorAutomatic = own("dxBarButtonColorAutomatic", QStringLiteral("Automatic"), true);
    dxBarButtonColorNone = own("dxBarButtonColorNone", QStringLiteral("None"), true);
    dxBarButtonFontMoreColors = own("dxBarButtonFontMoreColors", QStringLiteral("More Colors..."), false);
    dxBarButtonEmotions = own("dxBarButtonEmotions", QStringLiteral("Emotions"), true);
    dxBarButtonShowRuler = own("dxBarButtonShowRuler", QStringLiteral("Show Ruler"), true);
    dxBarLargeButtonShowRuler = own("dxBarLargeButtonShowRuler", QStringLiteral("Show Ruler"), true);
    // The ruler is visible at the start, so both of its buttons begin checked.
    dxBarButtonShowRuler->setChecked(true);
    dxBarLargeButtonShowRuler->setChecked(true);
    dxBarButtonAutomaticSpellChecking
        = own("dxBarButtonAutomaticSpellChecking", QStringLiteral("Automatic spell-checking"), true);
    // Provisional: ConnectEditingActions replaces this check with the checker's actual
    // CheckAsYouType.
    dxBarButtonAutomaticSpellChecking->setChecked(true);
    dxBarButtonAutoCorrect = own("dxBarButtonAutoCorrect", QStringLiteral("AutoCorrect"), true);
    dxBarButtonSpellingOptions = own("dxBarButtonSpellingOptions", QStringLiteral("Spelling Options..."), false);
    dxBarButtonSpellingOptions->setShortcut(QKeySequence(QStringLiteral("Shift+F7")));
    dxBarButtonAutoCorrectOptions
        = own("dxBarButtonAutoCorrectOptions", QStringLiteral("AutoCorrect Options..."), false);
    // A shortcut works only for an action that belongs to a widget, so the page itself holds this
    // one for Shift+F7.
    addAction(dxBarButtonSpellingOptions);
}

// The handlers hang on triggered(), which a click emits but setChecked() does not. Code can
// therefore set the checks, as the twin ruler buttons do for each other, without running a handler
// again.
void TEntryEditorPage::connectOwnItems()
{
    connect(dxBarButtonColorAutomatic, &QAction::triggered, this,
            [this] { dxBarButtonColorAutomaticClick(dxBarButtonColorAutomatic); });
    connect(dxBarButtonColorNone, &QAction::triggered, this,
            [this] { dxBarButtonColorAutomaticClick(dxBarButtonColorNone); });
    connect(dxBarButtonFontMoreColors, &QAction::triggered, this, [this] { dxBarButtonFontMoreColorsClick(); });
    connect(dxBarButtonEmotions, &QAction::triggered, this, [this] { dxBarButtonEmotionsClick(); });
    connect(dxBarButtonShowRuler, &QAction::triggered, this,
            [this] { dxBarButtonShowRulerClick(dxBarButtonShowRuler); });
    connect(dxBarLargeButtonShowRuler, &QAction::triggered, this,
            [this] { dxBarButtonShowRulerClick(dxBarLargeButtonShowRuler); });
    connect(dxBarButtonAutomaticSpellChecking, &QAction::triggered, this,
            [this] { dxBarButtonAutomaticSpellCheckingClick(); });
    connect(dxBarButtonAutoCorrect, &QAction::triggered, this, [this] { dxBarButtonAutoCorrectClick(); });
    connect(dxBarButtonSpellingOptions, &QAction::triggered, this, [this] { spellingOptionsDialog(false); });
    connect(dxBarButtonAutoCorrectOptions, &QAction::triggered, this, [this] { spellingOptionsDialog(true); });
    // The spell checker's dialog offers the same options, in every editor.
    SetSpellingOptionsCommand([page = QPointer<TEntryEditorPage>(this)] {
        if (page)
            page->spellingOptionsDialog(false);
    });
}

namespace {

// The first user word list of the checker: the custom dictionary; -1 when
// there is none.
int customDictionary(const spell::SpellChecker &checker)
{
    const auto &list = checker.dictionaries();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).Kind == spell::DictionaryKind::User)
            return int(i);
    return -1;
}

// A file that cannot be opened gives an empty list, the same as an empty file. Trimming also
// removes the carriage return of Windows line ends, and blank lines are dropped: "cat\r\n\r\ndog"
// gives "cat" and "dog".
QStringList readWords(const QString &path)
{
    QFile file(path);
    QStringList words;
    if (file.open(QIODevice::ReadOnly))
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const QString word = line.trimmed(); !word.isEmpty())
                words.append(word);
    return words;
}

// Writes the words where the custom dictionary lives, one a line, and loads
// it again; a checker without one gets "User.dic" of the dictionaries folder.
bool saveCustomWords(spell::SpellChecker &checker, const QStringList &words)
{
    int index = customDictionary(checker);
    const QString path = index >= 0 ? checker.dictionaries().at(index).DictionaryFile
                                    : settings::DictionariesFolder() + QStringLiteral("/User.dic");
    // The file can only be created in an existing folder, so the folder is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The words go into a temporary file that replaces the dictionary on commit(), so a failed
    // write leaves the old dictionary untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const QString &word : words)
        file.write(word.toUtf8() + '\n');
    if (!file.commit())
        return false;
    // A new dictionary is registered only after its file has been written, so loading finds it on
    // disk.
    if (index < 0)
        index = checker.addUserDictionary(path, true);
    // The reload brings the written words into the running checker. If it fails, the caller gets
    // false just as for a failed write.
    return checker.loadDictionary(index);
}

QPushButton *textButton(QWidget *parent, const char *name, const char *caption)
{
    auto *button = new QPushButton(ComponentText(QLatin1String(caption)), parent);
    button->setObjectName(QLatin1String(name));
    // Otherwise pressing Enter in an edit box of the dialog could set off one of these buttons.
    button->setAutoDefault(false);
    return button;
}

// Only OK and Cancel are wired to the dialog. spellingOptionsDialog adds its Apply button to the
// returned box and connects it there.
QDialogButtonBox *okCancel(QDialog *dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(ComponentText(QStringLiteral("OK|spelling")));
    buttons->button(QDialogButtonBox::Cancel)->setText(ComponentText(QStringLiteral("Cancel|spelling")));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// A list of words with an edit box: Add puts the box's word in, Delete takes
// the chosen one out; with undo, Change puts the box's word in place of the
// chosen one, Delete All empties the list and Undo takes back the last of
// these. The list stays sorted.
class WordListEditor final : public QWidget
{
public:
    // The buttons share one pattern: read words(), build the new list and hand it to change(),
    // which records the old one. Without undo only Add and Delete exist, and m_undo stays null.
    WordListEditor(QWidget *parent, const QStringList &initial, bool withUndo)
        : QWidget(parent)
        , wordEdit(new QLineEdit(this))
        , wordList(new QListWidget(this))
    {
        wordEdit->setObjectName(QStringLiteral("wordEdit"));
        wordList->setObjectName(QStringLiteral("wordList"));
        auto *layout = new QGridLayout(this);
        layout->setContentsMargins({});
        layout->addWidget(wordEdit, 0, 0);
        layout->addWidget(wordList, 1, 0, 5, 1);
        setWords(initial);
        auto *add = textButton(this, "addButton", "&Add");
        layout->addWidget(add, 0, 1);
        connect(add, &QPushButton::clicked, this, [this] {
            // The comparison is exact, so "Cat" can be added beside "cat". A blank or known word
            // changes nothing and stays in the box.
            const QString word = wordEdit->text().trimmed();
            if (!word.isEmpty() && !words().contains(word))
                change(words() << word);
        });
        // Counts the rows beside the list. With undo, Change, Delete, Delete All and Undo take
        // rows 1 to 4; without it Delete takes row 1.
        int row = 1;
        if (withUndo) {
            auto *changeButton = textButton(this, "changeButton", "&Change");
            layout->addWidget(changeButton, row++, 1);
            connect(changeButton, &QPushButton::clicked, this, [this] {
                const QString word = wordEdit->text().trimmed();
                QStringList list = words();
                if (!wordList->currentItem() || word.isEmpty())
                    return;
                // The chosen word goes out before the new one is looked for, so no double entry
                // arises: with "a" and "b" in the list, changing "a" to "b" leaves a single "b".
                list.removeAll(wordList->currentItem()->text());
                if (!list.contains(word))
                    list.append(word);
                change(list);
            });
        }
        auto *remove = textButton(this, "deleteButton", "&Delete|autocorrect");
        layout->addWidget(remove, row++, 1);
        connect(remove, &QPushButton::clicked, this, [this] {
            if (QListWidgetItem *item = wordList->currentItem()) {
                QStringList list = words();
                list.removeAll(item->text());
                change(list);
            }
        });
        if (withUndo) {
            auto *removeAll = textButton(this, "deleteAllButton", "Delete All");
            layout->addWidget(removeAll, row++, 1);
            connect(removeAll, &QPushButton::clicked, this, [this] { change({}); });
            m_undo = textButton(this, "undoButton", "&Undo");
            m_undo->setEnabled(false);
            layout->addWidget(m_undo, row++, 1);
            connect(m_undo, &QPushButton::clicked, this, [this] {
                // Restores through setWords and not through change(), since undoing must not
                // record a new step. The button goes dark once the first state is back.
                if (!m_history.isEmpty())
                    setWords(m_history.takeLast());
                m_undo->setEnabled(!m_history.isEmpty());
            });
        }
        // Choosing a word copies it into the box, where it can be edited for Change.
        connect(wordList, &QListWidget::currentTextChanged, wordEdit, &QLineEdit::setText);
    }

    // The list widget is the only store of the words, so the current state is read back from its
    // items.
    [[nodiscard]] QStringList words() const
    {
        QStringList list;
        for (int i = 0; i < wordList->count(); ++i)
            list.append(wordList->item(i)->text());
        return list;
    }

    QLineEdit *wordEdit;
    QListWidget *wordList;

private:
    void setWords(QStringList words)
    {
        words.sort(Qt::CaseInsensitive);
        wordList->clear();
        wordList->addItems(words);
    }
    void change(const QStringList &words)
    {
        // The list as it stands is recorded before it is replaced, as a whole copy, so one Undo
        // step also brings back everything that Delete All removed.
        m_history.append(this->words());
        if (m_undo)
            m_undo->setEnabled(true);
        setWords(words);
        wordEdit->clear();
    }

    QPushButton *m_undo = nullptr;
    // Earlier states of the list, the latest at the end.
    QList<QStringList> m_history;
};

// The Custom Dictionary window over the words of the custom dictionary; OK
// stores them.
void editCustomDictionary(QWidget *parent, spell::SpellChecker &checker)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CustomDictionaryDialog"));
    dialog.setWindowTitle(ComponentText(QStringLiteral("Custom Dictionary")));
    // The words come from the file on disk, not from the checker, and the editor works on them
    // alone; without a custom dictionary it starts empty.
    const int index = customDictionary(checker);
    auto *words = new WordListEditor(
        &dialog, index >= 0 ? readWords(checker.dictionaries().at(index).DictionaryFile) : QStringList(), true);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(words);
    layout->addWidget(okCancel(&dialog));
    // Saving is tried only after OK, because the second condition is not evaluated otherwise. The
    // warning therefore means a failed save and never a Cancel.
    if (dialog.exec() == QDialog::Accepted && !saveCustomWords(checker, words->words()))
        vcl::MessageBox::show(QStringLiteral("The custom dictionary cannot be written."), vcl::MsgIcon::Warning);
}

// The Exceptions window: the abbreviations after which no capital follows
// and the words that keep two initial capitals; OK keeps the changes.
void editExceptions(QWidget *parent, QStringList &abbreviations, QStringList &initialCaps)
{
    // Works on the caller's two lists and writes them only on OK. buildAutoCorrectPage passes
    // copies, so even then the checker keeps its old exceptions until the outer dialog is applied.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExceptionsDialog"));
    dialog.setWindowTitle(ComponentText(QStringLiteral("Exceptions")));
    auto *pages = new QTabWidget(&dialog);
    auto *first = new WordListEditor(pages, abbreviations, false);
    first->setObjectName(QStringLiteral("abbreviations"));
    pages->addTab(first, ComponentText(QStringLiteral("Abbreviations (no subsequent capital)")));
    auto *second = new WordListEditor(pages, initialCaps, false);
    second->setObjectName(QStringLiteral("initialCaps"));
    pages->addTab(second, ComponentText(QStringLiteral("Words with TWo INitial CApitals")));
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(pages);
    layout->addWidget(okCancel(&dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    abbreviations = first->words();
    initialCaps = second->words();
}

QGroupBox *group(QWidget *parent, const char *caption, QLayout *layout)
{
    auto *box = new QGroupBox(ComponentText(QLatin1String(caption)), parent);
    box->setLayout(layout);
    return box;
}

QLabel *wrappedLabel(QWidget *parent, const char *text)
{
    auto *label = new QLabel(ComponentText(QLatin1String(text)), parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

namespace {

// The switches of the two dialogs: each box is named after the setting that
// stores its switch; its caption is the spell checker's own text.
struct SwitchRow
{
    // Becomes the object name of the check box.
    const char *name;
    const char *caption;
    // Returns a reference to the live flag in the checker, so one row serves both to read the
    // switch for the box and to write it back later.
    bool &(*value)(spell::SpellChecker &checker);
};

const SwitchRow CapitalSwitches[] = {
    {"CorrectInitialCaps", "Correct TWo INitial CApitals",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectInitialCaps; }},
    {"CorrectSentenceCaps", "Capitalize first letter of sentences",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectSentenceCaps; }},
    {"CorrectCapsLock", "Correct accidental usage of cAPS LOCK key",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.CorrectCapsLock; }},
};
const SwitchRow SuggestionSwitches[] = {
    {"AutomaticallyUseSuggestions", "Automatically use suggestions from the spelling checker",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.AutomaticallyUseSuggestions; }},
};
const SwitchRow TypingSwitches[] = {
    {"ReplaceTextAsYouType", "Replace text as you type",
     [](spell::SpellChecker &c) -> bool & { return c.AutoCorrect.ReplaceTextAsYouType; }},
};
const SwitchRow GeneralSwitches[] = {
    {"IgnoreUpperCaseWords", "Ignore words in UPPERCASE",
     [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreUpperCaseWords; }},
    {"IgnoreWordsWithNumbers", "Ignore words with numbers",
     [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreWordsWithNumbers; }},
    {"IgnoreMixedCaseWords", "Ignore words in MiXeDcASe",
     [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreMixedCaseWords; }},
    {"IgnoreUrls", "Ignore web sites", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreUrls; }},
    {"IgnoreEmails", "Ignore e-mails", [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreEmails; }},
    {"IgnoreRepeatedWords", "Ignore repeated words",
     [](spell::SpellChecker &c) -> bool & { return c.Options.IgnoreRepeatedWords; }},
};

// What a dialog page is built from, and what it keeps of the boxes.
struct OptionsPage
{
    QDialog &dialog;
    QVBoxLayout *form;
    spell::SpellChecker &checker;
    // Each box with the flag it stands for. The flags are written by applyAll in
    // spellingOptionsDialog and not at the click, so Cancel has nothing to take back.
    QList<QPair<QCheckBox *, bool *>> boxes;

    // The table's length is deduced from the array, so a switch is added by adding a row.
    template<std::size_t N> void addSwitches(QLayout *into, const SwitchRow (&rows)[N])
    {
        for (const SwitchRow &row : rows) {
            bool &value = row.value(checker);
            auto *box = new QCheckBox(ComponentText(QLatin1String(row.caption)), &dialog);
            box->setObjectName(QLatin1String(row.name));
            box->setChecked(value);
            into->addWidget(box);
            boxes.append({box, &value});
        }
    }
};

// The replacement list with its two boxes and buttons; what OK stores of it.
std::function<void()> addReplacements(OptionsPage &page, QVBoxLayout *typing)
{
    QDialog &dialog = page.dialog;
    auto *replacing = new QGridLayout;
    auto *typedEdit = new QLineEdit(&dialog);
    typedEdit->setObjectName(QStringLiteral("replaceEdit"));
    auto *withEdit = new QLineEdit(&dialog);
    withEdit->setObjectName(QStringLiteral("withEdit"));
    auto *typedLabel = new QLabel(ComponentText(QStringLiteral("&Replace:")), &dialog);
    typedLabel->setBuddy(typedEdit);
    auto *withLabel = new QLabel(ComponentText(QStringLiteral("&With:")), &dialog);
    withLabel->setBuddy(withEdit);
    auto *list = new QTreeWidget(&dialog);
    list->setObjectName(QStringLiteral("replacementList"));
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // The list is a copy of the checker's replacements; Replace and Delete change this copy until
    // the returned function stores it.
    for (const auto &[typed, replacement] : page.checker.AutoCorrect.Replacements)
        list->addTopLevelItem(new QTreeWidgetItem({typed, replacement}));
    auto *replace = textButton(&dialog, "replaceButton", "Repl&ace");
    auto *remove = textButton(&dialog, "deleteButton", "&Delete|autocorrect");
    replacing->addWidget(typedLabel, 0, 0);
    replacing->addWidget(withLabel, 0, 1);
    replacing->addWidget(typedEdit, 1, 0);
    replacing->addWidget(withEdit, 1, 1);
    replacing->addWidget(list, 2, 0, 1, 2);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(replace);
    row->addWidget(remove);
    replacing->addLayout(row, 3, 0, 1, 2);
    typing->addLayout(replacing);
    // Compares the typed text exactly, upper and lower case included, and gives null when it is
    // not in the list.
    auto findTyped = [list](const QString &typed) -> QTreeWidgetItem * {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == typed)
                return list->topLevelItem(i);
        return nullptr;
    };
    QObject::connect(list, &QTreeWidget::currentItemChanged, &dialog, [typedEdit, withEdit](QTreeWidgetItem *item) {
        // There may be no current item, for example after the last one was deleted; the boxes then
        // keep their text.
        if (item) {
            typedEdit->setText(item->text(0));
            withEdit->setText(item->text(1));
        }
    });
    QObject::connect(replace, &QPushButton::clicked, &dialog, [=] {
        // The typed text is trimmed, its replacement is taken as it stands. A new text is added at
        // once, an identical pair is left alone, and a different replacement needs a Yes: with
        // "teh" to "the" in the list, entering "teh" and "ten" asks before "the" is overwritten.
        const QString typed = typedEdit->text().trimmed();
        if (typed.isEmpty())
            return;
        QTreeWidgetItem *item = findTyped(typed);
        if (!item)
            list->addTopLevelItem(new QTreeWidgetItem({typed, withEdit->text()}));
        else if (item->text(1) != withEdit->text()
                 && vcl::MessageBox::show(
                        ComponentText(QStringLiteral("Spelling message6")).replace(QLatin1String("%s"), typed),
                        vcl::MsgIcon::Question, vcl::MsgButtons::YesNo)
                     == vcl::MsgResult::Yes)
            item->setText(1, withEdit->text());
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [=] {
        // Goes by the text in the box, not by the chosen row. Deleting an item takes it out of the
        // tree, and deleting null does nothing. The boxes are cleared afterwards because the
        // deletion can make another row current, which fills them again.
        delete findTyped(typedEdit->text().trimmed());
        typedEdit->clear();
        withEdit->clear();
    });
    spell::SpellChecker &c = page.checker;
    // Rebuilds the checker's list from the rows in their order. The function reads the list
    // widget, so it may run only while the dialog exists.
    return [&c, list] {
        c.AutoCorrect.Replacements.clear();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            c.AutoCorrect.Replacements.append({list->topLevelItem(i)->text(0), list->topLevelItem(i)->text(1)});
    };
}

// The AutoCorrect Options: the switches, the exceptions, the replacement list.
std::function<void()> buildAutoCorrectPage(OptionsPage &page)
{
    QDialog &dialog = page.dialog;
    spell::SpellChecker &c = page.checker;
    auto *capitals = new QVBoxLayout;
    page.addSwitches(capitals, CapitalSwitches);
    auto *exceptions = textButton(&dialog, "exceptionsButton", "&Exceptions...");
    capitals->addWidget(exceptions, 0, Qt::AlignRight);
    page.form->addWidget(group(&dialog, "Capitalize", capitals));
    page.addSwitches(page.form, SuggestionSwitches);
    auto *typing = new QVBoxLayout;
    page.addSwitches(typing, TypingSwitches);
    const std::function<void()> storeReplacements = addReplacements(page, typing);
    page.form->addLayout(typing);
    // Working copies for the Exceptions window. They are shared because the click handler and the
    // returned function both use them after this function has ended, and because what the first
    // changes must reach the second.
    auto abbreviations = std::make_shared<QStringList>(c.AutoCorrect.FirstLetterExceptions);
    auto initialCaps = std::make_shared<QStringList>(c.AutoCorrect.InitialCapsExceptions);
    QObject::connect(exceptions, &QPushButton::clicked, &dialog,
                     [&dialog, abbreviations, initialCaps] { editExceptions(&dialog, *abbreviations, *initialCaps); });
    // Runs after the switches have been written. The replacements and exceptions are put into the
    // checker first, so that the save at the end is given a checker that already holds them.
    return [&c, storeReplacements, abbreviations, initialCaps] {
        storeReplacements();
        c.AutoCorrect.FirstLetterExceptions = *abbreviations;
        c.AutoCorrect.InitialCapsExceptions = *initialCaps;
        SaveDictionaries(SettingsInRegistry(), c);
    };
}

// The languages of the installed dictionaries; the chosen one's are used.
std::function<void()> addDictionaryLanguage(OptionsPage &page)
{
    QDialog &dialog = page.dialog;
    spell::SpellChecker &c = page.checker;
    auto *international = new QGridLayout;
    international->addWidget(wrappedLabel(&dialog, "Choose which dictionaries to use when checking your spelling."), 0,
                             0, 1, 2);
    auto *language = new QComboBox(&dialog);
    language->setObjectName(QStringLiteral("languageCombo"));
    for (const spell::Dictionary &item : c.dictionaries()) {
        // Each language is offered once, however many Hunspell dictionaries it has, and the user
        // word lists are left out.
        if (item.Kind != spell::DictionaryKind::Hunspell || language->findData(item.Language) >= 0)
            continue;
        // A language that LanguageNames does not know is shown by its number.
        QString name = QString::number(item.Language);
        for (const spell::LanguageName &known : spell::LanguageNames)
            if (known.lcid == item.Language)
                name = QString::fromUtf8(known.name);
        language->addItem(name, item.Language);
        if (item.Enabled && language->currentIndex() < 0)
            language->setCurrentIndex(language->count() - 1);
    }
    auto *languageLabel = new QLabel(ComponentText(QStringLiteral("&Language:")), &dialog);
    languageLabel->setBuddy(language);
    international->addWidget(languageLabel, 1, 0);
    international->addWidget(language, 1, 1);
    page.form->addWidget(group(&dialog, "International dictionaries", international));
    const int chosen = language->currentIndex();
    return [&c, language, chosen] {
        if (language->currentIndex() == chosen)
            return;
        // The list is stored with the new choice and loaded again from there.
        QList<spell::Dictionary> list = c.dictionaries();
        // The loop needs the copy taken above, since this call empties the checker's own list.
        c.clearDictionaries();
        // Of the Hunspell dictionaries, those of the chosen language are enabled and the rest
        // disabled: with 1033 and 1031 installed and 1031 chosen, the ones for 1033 stay in the
        // list but are switched off. User word lists keep the state they had.
        for (const spell::Dictionary &item : list)
            if (item.Kind == spell::DictionaryKind::Hunspell)
                (void)c.loadDictionary(c.addHunspellDictionary(item.GrammarFile, item.DictionaryFile, item.Language,
                                                               item.Language == language->currentData().toInt()));
            else
                (void)c.loadDictionary(c.addUserDictionary(item.DictionaryFile, item.Enabled));
        SaveDictionaries(SettingsInRegistry(), c);
    };
}

// The Spelling Options: the switches, the custom dictionary, the language.
std::function<void()> buildSpellingPage(OptionsPage &page)
{
    QDialog &dialog = page.dialog;
    spell::SpellChecker &c = page.checker;
    auto *general = new QVBoxLayout;
    page.addSwitches(general, GeneralSwitches);
    page.form->addWidget(group(&dialog, "General options", general));
    auto *custom = new QHBoxLayout;
    custom->addWidget(wrappedLabel(&dialog, "Add, change or remove words from your custom dictionary."), 1);
    auto *edit = textButton(&dialog, "editDictionaryButton", "Edit...");
    custom->addWidget(edit);
    page.form->addWidget(group(&dialog, "Edit custom dictionary", custom));
    // The custom dictionary is stored by its own window's OK. Cancel in the Spelling Options
    // afterwards does not undo that.
    QObject::connect(edit, &QPushButton::clicked, &dialog, [&dialog, &c] { editCustomDictionary(&dialog, c); });
    // The language step is all this page has to return, because its switches are stored through
    // page.boxes.
    return addDictionaryLanguage(page);
}

// The two dialogs: their names, captions and the step that builds each.
struct OptionsDialogRow
{
    const char *objectName;
    const char *caption;
    // Fills the page's form and returns the function that stores whatever the page holds beyond
    // its switches. spellingOptionsDialog calls that function on OK, and on Apply where there is
    // one.
    std::function<void()> (*build)(OptionsPage &page);
    // Apply stores the choices and leaves the dialog open.
    bool hasApply;
};

// spellingOptionsDialog picks a row by index, so the Spelling Options must stay first and the
// AutoCorrect Options second.
const OptionsDialogRow OptionsDialogs[] = {
    {"SpellingOptionsDialog", "Spelling Options", buildSpellingPage, true},
    {"AutoCorrectOptionsDialog", "AutoCorrect Options", buildAutoCorrectPage, false},
};

} // namespace

// The Spelling Options (the switches, the custom dictionary and the
// dictionaries' language) or the AutoCorrect Options (the switches, the
// replacement list and the exceptions), saved on OK.
void TEntryEditorPage::spellingOptionsDialog(bool autocorrect)
{
    const OptionsDialogRow &row = OptionsDialogs[autocorrect ? 1 : 0];
    QDialog dialog(window());
    dialog.setObjectName(QLatin1String(row.objectName));
    dialog.setWindowTitle(ComponentText(QLatin1String(row.caption)));
    spell::SpellChecker &c = *entrySpellChecker;
    OptionsPage page{dialog, new QVBoxLayout(&dialog), c, {}};
    // The page is built before the buttons are added, which puts them below its contents.
    const std::function<void()> apply = row.build(page);
    QDialogButtonBox *buttons = okCancel(&dialog);
    page.form->addWidget(buttons);
    auto applyAll = [&] {
        // The switches go into the checker before apply() and the save, so that both work with the
        // new values.
        for (const auto &[box, value] : page.boxes)
            *value = box->isChecked();
        apply();
        SaveAutoCorrectOptions(SettingsInRegistry(), c);
        // The marks follow the new spelling switches at once.
        if (!autocorrect && c.CheckAsYouType)
            c.refreshEditors();
    };
    if (row.hasApply) {
        QPushButton *applyButton = buttons->addButton(QDialogButtonBox::Apply);
        applyButton->setText(ComponentText(QStringLiteral("&Apply")));
        connect(applyButton, &QPushButton::clicked, &dialog, applyAll);
    }
    bool accepted = false;
    {
        // Covers only the time the dialog is open and ends before the choices are applied.
        const vcl::GuardedMessageShowing showing;
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        applyAll();
}

// Each drop-down exists twice, for the bar style and for the ribbon style, and variant() chooses
// between the two. Both hold the same QAction objects, so their checks and enabled states cannot
// drift apart.
void TEntryEditorPage::createMenus()
{
    auto menu = [this](const char *name) {
        auto *m = new QMenu(this);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    dxBarPopupMenuRVF = menu("dxBarPopupMenuRVF");
    dxRibbonPopupMenuRVF = menu("dxRibbonPopupMenuRVF");
    dxBarPopupMenuFontColor = menu("dxBarPopupMenuFontColor");
    dxRibbonPopupMenuFontColor = menu("dxRibbonPopupMenuFontColor");
    dxBarPopupMenuHighlightColor = menu("dxBarPopupMenuHighlightColor");
    dxRibbonPopupMenuHighlightColor = menu("dxRibbonPopupMenuHighlightColor");
    dxBarPopupMenuCellColor = menu("dxBarPopupMenuCellColor");
    dxRibbonPopupMenuCellColor = menu("dxRibbonPopupMenuCellColor");
    dxBarPopupMenuTable = menu("dxBarPopupMenuTable");
    dxRibbonPopupMenuTable = menu("dxRibbonPopupMenuTable");
    dxBarPopupMenuLineSpacing = menu("dxBarPopupMenuLineSpacing");
    dxRibbonPopupMenuLineSpacing = menu("dxRibbonPopupMenuLineSpacing");
    dxBarPopupMenuRuler = menu("dxBarPopupMenuRuler");
    dxRibbonPopupMenuRuler = menu("dxRibbonPopupMenuRuler");
    SpellingMenu = menu("SpellingMenu");

    // The names must match entries of m_items exactly, since an unknown one gives null.
    auto item = [this](const char *name) { return m_items.value(QLatin1String(name)); };
    for (QMenu *m : {dxBarPopupMenuRVF, dxRibbonPopupMenuRVF}) {
        m->addAction(item("dxBarButtonUndo"));
        m->addSeparator();
        for (const char *name : {"dxBarButtonCut", "dxBarButtonCopy", "dxBarButtonPaste", "dxBarButtonPasteSpecial",
                                 "dxBarButtonSelectAll"})
            m->addAction(item(name));
        m->addSeparator();
        m->addAction(item("dxBarButtonFormatPainter"));
        m->addAction(item("dxBarButtonClearTextFormat"));
        m->addSeparator();
        QMenu *format = m->addMenu(QStringLiteral("Format"));
        for (const char *name : {"dxBarButtonFont", "dxBarButtonParagraph", "dxBarButtonBold", "dxBarButtonItalic",
                                 "dxBarButtonUnderline", "dxBarButtonLeft", "dxBarButtonCenter", "dxBarButtonRight",
                                 "dxBarButtonJustify", "dxBarButtonBullets", "dxBarButtonNumbering"})
            format->addAction(item(name));
        m->addSeparator();
        QMenu *insert = m->addMenu(QStringLiteral("Insert"));
        for (const char *name : {"dxBarButtonPicture", "dxBarButtonHyperlink", "dxBarButtonSymbol",
                                 "dxBarButtonHorizontalLine", "dxBarButtonCheckBox", "dxBarButtonDateandTime"})
            insert->addAction(item(name));
        QMenu *table = m->addMenu(QStringLiteral("Table"));
        for (const char *name :
             {"dxBarButtonTable", "dxBarButtonInsertRow", "dxBarButtonInsertColumn", "dxBarButtonDeleteRows",
              "dxBarButtonDeleteColumns", "dxBarButtonMergeCells", "dxBarButtonTableProperties"})
            table->addAction(item(name));
        m->addSeparator();
        QMenu *spelling = m->addMenu(QStringLiteral("Spelling"));
        spelling->addAction(item("dxBarButtonSpellChecking"));
        spelling->addAction(dxBarButtonAutomaticSpellChecking);
        spelling->addAction(dxBarButtonAutoCorrect);
        spelling->addAction(dxBarButtonSpellingOptions);
        spelling->addAction(dxBarButtonAutoCorrectOptions);
        spelling->addAction(dxBarButtonAddDictionary);
    }
    // The text color menus offer Automatic where the highlight and cell menus offer None.
    // colorMenuPopup sets the checks of both by the same distinction.
    for (QMenu *m : {dxBarPopupMenuFontColor, dxRibbonPopupMenuFontColor}) {
        m->addAction(dxBarControlContainerColorsPanel);
        m->addAction(dxBarButtonColorAutomatic);
        m->addAction(dxBarButtonFontMoreColors);
    }
    for (QMenu *m : {dxBarPopupMenuHighlightColor, dxRibbonPopupMenuHighlightColor, dxBarPopupMenuCellColor,
                     dxRibbonPopupMenuCellColor}) {
        // One container sits in all six color menus. It is empty until colorMenuPopup puts the
        // shared panel into it.
        m->addAction(dxBarControlContainerColorsPanel);
        m->addAction(dxBarButtonColorNone);
        m->addAction(dxBarButtonFontMoreColors);
    }
    for (QMenu *m : {dxBarPopupMenuFontColor, dxRibbonPopupMenuFontColor, dxBarPopupMenuHighlightColor,
                     dxRibbonPopupMenuHighlightColor, dxBarPopupMenuCellColor, dxRibbonPopupMenuCellColor}) {
        // The panel is borrowed when a menu opens and returned when it closes, so it is never left
        // behind in a closed menu.
        connect(m, &QMenu::aboutToShow, this, [this, m] { colorMenuPopup(m); });
        connect(m, &QMenu::aboutToHide, this, [this] { dropDownClosed(); });
    }
    for (QMenu *m : {dxBarPopupMenuTable, dxRibbonPopupMenuTable}) {
        m->addAction(dxBarControlContainerTablePanel);
        connect(m, &QMenu::aboutToShow, this, [this, m] { tableMenuPopup(m); });
        connect(m, &QMenu::aboutToHide, this, [this] { dropDownClosed(); });
    }
    for (QMenu *m : {dxBarPopupMenuLineSpacing, dxRibbonPopupMenuLineSpacing})
        for (const char *name : {"dxBarButtonSingleLine", "dxBarButton1_5Line", "dxBarButtonDoubleLine"})
            m->addAction(item(name));
    for (QMenu *m : {dxBarPopupMenuRuler, dxRibbonPopupMenuRuler}) {
        for (const char *name : {"dxBarButtonRulerLeft", "dxBarButtonRulerCenter", "dxBarButtonRulerRight",
                                 "dxBarButtonRulerDecimal", "dxBarButtonRulerWordBar"})
            m->addAction(item(name));
        m->addSeparator();
        m->addAction(item("dxBarButtonRulerDelete"));
    }
    // A first choice for the time before the binding; UpdateDropDownMenus sets the menu again by
    // the current style.
    dxBarButtonLineSpacing->setMenu(dxBarPopupMenuLineSpacing);
}

// Runs from the constructor and at each showing of the page, but binds only once. The flag is set
// only when the module exists, so a page created too early gets another chance.
void TEntryEditorPage::ConnectEditingActions()
{
    TRichTextActionsDM *dm = RichTextActionsDM;
    if (m_bound || !dm)
        return;
    m_bound = true;
    // The first page to bind supplies the module's checker, later pages leave it alone. The
    // destructor clears it again, so that a following page can supply its own.
    if (!dm->SpellChecker)
        dm->DataModuleCreate(entrySpellChecker);
    // The report window's commands, and Print Description on the entry's menu.
    InstallReportCommands();
    if (QAction *description = dm->Action(QStringLiteral("rvActionPrintDescription1")))
        for (QMenu *menu : {dxBarPopupMenuRVF, dxRibbonPopupMenuRVF}) {
            menu->addSeparator();
            menu->addAction(description);
        }
    // From here on the two buttons show the checker's real state instead of the checks they were
    // created with.
    dxBarButtonAutomaticSpellChecking->setChecked(entrySpellChecker->CheckAsYouType);
    dxBarButtonAutoCorrect->setChecked(entrySpellChecker->AutoCorrect.Active);

    TEditorWindowControls controls;
    controls.FontNameBox = cxBarEditItemFont;
    controls.FontSizeBox = dxBarComboSize;
    // Given as functions and not as values, so the module reads the colors and the ruler tab as
    // they are at the moment of use.
    controls.TextColor = [this] { return ColorTag(dxBarButtonFontColor); };
    controls.HighlightColor = [this] { return ColorTag(dxBarButtonHighlight); };
    controls.RulerTab = [this] { return entryRuler->Tag; };
    // The module gets the flag's address; while the flag is set, the handlers of the font and size
    // boxes do nothing.
    controls.FontControlsUpdating = &FontControlsUpdating;
    controls.SpellOnFocusOnly = true;
    dm->BindEditor(entryRichEditor, controls);
    // Entry links of every editor lead to their record in the main window.
    dm->OpenEntryLink = [](const QString &recordId) { GoToRecord(recordId); };

    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        // ActionNameOf answers by its rule even for the page's own items, so an action found by
        // name is not enough. The item must also stand in one of the two tables to be bound.
        QAction *action = dm->Action(ActionNameOf(it.key()));
        if (!action || (!ruleItems.contains(it.key()) && !exceptions().contains(it.key())))
            continue;
        QAction *item = it.value();
        // Makes the bar item a mirror of its action. It runs once below and then whenever the
        // action reports a change, so state is to be changed on the action and not on the item.
        auto sync = [item, action] {
            item->setText(action->text());
            item->setToolTip(action->toolTip());
            item->setCheckable(action->isCheckable());
            item->setChecked(action->isChecked());
            item->setEnabled(action->isEnabled());
            item->setShortcuts(action->shortcuts());
            if (!item->property("OwnIcon").toBool())
                item->setIcon(action->icon());
        };
        // The item carries the keys for display. Were it to hold them for the whole window like
        // the action, the key would be ambiguous, and Qt triggers neither action then.
        item->setShortcutContext(Qt::WidgetShortcut);
        // The action holds the key in the window; a stored shortcut goes to it.
        item->setProperty("ShortcutAction", QVariant::fromValue<QObject *>(action));
        sync();
        connect(action, &QAction::changed, item, sync);
        connect(item, &QAction::triggered, action, [this, item, action] {
            // The action learns from these properties which color and which window the click
            // belongs to. FiredFrom is cleared after the trigger, so that a later start by key
            // does not find the window of an old click.
            action->setProperty("Tag", item->property("Tag"));
            action->setProperty("FiredFrom", QVariant::fromValue<QWidget *>(window()));
            if (action->isCheckable())
                action->setChecked(!item->isChecked());
            action->trigger();
            action->setProperty("FiredFrom", QVariant());
        });
    }
    // The report window's file commands stay with it: in the main window
    // their keys would fall on Save and Print a second time.
    static const QStringList reportOnly
        = {QStringLiteral("rvActionPPSave1"), QStringLiteral("rvActionPPSaveAs1"), QStringLiteral("ActionPageSetup1"),
           QStringLiteral("ActionPrintPreview1"), QStringLiteral("rvActionPrint1")};
    // Adding the actions to the window is what makes their shortcuts work in it.
    for (QAction *action : std::as_const(dm->RVEActionList))
        if (!reportOnly.contains(action->objectName()))
            window()->addAction(action);
    ApplySavedShortcuts(window(), SettingsInRegistry());
    // Below the grid, the table drop-downs offer the Insert Table dialog: in
    // a menu the table item only opens the grid.
    if (QAction *insertTable = dm->Action(QStringLiteral("rvActionInsertTable1")))
        for (QMenu *m : {dxBarPopupMenuTable, dxRibbonPopupMenuTable}) {
            m->addSeparator();
            m->addAction(insertTable);
        }
    // The module's colors take the place of the starting tags. This has to come before
    // UpdateDropDownMenus, which paints the swatches from the tags.
    SetColorTag(dxBarButtonFontColor, dm->FontColor);
    SetColorTag(dxBarButtonHighlight, dm->HighlightColor);
    SetColorTag(dxBarButtonCellColor, dm->CellColor);
    if (PopupMenuControlsFrm) {
        // The popup form is shared, so functions that are already set are kept. Those set here
        // hold no pointer to the page and look the module up when called, so they still work after
        // the page is gone.
        if (!PopupMenuControlsFrm->InsertDefaultTable)
            PopupMenuControlsFrm->InsertDefaultTable = [](QWidget *editor, int cols, int rows, int type, int width) {
                if (RichTextActionsDM)
                    RichTextActionsDM->InsertDefaultTable(qobject_cast<RichEditor *>(editor), cols, rows, type, width);
            };
        if (!PopupMenuControlsFrm->DefaultTableType)
            PopupMenuControlsFrm->DefaultTableType
                = [] { return RichTextActionsDM ? RichTextActionsDM->DefaultTableType : 0; };
    }
    UpdateDropDownMenus();
}

void TEntryEditorPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Makes up for the constructor when the module was created after the page; on a bound page
    // this returns at once.
    ConnectEditingActions();
}

// As long as no ClassicStyle function is set, the bar menus are used; with one, true picks the bar
// menu and false the ribbon menu.
QMenu *TEntryEditorPage::variant(QMenu *bar, QMenu *ribbon) const
{
    return !ClassicStyle || ClassicStyle() ? bar : ribbon;
}

// Carries colors changed in the module over to the three buttons. Without a module the tags stay,
// and the swatches are only painted again from them.
void TEntryEditorPage::TakeModuleColors()
{
    if (const TRichTextActionsDM *dm = RichTextActionsDM) {
        SetColorTag(dxBarButtonFontColor, dm->FontColor);
        SetColorTag(dxBarButtonHighlight, dm->HighlightColor);
        SetColorTag(dxBarButtonCellColor, dm->CellColor);
    }
    UpdateDropDownMenus();
}

// The style is asked for here and the chosen menus are fixed on the buttons, so this must run
// again after the style has changed.
void TEntryEditorPage::UpdateDropDownMenus()
{
    TRichTextActionsDM::PaintColorSwatch(dxBarButtonFontColor, ColorTag(dxBarButtonFontColor));
    TRichTextActionsDM::PaintColorSwatch(dxBarButtonHighlight, ColorTag(dxBarButtonHighlight));
    TRichTextActionsDM::PaintColorSwatch(dxBarButtonCellColor, ColorTag(dxBarButtonCellColor));
    dxBarButtonFontColor->setMenu(variant(dxBarPopupMenuFontColor, dxRibbonPopupMenuFontColor));
    dxBarButtonHighlight->setMenu(variant(dxBarPopupMenuHighlightColor, dxRibbonPopupMenuHighlightColor));
    dxBarButtonTable->setMenu(variant(dxBarPopupMenuTable, dxRibbonPopupMenuTable));
    dxBarButtonCellColor->setMenu(variant(dxBarPopupMenuCellColor, dxRibbonPopupMenuCellColor));
    dxBarButtonLineSpacing->setMenu(variant(dxBarPopupMenuLineSpacing, dxRibbonPopupMenuLineSpacing));
    // The large button gets the ribbon menu whatever the style.
    if (QAction *large = m_items.value(QStringLiteral("dxBarLargeButtonTable")))
        large->setMenu(dxRibbonPopupMenuTable);
}

bool TEntryEditorPage::isFontMenu(const QMenu *menu) const
{
    return menu && (menu == dxBarPopupMenuFontColor || menu == dxRibbonPopupMenuFontColor);
}

bool TEntryEditorPage::isHighlightMenu(const QMenu *menu) const
{
    return menu && (menu == dxBarPopupMenuHighlightColor || menu == dxRibbonPopupMenuHighlightColor);
}

bool TEntryEditorPage::isCellMenu(const QMenu *menu) const
{
    return menu && (menu == dxBarPopupMenuCellColor || menu == dxRibbonPopupMenuCellColor);
}

// Tells which button's tag a menu edits. A null menu or one that is not a color menu gives null,
// and the callers take that as nothing to do.
QAction *TEntryEditorPage::colorButtonOf(const QMenu *menu) const
{
    return isFontMenu(menu)     ? dxBarButtonFontColor
        : isHighlightMenu(menu) ? dxBarButtonHighlight
        : isCellMenu(menu)      ? dxBarButtonCellColor
                                : nullptr;
}

void TEntryEditorPage::colorMenuPopup(QMenu *menu)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    if (!panels)
        return;
    // The one panel serves all color menus, so it is moved into the container at each opening.
    dxBarControlContainerColorsPanel->setControl(panels->ColorsPopupPanel);
    panels->ArrangePopupPanels(true, false, false, false);
    // From now on this decides what a color pick means. The click handlers do not know their menu
    // and ask for it here.
    panels->OwnerMenu = menu;
    QAction *button = colorButtonOf(menu);
    panels->CurrentColor = ColorTag(button);
    // The two entries are shared as well, so their checks are set anew for each menu: Automatic is
    // checked only for a text color of clWindowText, None only for a highlight or cell color of
    // clNone.
    dxBarButtonColorAutomatic->setChecked(isFontMenu(menu) && ColorTag(button) == vcl::clWindowText);
    dxBarButtonColorNone->setChecked(!isFontMenu(menu) && ColorTag(button) == vcl::clNone);
    // The grids belong to the shared form, so their handlers are set at each opening; a click then
    // reaches the page whose menu is open.
    auto click = [this](widgets::DrawGrid *grid, Qt::MouseButton, const QPoint &pos) { ColorGridCellClick(grid, pos); };
    panels->ColorsDrawGrid->OnMouseUp = click;
    panels->StandardColorsDrawGrid->OnMouseUp = click;
    if (dropDownFocusWidget)
        dropDownFocusWidget->setFocus();
}

void TEntryEditorPage::tableMenuPopup(QMenu *menu)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    if (!panels)
        return;
    dxBarControlContainerTablePanel->setControl(panels->TablePopupPanel);
    panels->ArrangePopupPanels(false, true, false, false);
    panels->OwnerMenu = menu;
    // The form gets the editor at each opening, so that the chosen grid size goes into a table of
    // this page's editor.
    panels->TableTargetEditor = entryRichEditor;
    if (dropDownFocusWidget)
        dropDownFocusWidget->setFocus();
}

void TEntryEditorPage::dropDownClosed()
{
    // Gives the borrowed panel back, whichever of the two it was. OwnerMenu is left as it is,
    // because the handlers for Automatic, None and More Colors may run after the menu has closed
    // and still need it.
    dxBarControlContainerColorsPanel->setControl(nullptr);
    dxBarControlContainerTablePanel->setControl(nullptr);
    entryRichEditor->setFocus();
}

// Applies the color that is already in the button's tag, so callers must set the tag first. The
// owner menu selects text, highlight or cell color; with another owner or none, nothing happens.
void TEntryEditorPage::applyOwnerColor()
{
    TRichTextActionsDM *dm = RichTextActionsDM;
    const QMenu *owner = PopupMenuControlsFrm ? PopupMenuControlsFrm->OwnerMenu.data() : nullptr;
    if (!dm)
        return;
    if (isFontMenu(owner))
        dm->ApplyTextColor(entryRichEditor, ColorTag(dxBarButtonFontColor), dxBarButtonFontColor);
    else if (isHighlightMenu(owner))
        dm->ApplyHighlightColor(entryRichEditor, ColorTag(dxBarButtonHighlight), dxBarButtonHighlight);
    else if (isCellMenu(owner))
        dm->ApplyCellColor(entryRichEditor, ColorTag(dxBarButtonCellColor), dxBarButtonCellColor);
}

void TEntryEditorPage::ColorGridCellClick(widgets::DrawGrid *sender, const QPoint &pos)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    if (!panels)
        return;
    // A click that hits no color gives no value, and the menu then stays open.
    const std::optional<vcl::TColor> color = panels->ColorAt(sender, pos);
    QAction *button = colorButtonOf(panels->OwnerMenu);
    if (!color || !button)
        return;
    SetColorTag(button, *color);
    // Closing comes first, so that dropDownClosed has returned the focus before the color is
    // applied. applyOwnerColor reads OwnerMenu after this, so closing must not reset it.
    panels->CloseOwnerMenu();
    applyOwnerColor();
}

// The two actions sit in several menus, so the sender does not tell which color is meant; the
// owner menu does. Text goes back to clWindowText, highlight and cells to clNone.
void TEntryEditorPage::dxBarButtonColorAutomaticClick(QAction *sender)
{
    Q_UNUSED(sender);
    const QMenu *owner = PopupMenuControlsFrm ? PopupMenuControlsFrm->OwnerMenu.data() : nullptr;
    if (isFontMenu(owner))
        SetColorTag(dxBarButtonFontColor, vcl::clWindowText);
    else if (isHighlightMenu(owner))
        SetColorTag(dxBarButtonHighlight, vcl::clNone);
    else if (isCellMenu(owner))
        SetColorTag(dxBarButtonCellColor, vcl::clNone);
    else
        return;
    applyOwnerColor();
}

void TEntryEditorPage::dxBarButtonFontMoreColorsClick()
{
    // The button is determined before the dialog opens and kept, so the picked color goes to the
    // menu from which the dialog was called.
    QAction *button = colorButtonOf(PopupMenuControlsFrm ? PopupMenuControlsFrm->OwnerMenu.data() : nullptr);
    if (!button)
        return;
    std::optional<vcl::TColor> picked;
    {
        const vcl::PlainMessageShowing showing;
        // A PickColor function, if set, takes the place of the color dialog. From the dialog, an
        // invalid color means that it was cancelled; picked then stays empty, and neither tag nor
        // text changes.
        if (PickColor) {
            picked = PickColor(ColorTag(button));
        } else {
            const QColor chosen = ChooseColor(vcl::ToQColor(ColorTag(button)), window());
            if (chosen.isValid())
                picked = vcl::FromQColor(chosen);
        }
    }
    if (!picked)
        return;
    SetColorTag(button, *picked);
    applyOwnerColor();
}

void TEntryEditorPage::cxBarEditItemFontPropertiesEditValueChanged()
{
    // While the flag is set, a change in the box does not come from the user and must not be
    // written back to the text. An empty box, as it occurs while a name is being typed, is no font
    // either.
    if (FontControlsUpdating || cxBarEditItemFont->currentText().isEmpty() || !RichTextActionsDM)
        return;
    // No name is passed on, because the module was given the font box in ConnectEditingActions.
    RichTextActionsDM->ApplyFontName(entryRichEditor);
}

// Both a size picked from the list and one confirmed with Enter end up here, under the same
// conditions as the font name.
void TEntryEditorPage::dxBarComboSizeChange()
{
    if (FontControlsUpdating || dxBarComboSize->currentText().isEmpty() || !RichTextActionsDM)
        return;
    RichTextActionsDM->ApplyFontSize(entryRichEditor);
}

// Called by eventFilter after the editor has already worked on the key, so the paragraph is
// complete when HandleParagraphEnd looks at it.
void TEntryEditorPage::cxRichViewEdit1KeyPress(int key)
{
    if (key == 13)
        HandleParagraphEnd(entryRichEditor);
}

void TEntryEditorPage::cxRichViewEdit1PropertiesRVMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                                            const QPoint &pos)
{
    RichEditor *editor = entryRichEditor;
    if (button == Qt::RightButton) {
        // A right click removes the selection and puts the caret there.
        editor->setTextCursor(editor->cursorForPosition(pos));
        // The word is looked up at the caret, so the caret has to be moved to the click first. A
        // misspelled word brings up the spelling menu, anything else the normal context menu.
        const QString word = editor->misspelledWordAt(editor->textCursor().position());
        const QPoint global = editor->viewport()->mapToGlobal(pos);
        if (word.isEmpty())
            variant(dxBarPopupMenuRVF, dxRibbonPopupMenuRVF)->popup(global);
        else
            showSpellingMenu(word, global);
        return;
    }
    // A click with Ctrl held does not move the focus here.
    if (!(modifiers & Qt::ControlModifier))
        editor->setFocus();
}

void TEntryEditorPage::showSpellingMenu(const QString &word, const QPoint &globalPos)
{
    // Deletes the entries of the previous word and their connections along with them.
    SpellingMenu->clear();
    const QStringList suggestions = entrySpellChecker->suggestions(word);
    // The menu does not block, so the entries hold their own copies of the word and of this
    // function.
    auto replace = [this, word](const QString &with) {
        QTextCursor cursor = entryRichEditor->textCursor();
        cursor.select(QTextCursor::WordUnderCursor);
        // The word under the caret is read again at the click. If it is no longer the one the menu
        // was opened for, nothing is replaced.
        if (cursor.selectedText() != word)
            return;
        // Inserting replaces the selection, so the word is selected in the editor first.
        entryRichEditor->setTextCursor(cursor);
        entryRichEditor->insertText(with);
    };
    for (const QString &suggestion : suggestions)
        connect(SpellingMenu->addAction(suggestion), &QAction::triggered, this,
                [replace, suggestion] { replace(suggestion); });
    if (suggestions.isEmpty())
        SpellingMenu->addAction(QStringLiteral("(no spelling suggestions)"))->setEnabled(false);
    SpellingMenu->addSeparator();
    connect(SpellingMenu->addAction(QStringLiteral("Ignore All")), &QAction::triggered, this, [this, word] {
        entrySpellChecker->ignoreWord(word);
        // Checking is started again so that the marks take account of the ignored word.
        RichTextActionsDM->StartLiveSpelling(entryRichEditor);
    });
    connect(SpellingMenu->addAction(QStringLiteral("Add to Dictionary")), &QAction::triggered, this, [this, word] {
        // If the word cannot be stored in a dictionary, it is at least ignored, so the command has
        // an effect either way.
        if (!RvDxSpellChecker1AddWord(word))
            entrySpellChecker->ignoreWord(word);
        RichTextActionsDM->StartLiveSpelling(entryRichEditor);
    });
    SpellingMenu->popup(globalPos);
}

bool TEntryEditorPage::RvDxSpellChecker1AddWord(const QString &word)
{
    return entrySpellChecker->addToUserDictionary(word);
}

void TEntryEditorPage::RVRuler1MouseDown(Qt::MouseButton button, const QPoint &pos)
{
    if (button != Qt::RightButton)
        return;
    // A tab reacts from its position to 5 pixels to the right: one at 100 takes clicks from 100 to
    // 105. Where two ranges overlap, as with tabs at 100 and 103, the earlier one in the list
    // wins. A right click beside all tabs opens no menu.
    const QList<int> tabs = entryRuler->TabPositions();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs.at(i) <= pos.x() && pos.x() <= tabs.at(i) + 5) {
            // The ruler commands read the clicked tab's index through the RulerTab function given
            // to the module. It has to be set before UpdateActions, and that before the menu
            // opens, so the entries show the state for this tab.
            entryRuler->Tag = i;
            if (RichTextActionsDM)
                RichTextActionsDM->UpdateActions();
            variant(dxBarPopupMenuRuler, dxRibbonPopupMenuRuler)->popup(QCursor::pos());
            return;
        }
    }
}

void TEntryEditorPage::dxBarButtonShowRulerClick(QAction *sender)
{
    // The ruler has two buttons, and the one not clicked is set to match. This does not call the
    // handler again, since setChecked() does not emit triggered().
    QAction *other = sender == dxBarButtonShowRuler ? dxBarLargeButtonShowRuler : dxBarButtonShowRuler;
    other->setChecked(sender->isChecked());
    rulerPanel->setVisible(sender->isChecked());
}

void TEntryEditorPage::dxBarButtonEmotionsClick()
{
    const bool show = dxBarButtonEmotions->isChecked();
    // The height has to be saved before the panel is hidden, because EmotionsHeight reads the
    // panel itself only as long as it is not hidden.
    if (!show)
        m_emotionsHeight = EmotionsHeight();
    emoticonPanel->setVisible(show);
    if (show)
        placeEmoticonPanel();
}

int TEntryEditorPage::EmotionsHeight() const
{
    // isHidden() is true only after an explicit hide. A shown panel on a page that is in the
    // background therefore still reports its own height, which the user may have changed with the
    // splitter.
    return emoticonPanel->isHidden() ? m_emotionsHeight : emoticonPanel->height();
}

void TEntryEditorPage::SetEmotionsHeight(int height)
{
    // A value below the panel's minimum is raised to it, so 25 becomes 40. For a hidden panel the
    // height is only remembered and takes effect when it is shown.
    m_emotionsHeight = qMax(emoticonPanel->minimumHeight(), height);
    if (!emoticonPanel->isHidden())
        placeEmoticonPanel();
}

// The splitter gives the panel its height and the editor the rest; the
// editor keeps at least its own minimum.
void TEntryEditorPage::placeEmoticonPanel()
{
    const int total = editorSplitter->height() - editorSplitter->handleWidth();
    // Without usable height there is nothing to divide. The sizes then only state the wish, the
    // panel at its height and the editor at its minimum plus the same amount.
    if (total <= 0) {
        editorSplitter->setSizes({editorPanel->minimumHeight() + m_emotionsHeight, m_emotionsHeight});
        return;
    }
    // Given 500 pixels, an editor minimum of 100 and a remembered height of 450, the panel gets
    // 400 and the editor 100; a remembered 80 gives 80 and 420. The inner qMax keeps the upper
    // bound from falling below the lower one: with 120 pixels it is 40 and not 20.
    const int height = qBound(emoticonPanel->minimumHeight(), m_emotionsHeight,
                              qMax(emoticonPanel->minimumHeight(), total - editorPanel->minimumHeight()));
    editorSplitter->setSizes({total - height, height});
}

void TEntryEditorPage::dxBarButtonAutomaticSpellCheckingClick()
{
    const bool general = isVisible();
    // Leaving the editor clears its marks while checking is still on.
    if (general && entryRichEditor->hasFocus())
        setFocus();
    // The flag changes between losing and regaining the focus. Switching off, the loss of focus
    // has just cleared the marks and the return starts none. Switching on, the loss does nothing
    // and the return starts the checking in eventFilter.
    entrySpellChecker->CheckAsYouType = !entrySpellChecker->CheckAsYouType;
    // The button follows the checker's flag, so it ends up right even if the two had been out of
    // step before the click.
    dxBarButtonAutomaticSpellChecking->setChecked(entrySpellChecker->CheckAsYouType);
    SaveAutoSpellCheck(SettingsInRegistry(), true, *entrySpellChecker);
    if (general)
        entryRichEditor->setFocus();
}

void TEntryEditorPage::dxBarButtonAutoCorrectClick()
{
    // The checker's flag is what counts; the button is set from it, and the new state is saved at
    // once.
    entrySpellChecker->AutoCorrect.Active = !entrySpellChecker->AutoCorrect.Active;
    dxBarButtonAutoCorrect->setChecked(entrySpellChecker->AutoCorrect.Active);
    SaveAutoCorrectOptions(SettingsInRegistry(), *entrySpellChecker);
}

bool TEntryEditorPage::eventFilter(QObject *watched, QEvent *event)
{
    RichEditor *editor = entryRichEditor;
    if (watched == editor) {
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // True during the resent Enter below. The event then passes through to the editor
            // instead of being caught a second time. Without the module, keys go to the editor
            // untouched.
            if (m_inEnter || !RichTextActionsDM)
                break;
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && !(key->modifiers() & Qt::ControlModifier) && !editor->isReadOnly()) {
                m_inEnter = true;
                // The Enter handling needs the paragraph the key creates, but a filter runs before
                // the editor does. The key is therefore sent to the editor from here, the end of
                // the paragraph is handled next, and true stops the original event, which would
                // otherwise break the line twice.
                QCoreApplication::sendEvent(editor, event);
                m_inEnter = false;
                cxRichViewEdit1KeyPress(13);
                return true;
            }
            // Runs before the editor sees the key, which it then gets as usual. Ctrl+Enter and
            // Enter in a read-only editor take this way too.
            RichTextActionsDM->HandleEditorKey(editor, key->key());
            break;
        }
        case QEvent::FocusIn:
            // The marks exist while the editor has the focus: gaining it starts the checking,
            // losing it clears them again.
            if (RichTextActionsDM && entrySpellChecker->CheckAsYouType)
                RichTextActionsDM->StartLiveSpelling(editor);
            break;
        case QEvent::FocusOut:
            // Opening a popup menu also takes the focus, but the marks must remain visible behind
            // it, so that reason is left out.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && RichTextActionsDM
                && entrySpellChecker->CheckAsYouType)
                RichTextActionsDM->ClearLiveSpelling(editor);
            break;
        default:
            break;
        }
    } else if (watched == editor->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *mouse = static_cast<QMouseEvent *>(event);
            cxRichViewEdit1PropertiesRVMouseDown(mouse->button(), mouse->modifiers(), mouse->position().toPoint());
            // The right press has been dealt with in full, caret and menu included, so the editor
            // must not see it. Other buttons go on to the editor, which sets the caret or begins a
            // selection.
            if (mouse->button() == Qt::RightButton)
                return true;
            break;
        }
        case QEvent::MouseButtonRelease:
            // The waiting format is applied at the release, when dragging has finished the
            // selection it is meant for.
            if (RichTextActionsDM && RichTextActionsDM->FormatPainterStyle)
                RichTextActionsDM->ApplyFormatPainter(editor);
            break;
        case QEvent::MouseMove:
            // Set again on each move for as long as the format painter is waiting, so the brush
            // shows wherever the mouse is over the text.
            if (RichTextActionsDM && RichTextActionsDM->FormatPainterStyle)
                SetBrushCursor(editor->viewport());
            break;
        default:
            break;
        }
    }
    // What was not answered above is passed on, so the editor still gets these events after the
    // page has reacted to them.
    return QWidget::eventFilter(watched, event);
}
