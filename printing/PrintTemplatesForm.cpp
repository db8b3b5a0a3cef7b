/*
 * Edits one print template, made of a name and the rich-text parts header, details and footer, and
 * stores it as a row of the templates file. The first show loads the field captions and then the
 * row that TemplateID names, so both IDs must be set before it. Edits raise the modified state;
 * Save checks the template, turns its fields into their neutral form and writes the row.
 * CurrentPartEditor follows the focus, and the ruler, the font boxes and the placeholder commands
 * work on that part.
 */
#include "printing/PrintTemplatesForm.h"

#include "editor/DocumentDefaults.h"
#include "editor/EditorKeys.h"
#include "editor/RibbonGroup.h"
#include "editor/Ruler.h"
#include "editor/RichTextActions.h"
#include "platform/jet/TemplateStore.h"
#include "platform/richtext/Error.h"
#include "platform/richtext/NativeStream.h"
#include "platform/richtext/RichDocument.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/RichPrint.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "platform/spell/SpellChecker.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/EditorWindowParts.h"
#include "printing/PrintTemplates.h"
#include "printing/PrintTemplatesFieldsForm.h"
#include "records/RecoveryCopy.h"
#include "settings/DialogSettings.h"
#include "settings/PrintSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>

using richtext::RichDocument;
using richtext::RichEditor;

TPrintTemplatesFrm *PrintTemplatesFrm = nullptr;
// When set, this hook receives the whole editor from PrintPreview and replaces the built-in
// preview of the joined parts.
std::function<void(TPrintTemplatesFrm &editor)> TemplateReportPreview;

namespace {

// The editing actions on the bars and menus, by name; a null name is a separator.
const char *const StandardBarActions[] = {
    "rvActionCut1",
    "rvActionCopy1",
    "rvActionPaste1",
    "rvActionFormatPainter1",
    "rvActionClearTextFormat1",
    nullptr,
    "rvActionUndo1",
    "rvActionRedo1",
    nullptr,
    "rvActionSpellChecking1",
    "rvActionInsertPicture1",
    "rvActionInsertHyperlink1",
    "rvActionHorizontalLine1",
    "rvActionInsertTable1",
    "rvActionInsertDateTime1",
    "rvActionFind1",
    "rvActionBackground1",
    "rvActionShowSpecialCharacters1",
};
const char *const FormatBarActions[] = {
    "rvActionFontBold1",
    "rvActionFontItalic1",
    "rvActionFontUnderline1",
    "rvActionFontStrikeout1",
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
};
const char *const EditMenuActions[]
    = {"rvActionUndo1",  "rvActionRedo1",         nullptr,           "rvActionCut1",       "rvActionCopy1",
       "rvActionPaste1", "rvActionPasteSpecial1", nullptr,           "rvActionSelectAll1", nullptr,
       "rvActionFind1",  "rvActionFindNext1",     "rvActionReplace1"};
const char *const InsertMenuActions[]
    = {"rvActionInsertPicture1",   "rvActionInsertHyperlink1", "rvActionHorizontalLine1", "rvActionSymbol1",
       "rvActionInsertDateTime1",  "rvActionInsertFile1",      "rvActionCheckBox1",       nullptr,
       "rvActionInsertPageBreak1", "rvActionRemovePageBreak1"};
const char *const FormatMenuActions[]
    = {"rvActionFonts1", "rvActionParagraph1", "rvActionCharCase1", "rvActionVAlign1", "rvActionBackground1"};
const char *const TableMenuActions[] = {"rvActionInsertTable1",
                                        "rvActionTableProperties1",
                                        nullptr,
                                        "rvActionTableInsertRowsBelow1",
                                        "rvActionTableInsertColRight1",
                                        "rvActionTableDeleteRows1",
                                        "rvActionTableDeleteCols1",
                                        "rvActionTableMergeCells1",
                                        "rvActionSplitVertically1",
                                        "rvActionSplitHorizontally1",
                                        nullptr,
                                        "rvActionTableGrid1"};
const char *const ToolsMenuActions[] = {"rvActionSpellChecking1", "rvActionShowSpecialCharacters1"};

// The array size N is deduced from the table, so a table can grow without a count to maintain. A
// name that gives no action is skipped, and so is every name when the editing module does not
// exist; the separators are still added.
template<size_t N> void addModuleActions(QWidget *target, const char *const (&names)[N])
{
    for (const char *name : names) {
        if (!name) {
            if (auto *bar = qobject_cast<QToolBar *>(target))
                bar->addSeparator();
            else if (auto *menu = qobject_cast<QMenu *>(target))
                menu->addSeparator();
            continue;
        }
        if (QAction *action = RichTextActionsDM ? RichTextActionsDM->Action(QString::fromLatin1(name)) : nullptr)
            target->addAction(action);
    }
}

QString language(const char *section, const char *english)
{
    return GetLanguageString(QString::fromLatin1(section), QString::fromLatin1(english), QString::fromLatin1(english));
}

RichEditor *partEditor(QWidget *parent, const char *name)
{
    auto *editor = new RichEditor(parent);
    editor->setObjectName(QString::fromLatin1(name));
    // With both bars always on, the text area keeps its size as the text grows, and lines do not
    // rewrap because a bar appears.
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return editor;
}

} // namespace

TPrintTemplatesFrm::TPrintTemplatesFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PrintTemplatesFrm"));
    setWindowTitle(QStringLiteral("Print Templates"));
    setMinimumSize(800, 600);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("dxLayoutControl1"));
    auto *layout = new QVBoxLayout(central);
    // The ruler parts come before the menus, toolbars and ribbon, which take in its two Show Ruler
    // actions.
    m_ruler = std::make_unique<EditorWindowRuler>(central, [] { return MainWindowClassicStyle(); });
    RVRuler1 = m_ruler->Ruler;
    dxBarButtonShowRuler = m_ruler->dxBarButtonShowRuler;
    dxBarLargeButtonShowRuler = m_ruler->dxBarLargeButtonShowRuler;
    layout->addWidget(RVRuler1);
    nameLabel = new QLabel(QStringLiteral("Template Name:"), central);
    nameLabel->setObjectName(QStringLiteral("cxLabel1"));
    nameTextEdit = new QLineEdit(central);
    nameTextEdit->setObjectName(QStringLiteral("cxTextEdit1"));
    headerLabel = new QLabel(QStringLiteral("Report Header:"), central);
    headerLabel->setObjectName(QStringLiteral("cxLabel2"));
    headerRichEditor = partEditor(central, "cxRichViewEdit1");
    detailsLabel = new QLabel(QStringLiteral("Report Details:"), central);
    detailsLabel->setObjectName(QStringLiteral("cxLabel3"));
    detailsRichEditor = partEditor(central, "cxRichViewEdit2");
    footerLabel = new QLabel(QStringLiteral("Report Footer:"), central);
    footerLabel->setObjectName(QStringLiteral("cxLabel4"));
    footerRichEditor = partEditor(central, "cxRichViewEdit3");
    workRichEditor = partEditor(central, "RichViewEdit4");
    // The work editor stays hidden and outside parts(). It joins the three parts for the preview
    // and the recovery copy, and changes in it do not mark the template as modified.
    workRichEditor->hide();
    for (QWidget *w : std::initializer_list<QWidget *>{nameLabel, nameTextEdit, headerLabel, headerRichEditor,
                                                       detailsLabel, detailsRichEditor, footerLabel, footerRichEditor})
        layout->addWidget(w);
    // The other widgets have no stretch factor, so spare height goes to the details part.
    layout->setStretchFactor(detailsRichEditor, 2);
    setCentralWidget(central);

    fontNameBox = new QFontComboBox(this);
    fontNameBox->setObjectName(QStringLiteral("cxBarEditItemFont"));
    fontSizeBox = new QComboBox(this);
    fontSizeBox->setObjectName(QStringLiteral("dxBarComboSize"));
    fontSizeBox->setEditable(true);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        fontSizeBox->addItem(QString::number(size));

    // The signal also comes when code changes the box. FontControlsUpdating, which the editing
    // module gets through bindEditingActions, keeps such a change from being applied to the text
    // again.
    connect(fontNameBox, &QComboBox::currentTextChanged, this, [this](const QString &name) {
        if (FontControlsUpdating || name.isEmpty() || !RichTextActionsDM || !CurrentPartEditor)
            return;
        RichTextActionsDM->ApplyFontName(CurrentPartEditor);
        if (isVisible())
            CurrentPartEditor->setFocus();
    });
    connect(fontSizeBox, &QComboBox::currentTextChanged, this, [this](const QString &size) {
        if (FontControlsUpdating || size.isEmpty() || !RichTextActionsDM || !CurrentPartEditor)
            return;
        RichTextActionsDM->ApplyFontSize(CurrentPartEditor);
        // The size box is editable and signals at each keystroke: typing 12 reports 1 and then 12.
        // Moving the focus to the text while the box has it would cut the typing off after the 1.
        if (isVisible() && !fontSizeBox->hasFocus())
            CurrentPartEditor->setFocus();
    });

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("dxStatusBar1"));
    statusLabel = new QLabel(status);
    statusLabel->setObjectName(QStringLiteral("dxStatusBar1Panel1"));
    status->addWidget(statusLabel);
    setStatusBar(status);

    // The header is the current part until a part gets the focus, so the commands have a target
    // from the start.
    CurrentPartEditor = headerRichEditor;
    RVRuler1->SetEditor(headerRichEditor);
    // The order matters: the menus and toolbars use the commands, and the ribbon uses the commands
    // and the standard toolbar.
    createCommands();
    createMenusAndBars();
    buildRibbon();

    workRichEditor->setRichDocument(RichDocument(TemplateStyleSheet()));
    // Each part gets its empty document before its changed signal is connected, so this set-up
    // does not count as an edit.
    for (RichEditor *editor : parts()) {
        editor->setRichDocument(RichDocument(TemplateStyleSheet()));
        editor->installEventFilter(this);
        connect(editor, &RichEditor::changed, this, [this] { partChanged(); });
    }
    nameTextEdit->installEventFilter(this);
    connect(nameTextEdit, &QLineEdit::textChanged, this, [this] { partChanged(); });

    m_ruler->SetShown(LoadTemplateEditorBars(this, SettingsInRegistry()));
    // The callbacks go through the global pointer and not through this, so they find null once the
    // window is gone. The destructor unregisters under the same name.
    RegisterFormColor(
        QStringLiteral("TPrintTemplatesFrm"), [] { return PrintTemplatesFrm; },
        [] {
            if (PrintTemplatesFrm)
                PrintTemplatesFrm->ApplyFormColor();
        });
    m_ribbon->ApplyPictures(this);
    ApplyFormColor();
    ApplyLanguage();
    bindEditingActions();
    // Set last, so that a colour callback cannot reach this window half built.
    PrintTemplatesFrm = this;
}

TPrintTemplatesFrm::~TPrintTemplatesFrm()
{
    // The parts are child widgets and still exist here, since the base class deletes them after
    // this body. Unbinding now also drops the module's hold on FontControlsUpdating, a member of
    // this window.
    if (RichTextActionsDM)
        for (RichEditor *editor : parts())
            RichTextActionsDM->UnbindEditor(editor);
    if (PrintTemplatesFrm == this) {
        PrintTemplatesFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TPrintTemplatesFrm"));
    }
}

void TPrintTemplatesFrm::createCommands()
{
    auto command = [this](const char *name, const QString &caption, std::function<void()> run) {
        auto *action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        // The tool tip is the caption without its dots: "Print Preview..." gives "Print Preview".
        // ApplyLanguage changes captions but not tool tips, and pickField relies on that for its
        // English title.
        action->setToolTip(QString(caption).remove(QStringLiteral("...")));
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    saveButton = command("dxBarButtonSave", QStringLiteral("Save"), [this] { Save(); });
    saveButton->setShortcut(QKeySequence::Save);
    printPreviewButton
        = command("dxBarButtonPrintPreview", QStringLiteral("Print Preview..."), [this] { PrintPreview(); });
    closeButton = command("dxBarButtonClose", QStringLiteral("Close"), [this] { close(); });
    reportTitleButton
        = command("dxBarButtonReportTitle", QStringLiteral("Report Title"), [this] { InsertReportTitle(); });
    fieldNameButton = command("dxBarButtonFieldName", QStringLiteral("Field Name"), [this] { InsertFieldName(); });
    fieldValueButton = command("dxBarButtonFieldValue", QStringLiteral("Field Value"), [this] { InsertFieldValue(); });
    // Their shortcuts work whichever of the bars and the ribbon is shown.
    addActions({saveButton, printPreviewButton, closeButton, reportTitleButton, fieldNameButton, fieldValueButton});
}

void TPrintTemplatesFrm::createMenusAndBars()
{
    auto *bar = menuBar();
    bar->setObjectName(QStringLiteral("dxBarManagerRTFBar1"));
    fileMenu = bar->addMenu(QStringLiteral("File"));
    fileMenu->setObjectName(QStringLiteral("dxBarSubItemFile"));
    // The menus and toolbars share the same QAction objects, so one setEnabled or setText call
    // reaches each place where a command appears.
    fileMenu->addActions({saveButton, printPreviewButton});
    fileMenu->addSeparator();
    fileMenu->addAction(closeButton);
    editMenu = bar->addMenu(QStringLiteral("Edit"));
    editMenu->setObjectName(QStringLiteral("dxBarSubItemEdit"));
    addModuleActions(editMenu, EditMenuActions);
    insertMenu = bar->addMenu(QStringLiteral("Insert"));
    insertMenu->setObjectName(QStringLiteral("dxBarSubItemInsert"));
    insertMenu->addActions({reportTitleButton, fieldNameButton, fieldValueButton});
    insertMenu->addSeparator();
    addModuleActions(insertMenu, InsertMenuActions);
    formatMenu = bar->addMenu(QStringLiteral("Format"));
    formatMenu->setObjectName(QStringLiteral("dxBarSubItemFormat"));
    addModuleActions(formatMenu, FormatMenuActions);
    tableMenu = bar->addMenu(QStringLiteral("Table"));
    tableMenu->setObjectName(QStringLiteral("dxBarSubItemTable"));
    addModuleActions(tableMenu, TableMenuActions);
    toolsMenu = bar->addMenu(QStringLiteral("Tools"));
    toolsMenu->setObjectName(QStringLiteral("dxBarSubItemTools"));
    addModuleActions(toolsMenu, ToolsMenuActions);
    toolsMenu->addSeparator();
    toolsMenu->addAction(dxBarButtonShowRuler);

    standardToolBar = addToolBar(QStringLiteral("Standard"));
    standardToolBar->setObjectName(QStringLiteral("dxBarManagerRTFBar2"));
    standardToolBar->addActions({saveButton, printPreviewButton});
    standardToolBar->addSeparator();
    standardToolBar->addActions({reportTitleButton, fieldNameButton, fieldValueButton});
    standardToolBar->addSeparator();
    addModuleActions(standardToolBar, StandardBarActions);
    standardToolBar->addAction(dxBarButtonShowRuler);
    formatToolBar = addToolBar(QStringLiteral("Format"));
    formatToolBar->setObjectName(QStringLiteral("dxBarManagerRTFBar3"));
    formatToolBar->addWidget(fontNameBox);
    formatToolBar->addWidget(fontSizeBox);
    addModuleActions(formatToolBar, FormatBarActions);
}

void TPrintTemplatesFrm::buildRibbon()
{
    m_ribbon = std::make_unique<EditorWindowRibbon>(this, standardToolBar);
    // m_ribbon keeps owning these parts; the two members are shortcuts for ApplyFormColor and
    // ApplyLanguage.
    ribbonHostToolBar = m_ribbon->Host;
    dxRibbon1 = m_ribbon->Tabs;
    EditorWindowRibbon &ribbon = *m_ribbon;
    ribbon.ApplicationMenu->addActions({saveButton, printPreviewButton});
    ribbon.ApplicationMenu->addSeparator();
    ribbon.ApplicationMenu->addAction(closeButton);
    ribbon.QuickAccess->addActions({saveButton, printPreviewButton});

    // ApplyLanguage translates the tabs by index in the order General, Insert, Table, Tools. A tab
    // that is added or moved here needs the same change in its arrays there.
    QWidget *general = ribbon.AddTab(QStringLiteral("General"), "dxRibbon1Tab1");
    ribbon.AddGroup(general, QStringLiteral("File"), {saveButton, printPreviewButton, closeButton});
    ribbon.AddGroup(general, QStringLiteral("Edit"),
                    EditingActions({"rvActionPaste1", "rvActionCut1", "rvActionCopy1", "rvActionPasteSpecial1",
                                    "rvActionSelectAll1", "rvActionFormatPainter1", "rvActionUndo1", "rvActionRedo1",
                                    "rvActionClearTextFormat1"}));
    ribbon
        .AddGroup(
            general, QStringLiteral("Font"),
            EditingActions({"rvActionFontBold1", "rvActionFontItalic1", "rvActionFontUnderline1",
                            "rvActionFontStrikeout1", "rvActionFontColor1", "rvActionHighlight1", "rvActionCharCase1"}))
        .launcher(EditingAction("rvActionFonts1"));
    ribbon
        .AddGroup(general, QStringLiteral("Paragraph"),
                  EditingActions({"rvActionAlignLeft1", "rvActionAlignCenter1", "rvActionAlignRight1",
                                  "rvActionAlignJustify1", "rvActionParaBullets1", "rvActionParaNumbering1",
                                  "rvActionIndentDec1", "rvActionIndentInc1", "rvActionVAlign1", "rvActionBackground1",
                                  "rvActionShowSpecialCharacters1"}))
        .launcher(EditingAction("rvActionParagraph1"));
    ribbon.FinishTab(general);

    QWidget *insert = ribbon.AddTab(QStringLiteral("Insert"), "dxRibbon1Tab2");
    RibbonGroup &fields = ribbon.AddGroup(insert, QStringLiteral("Fields"), {});
    for (QAction *field : {reportTitleButton, fieldNameButton, fieldValueButton})
        fields.large(field);
    ribbon.AddGroup(insert, QStringLiteral("Insert"),
                    EditingActions({"rvActionInsertPicture1", "rvActionInsertHyperlink1", "rvActionHorizontalLine1",
                                    "rvActionSymbol1", "rvActionInsertDateTime1", "rvActionInsertFile1"}));
    ribbon.AddPageBreakGroup(insert);
    ribbon.FinishTab(insert);

    QWidget *table = ribbon.AddTab(QStringLiteral("Table"), "dxRibbon1Tab3");
    ribbon.AddGroup(table, QStringLiteral("Table"),
                    EditingActions({"rvActionInsertTable1", "rvActionTableProperties1", "rvActionTableGrid1",
                                    "rvActionTableInsertRowsBelow1", "rvActionTableInsertColRight1",
                                    "rvActionTableDeleteRows1", "rvActionTableDeleteCols1"}));
    ribbon.AddGroup(
        table, QStringLiteral("Cells"),
        EditingActions({"rvActionTableMergeCells1", "rvActionSplitVertically1", "rvActionSplitHorizontally1"}));
    ribbon.FinishTab(table);

    ribbon.AddToolsTab(dxBarLargeButtonShowRuler);
    dxRibbon1->setCurrentIndex(0);
}

void TPrintTemplatesFrm::bindEditingActions()
{
    TRichTextActionsDM *dm = RichTextActionsDM;
    if (!dm)
        return;
    TEditorWindowControls controls;
    controls.FontNameBox = fontNameBox;
    controls.FontSizeBox = fontSizeBox;
    // The colours are passed as functions, so the module's current value is read at each call and
    // not the value at binding time.
    controls.TextColor = [dm] { return dm->FontColor; };
    controls.HighlightColor = [dm] { return dm->HighlightColor; };
    controls.FontControlsUpdating = &FontControlsUpdating;
    controls.SpellOnFocusOnly = true;
    controls.RulerTab = [this] { return RVRuler1->Tag; };
    for (RichEditor *editor : parts())
        dm->BindEditor(editor, controls);
    // Added to the window itself, so the shortcuts of the editing actions do not depend on a
    // visible bar.
    addActions(dm->RVEActionList);
}

QList<RichEditor *> TPrintTemplatesFrm::parts() const
{
    // The order counts: the preview and the recovery copy join the parts in this sequence.
    return {headerRichEditor, detailsRichEditor, footerRichEditor};
}

TemplateFieldContext TPrintTemplatesFrm::FieldContext() const
{
    // Loading, checking and saving build their context here, so captions put in by
    // LocalizeTemplateFields are matched against the same list by NeutralizeTemplateFields.
    return {TemplateOwnerID, ReportTitleCaption, FieldCaptions};
}

void TPrintTemplatesFrm::setModified(bool modified)
{
    // The flag, the Save button and the status text change together here. Setting Modified alone
    // would leave the other two out of step.
    Modified = modified;
    saveButton->setEnabled(modified);
    const TRichTextActionsDM *dm = RichTextActionsDM;
    statusLabel->setText(modified ? (dm ? dm->ModifiedStatusText : QStringLiteral("Modified"))
                                  : (dm ? dm->ReadyStatusText : QStringLiteral("Ready")));
}

void TPrintTemplatesFrm::partChanged()
{
    // Documents and names set by code while loading raise the same signals as typing and must not
    // mark the template as modified.
    if (m_loading)
        return;
    // The first edit while the tag is 2 removes the search marks and sets the tag to 0, so later
    // edits skip this step.
    if (CurrentPartEditor && CurrentPartEditor->tag() == 2) {
        CurrentPartEditor->clearSearchMarks();
        CurrentPartEditor->setTag(0);
    }
    setModified(true);
}

void TPrintTemplatesFrm::ClearTemplateEditor()
{
    m_loading = true;
    for (RichEditor *editor : parts()) {
        editor->setRichDocument(RichDocument(TemplateStyleSheet()));
        editor->deleteUnusedStyles();
        ApplyEditorDefaults(*editor, true);
    }
    nameTextEdit->clear();
    // The flag drops only after the last programmatic change, and the state is then set to
    // unmodified explicitly.
    m_loading = false;
    setModified(false);
}

void TPrintTemplatesFrm::LoadTemplateFieldList()
{
    // The report's captions belong to owner 0. For other owners the title and field captions stay
    // as they were set.
    if (TemplateOwnerID != 0)
        return;
    const QStringList captions = ReportCaptionList();
    // The title comes first in the list: Title, A, B gives the title "Title" and the fields A and
    // B. The list must therefore hold at least the title.
    ReportTitleCaption = captions.first();
    FieldCaptions = captions.mid(1);
}

void TPrintTemplatesFrm::LoadPrintTemplate()
{
    // ID 0 stands for a template that has no row yet, so there is nothing to load.
    if (TemplateID == 0)
        return;
    std::optional<jet::TemplateRow> row;
    try {
        row = PrintTemplatesStore().find(TemplateID);
    } catch (const jet::StoreError &error) {
        ShowPrintTemplatesError(error.message());
        return;
    }
    // A row that is no longer there is passed over without a message, and the parts keep their
    // contents.
    if (!row)
        return;
    m_loading = true;
    nameTextEdit->setText(row->TemplateName);
    const TemplateFieldContext context = FieldContext();
    const std::pair<RichEditor *, const QByteArray *> columns[]
        = {{headerRichEditor, &row->Header}, {detailsRichEditor, &row->Details}, {footerRichEditor, &row->Footer}};
    for (const auto &[editor, bytes] : columns) {
        // Each part starts as an empty document with the template styles. An empty column keeps
        // it, and a column that cannot be read shows its error and keeps it too, while the
        // remaining parts still load.
        RichDocument document(TemplateStyleSheet());
        try {
            if (!bytes->isEmpty())
                document = richtext::NativeStream::load(*bytes);
        } catch (const richtext::FormatError &error) {
            ShowPrintTemplatesError(error.message());
        }
        // This needs the captions, so LoadTemplateFieldList has to run before the template is
        // loaded.
        LocalizeTemplateFields(context, document);
        editor->setRichDocument(document);
    }
    m_loading = false;
    setModified(false);
}

bool TPrintTemplatesFrm::ValidatePrintTemplate()
{
    const RichDocument header = headerRichEditor->richDocument();
    const RichDocument details = detailsRichEditor->richDocument();
    const RichDocument footer = footerRichEditor->richDocument();
    // The leading :: selects the free function of the same name, which only finds the fault; this
    // method shows it. The documents are held in locals because their addresses are passed.
    const auto fault = ::ValidatePrintTemplate(FieldContext(), {nameTextEdit->text(), &header, &details, &footer});
    if (!fault)
        return true;
    // A warning blocks the save or preview just as an error does; only the icon differs.
    vcl::MessageBox::show(fault->message(), fault->isWarning() ? vcl::MsgIcon::Warning : vcl::MsgIcon::Error);
    if (fault->kind == TemplateFault::EmptyName)
        nameTextEdit->setFocus();
    return false;
}

RichDocument TPrintTemplatesFrm::NeutralPart(RichEditor *editor) const
{
    RichDocument document = editor->richDocument();
    // Only the returned document gets the neutral fields. It is not put back into the editor,
    // where the user goes on seeing the captions.
    NeutralizeTemplateFields(FieldContext(), document);
    return document;
}

bool TPrintTemplatesFrm::Save()
{
    // False means that nothing was saved, either for a fault in the template or a failed write.
    // closeEvent uses it to keep the window open.
    if (!ValidatePrintTemplate())
        return false;
    try {
        writeTemplate();
    } catch (const vcl::Exception &error) {
        ShowPrintTemplatesError(error.message());
        return false;
    }
    return true;
}

void TPrintTemplatesFrm::writeTemplate()
{
    // Neither checks the template nor catches errors: Save and keepTemplateAtEnd do both around
    // this call, each with its own way of reporting.
    jet::TemplateRow row;
    row.OwnerID = TemplateOwnerID;
    row.TemplateName = nameTextEdit->text();
    row.Header = richtext::NativeStream::save(NeutralPart(headerRichEditor));
    row.Details = richtext::NativeStream::save(NeutralPart(detailsRichEditor));
    row.Footer = richtext::NativeStream::save(NeutralPart(footerRichEditor));
    jet::TemplateStore &store = PrintTemplatesStore();
    row.ID = TemplateID;
    // A row deleted meanwhile is written anew under a new ID.
    if (TemplateID < 1 || !store.update(row))
        row.ID = store.insert(row);
    // Taking over the new ID makes the next save update the same row. A new template with ID 0
    // that is inserted as 7 is updated as 7 from then on, instead of being inserted again.
    if (row.ID != TemplateID)
        TemplateID = int(row.ID);
    TemplateSaved = true;
    // Reached only when the write did not throw, so a failed save leaves the template modified.
    setModified(false);
}

void TPrintTemplatesFrm::keepTemplateAtEnd()
{
    // What Yes would do: a valid template is written to the templates file.
    const RichDocument header = headerRichEditor->richDocument();
    const RichDocument details = detailsRichEditor->richDocument();
    const RichDocument footer = footerRichEditor->richDocument();
    // Holds why the normal save was not possible, from the check or from the write. A successful
    // write returns early, so the recovery code below runs only after one of these failures.
    QString reason;
    // The free function is called directly, because the method of the same name would open a
    // message box and wait for an answer.
    if (const auto fault
        = ::ValidatePrintTemplate(FieldContext(), {nameTextEdit->text(), &header, &details, &footer})) {
        reason = fault->message();
    } else {
        try {
            writeTemplate();
            return;
        } catch (const vcl::Exception &error) {
            reason = error.message();
        }
    }
    // Not valid yet, or the file failed: the parts one after another go to
    // the recovery folder.
    ::fprintf(stderr, "Quillora: the modified print template could not be saved at the end: %s\n", qPrintable(reason));
    // Starts from an empty document, so the copy holds nothing from an earlier use of the work
    // editor.
    workRichEditor->setRichDocument(RichDocument(TemplateStyleSheet()));
    for (RichEditor *editor : parts())
        workRichEditor->insertDocument(editor->richDocument());
    QString error;
    const QString kept
        = KeepDocumentCopy(QStringLiteral("print-template"), workRichEditor->richDocument(), false, error);
    // An empty path reports failure, with the cause in error. Both outcomes go to stderr, as no
    // one is there to answer a dialog.
    if (kept.isEmpty())
        ::fprintf(stderr, "Quillora: the modified print template was not kept: %s\n", qPrintable(error));
    else
        ::fprintf(stderr, "Quillora: the modified print template was kept in %s\n", qPrintable(kept));
}

void TPrintTemplatesFrm::PrintPreview()
{
    // The check comes first, so faults are shown for every owner, but a preview follows only for
    // owner 0.
    if (!ValidatePrintTemplate() || TemplateOwnerID != 0)
        return;
    if (TemplateReportPreview) {
        TemplateReportPreview(*this);
        return;
    }
    // The parts one after another, as they stand.
    workRichEditor->setRichDocument(RichDocument(TemplateStyleSheet()));
    for (RichEditor *editor : parts())
        workRichEditor->insertDocument(editor->richDocument());
    richtext::RichPrint print;
    print.setDocument(workRichEditor->richDocument());
    // Emptied again, so the hidden editor does not hold the joined text while the preview is open.
    workRichEditor->setRichDocument(RichDocument(TemplateStyleSheet()));
    if (const TRichTextActionsDM *dm = RichTextActionsDM) {
        richtext::PageSetup setup;
        // QMarginsF takes left, top, right and bottom in that order. Without the editing module,
        // the page setup that RichPrint starts with stays in use.
        setup.marginsMm
            = QMarginsF(dm->PageMargins.Left, dm->PageMargins.Top, dm->PageMargins.Right, dm->PageMargins.Bottom);
        print.setPageSetup(setup);
    }
    QPrinter printer(QPrinter::ScreenResolution);
    QPrintPreviewDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("TemplatePreviewDialog"));
    dialog.setWindowTitle(RichTextActionsDM ? RichTextActionsDM->PrintPreviewText : QStringLiteral("Print Preview"));
    // The dialog asks for painting again whenever its page settings change. Capturing print by
    // reference works because exec() returns before print goes out of scope, and the dialog,
    // declared later, is destroyed first.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
            [&print](QPrinter *target) { print.print(target); });
    const vcl::PlainMessageShowing showing;
    dialog.exec();
}

void TPrintTemplatesFrm::insertPlaceholder(const QString &text, const QString &tag)
{
    RichEditor *editor = CurrentPartEditor;
    if (!editor)
        return;
    const int style = TemplateFieldTextStyle(tag);
    // The group makes the insertion and the style changes a single undo step.
    editor->beginUndoGroup();
    // Read before the insertion, which moves the cursor behind text of another style. Zero and
    // above is applied again at the end; with a negative value, typing goes on in the
    // placeholder's style.
    const int remembered = editor->currentTextStyle();
    editor->insertTextWithTag(text, style, tag);
    // Typing after the placeholder goes on in its style, untagged.
    editor->setCurrentCharFormat(editor->textDocument()->charFormat(style, QString()));
    if (remembered >= 0)
        editor->applyTextStyle(remembered);
    editor->endUndoGroup();
}

void TPrintTemplatesFrm::InsertReportTitle()
{
    insertPlaceholder(ReportTitleCaption, QString::fromLatin1(ReportTitleTag));
}

void TPrintTemplatesFrm::InsertFieldName()
{
    pickField(QString::fromLatin1(FieldNameTag), fieldNameButton);
}

void TPrintTemplatesFrm::InsertFieldValue()
{
    pickField(QString::fromLatin1(FieldValueTag), fieldValueButton);
}

void TPrintTemplatesFrm::pickField(const QString &tag, QAction *command)
{
    if (!PrintTemplatesFieldsFrm)
        PrintTemplatesFieldsFrm = new TPrintTemplatesFieldsFrm(this);
    TPrintTemplatesFieldsFrm *picker = PrintTemplatesFieldsFrm;
    // Centres the picker over this window. With the window at x 100 and 800 wide, a picker 300
    // wide goes to 100 + (800 - 300) / 2 = 350.
    picker->move(x() + (width() - picker->width()) / 2, y() + (height() - picker->height()) / 2);
    picker->SetFields(FieldCaptions);
    // The hint stays English in every language.
    picker->setWindowTitle(command->toolTip());
    // The part is remembered across the dialog and made current again afterwards, because
    // insertPlaceholder writes into CurrentPartEditor and the focus may have moved meanwhile.
    RichEditor *target = CurrentPartEditor;
    bool chosen = false;
    {
        const vcl::PlainMessageShowing showing;
        chosen = picker->exec() == QDialog::Accepted;
    }
    // Taken before the picker and its list are deleted. The list has a selected row even after
    // Cancel, so chosen decides whether it counts.
    const QString field = picker->SelectedField();
    delete picker;
    PrintTemplatesFieldsFrm = nullptr;
    if (chosen && !field.isEmpty() && target) {
        CurrentPartEditor = target;
        target->setFocus();
        insertPlaceholder(field, tag);
    }
}

void TPrintTemplatesFrm::updateFieldValueButtons()
{
    // Asks for the real focus instead of taking it as lost. Opening a menu sends FocusOut, yet the
    // details part remains the focus widget, so Field Value can still be chosen from that menu.
    fieldValueButton->setEnabled(detailsRichEditor->hasFocus());
}

void TPrintTemplatesFrm::partFocused(RichEditor *editor)
{
    // Everything that depends on the current part is switched here in one go: the ruler, the Field
    // Value command, the module's target and the font boxes. A new tool that follows the focus
    // belongs here too.
    CurrentPartEditor = editor;
    RVRuler1->SetEditor(editor);
    fieldValueButton->setEnabled(editor == detailsRichEditor);
    if (RichTextActionsDM) {
        RichTextActionsDM->SetTargetEditor(editor);
        RichTextActionsDM->UpdateFontControls(editor, fontNameBox, fontSizeBox);
    }
}

bool TPrintTemplatesFrm::moveToNextPart(QObject *from)
{
    // Ctrl+Tab leads from the header to the details, then the footer, then the name box.
    if (from == headerRichEditor)
        detailsRichEditor->setFocus(Qt::TabFocusReason);
    else if (from == detailsRichEditor)
        footerRichEditor->setFocus(Qt::TabFocusReason);
    else if (from == footerRichEditor)
        nameTextEdit->setFocus(Qt::TabFocusReason);
    return true;
}

bool TPrintTemplatesFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Null when the event belongs to the name box, which shares this filter, so the part-specific
    // branches test it first.
    auto *editor = qobject_cast<RichEditor *>(watched);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride: {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress instead of running
            // a shortcut. The move waits for that KeyPress; moving on both events would go from
            // the header past the details to the footer.
            if (event->type() == QEvent::KeyPress)
                moveToNextPart(watched);
            event->accept();
            return true;
        }
        if (key->key() == Qt::Key_F1 && event->type() == QEvent::KeyPress) {
            ShowHelp(26);
            return true;
        }
        // Other key presses in a part are offered to the shared routing. Its result is returned as
        // the filter's: true stops the key, false lets the editor handle it.
        if (editor && event->type() == QEvent::KeyPress)
            return RouteEditorKey(editor, static_cast<QKeyEvent *>(event), m_inEnter);
        break;
    }
    case QEvent::FocusIn:
        if (editor) {
            // The part becomes the module's target before live spelling starts on it. The event
            // then goes on to the editor, which needs it for its own focus handling.
            partFocused(editor);
            if (spellingAsYouType())
                RichTextActionsDM->StartLiveSpelling(editor);
        }
        break;
    case QEvent::FocusOut:
        if (editor == detailsRichEditor)
            updateFieldValueButtons();
        // A popup menu takes the focus only for a moment, so live spelling stays as it is until
        // the focus leaves for another reason.
        if (editor && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason && spellingAsYouType())
            RichTextActionsDM->ClearLiveSpelling(editor);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TPrintTemplatesFrm::spellingAsYouType() const
{
    // The order of the tests guards each pointer before it is used. A true result also tells
    // eventFilter that RichTextActionsDM exists, which it then uses without a test of its own.
    return RichTextActionsDM && RichTextActionsDM->SpellChecker && RichTextActionsDM->SpellChecker->CheckAsYouType;
}

void TPrintTemplatesFrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Showing a hidden window again brings another show event. Loading a second time would replace
    // edits that are not saved yet.
    if (m_shown)
        return;
    m_shown = true;
    // The captions come first, because LoadPrintTemplate needs them to localize the fields.
    LoadTemplateFieldList();
    LoadPrintTemplate();
    nameTextEdit->setFocus();
    // The focus starts in the name box, and Field Value is enabled only by focusing the details
    // part.
    fieldValueButton->setEnabled(false);
    ApplySavedShortcuts(this, SettingsInRegistry());
}

void TPrintTemplatesFrm::closeEvent(QCloseEvent *event)
{
    // The end of the program (a termination signal, the session's end)
    // closes every window, and a question here would wait for ever.
    const vcl::TApplication *app = vcl::Application();
    if (Modified && app && app->terminated()) {
        keepTemplateAtEnd();
    } else if (Modified) {
        const vcl::MsgResult answer
            = vcl::MessageBox::show(GetMessageString(QStringLiteral("Print message2"),
                                                     QStringLiteral("The document was modified. Save changes?")),
                                    vcl::MsgIcon::Question, vcl::MsgButtons::YesNoCancel);
        // Yes lets the window close only if the save succeeded and nothing is modified any more;
        // otherwise the window stays open with the edits. No falls through and discards them.
        if (answer == vcl::MsgResult::Cancel || (answer == vcl::MsgResult::Yes && (!Save() || Modified))) {
            event->ignore();
            return;
        }
    }
    // The bar state is stored only when the window really closes. The constructor reads the
    // ruler's state back.
    SaveTemplateEditorBars(this, SettingsInRegistry(), m_ruler->Shown());
    // Cleared after the last possible save, which still needs the captions to neutralize the
    // fields.
    FieldCaptions.clear();
    event->accept();
}

void TPrintTemplatesFrm::ApplyFormColor()
{
    // The caption is read before the colours are applied and set again afterwards, so the title
    // stays the same whatever that call does to it.
    const QString caption = windowTitle();
    const bool classic = MainWindowClassicStyle();
    // The menu and toolbars on one side and the ribbon on the other are shown in turn, never
    // together.
    menuBar()->setVisible(classic);
    standardToolBar->setVisible(classic);
    formatToolBar->setVisible(classic);
    ribbonHostToolBar->setVisible(!classic);
    ApplyWindowColor(this);
    setWindowTitle(caption);
}

void TPrintTemplatesFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay in place.
    if (!LanguageFile())
        return;
    setWindowTitle(language("Print", "Print Templates"));
    nameLabel->setText(AddColon(language("Print", "Template Name")));
    headerLabel->setText(AddColon(language("Print", "Report Header")));
    detailsLabel->setText(AddColon(language("Print", "Report Details")));
    footerLabel->setText(AddColon(language("Print", "Report Footer")));
    reportTitleButton->setText(language("Print", "Report Title"));
    fieldNameButton->setText(language("Print", "Field Name"));
    fieldValueButton->setText(language("Print", "Field Value"));
    fileMenu->setTitle(language("Toolbars", "File"));
    editMenu->setTitle(language("Toolbars", "Edit"));
    toolsMenu->setTitle(language("Toolbars", "Tools"));
    insertMenu->setTitle(language("Text Editor Toolbars", "Insert"));
    formatMenu->setTitle(language("Text Editor Toolbars", "Format"));
    tableMenu->setTitle(language("Text Editor Toolbars", "Table"));
    saveButton->setText(language("Text Editor Toolbars", "Save"));
    printPreviewButton->setText(AddEllipsis(language("Text Editor Toolbars", "Print Preview")));
    closeButton->setText(language("Buttons", "Close"));
    dxBarButtonShowRuler->setText(language("Text Editor Toolbars", "Show Ruler"));
    dxBarLargeButtonShowRuler->setText(dxBarButtonShowRuler->text());
    // Takes the title just translated, so this must come after the File menu is set.
    m_ribbon->ApplicationButton->setText(fileMenu->title());
    // The two arrays run in parallel with the tab index: tab 1 takes section "Text Editor
    // Toolbars" and name "Insert". The loop stops at the smaller of the tab count and 4, the
    // length of the arrays.
    const char *const tabSections[] = {"Toolbars", "Text Editor Toolbars", "Text Editor Toolbars", "Toolbars"};
    const char *const tabNames[] = {"General", "Insert", "Table", "Tools"};
    for (int i = 0; i < dxRibbon1->count() && i < 4; ++i)
        dxRibbon1->setTabText(i, language(tabSections[i], tabNames[i]));
    TranslateRibbonGroups(*m_ribbon);
    TranslateRulerHints(RVRuler1->Hints);
    // Comes last, because a later setTitle would replace the text that carries the accelerator
    // mark.
    AssignMenuAccelerators(menuBar()->actions());
}
