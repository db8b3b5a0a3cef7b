/*
 * Puts the text editor's actions and a few status texts into the language of a loaded language
 * file. Two constant tables tie an action's name to the section and key of its text, and
 * TranslateEditingActions walks them, looks each action up in the module and sets its texts. The
 * English text doubles as the key, so a missing translation falls back to it. The texts that the
 * module keeps itself are handled apart: they fall back to their present value, which is why
 * ResetKeptTexts exists to put the English ones back first.
 */
#include "editor/ActionTranslation.h"

#include "editor/RichTextActions.h"
#include "shell/Localization_functions.h"

#include <QAction>

namespace {

// Section names as the language file spells them. They are lookup keys and not shown to the user,
// so a changed spelling here makes the rows that use it fall back to English.
const char *const Editor = "Text Editor Toolbars";
const char *const Toolbars = "Toolbars";
// Gives the last field of a row a readable name; a row that leaves it out gets the default false
// from TActionTranslation.
constexpr bool Ellipsis = true;

} // namespace

// The key is also the English text shown when the file lacks it, so rewording one changes both the
// lookup and the fallback. A new action needs only a row here, provided that the module knows it
// under the name in the first field.
const QList<TActionTranslation> &TranslatedActions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The rows hold bare pointers, which is sound because they point to string literals.
    static const QList<TActionTranslation> table = {
        {"rvActionPPSave1", Editor, "Save"},
        {"rvActionPPSaveAs1", Editor, "Save As", Ellipsis},
        {"ActionPageSetup1", Editor, "Page Setup", Ellipsis},
        {"ActionPrintPreview1", Editor, "Print Preview", Ellipsis},
        {"rvActionPrint1", Toolbars, "Print", Ellipsis},
        {"rvActionCut1", Editor, "Cut"},
        {"rvActionCopy1", Editor, "Copy"},
        {"rvActionPaste1", Editor, "Paste"},
        {"rvActionPasteSpecial1", Editor, "Paste Special", Ellipsis},
        {"rvActionSelectAll1", Editor, "Select All"},
        {"rvActionUndo1", Editor, "Undo"},
        {"rvActionRedo1", Editor, "Redo"},
        {"rvActionFormatPainter1", Editor, "Format Painter"},
        {"rvActionClearTextFormat1", Editor, "Clear Format"},
        {"rvActionInsertFile1", Editor, "Text from File", Ellipsis},
        {"rvActionInsertHyperlink1", Editor, "Hyperlink", Ellipsis},
        {"rvActionInsertPicture1", Editor, "Picture", Ellipsis},
        {"rvActionSymbol1", Editor, "Symbol", Ellipsis},
        {"rvActionHorizontalLine1", Editor, "Horizontal Line", Ellipsis},
        {"rvActionCheckBox1", Editor, "Checkbox"},
        {"rvActionInsertDateTime1", Editor, "Date and Time"},
        {"rvActionInsertDate1", Editor, "Date"},
        {"rvActionInsertTime1", Editor, "Time"},
        {"rvActionInsertPageBreak1", Editor, "Insert Page Break"},
        {"rvActionRemovePageBreak1", Editor, "Remove Page Break"},
        {"rvActionParagraph1", Editor, "Paragraph", Ellipsis},
        {"rvActionVAlign1", Editor, "Text Wrapping", Ellipsis},
        {"rvActionFonts1", Editor, "Font", Ellipsis},
        {"rvActionFontGrowOnePoint1", Editor, "Grow Font"},
        {"rvActionFontShrinkOnePoint1", Editor, "Shrink Font"},
        {"rvActionCharCase1", Editor, "Character Case"},
        {"rvActionSuperscript1", Editor, "Superscript"},
        {"rvActionSubscript1", Editor, "Subscript"},
        {"rvActionParaBullets1", Editor, "Bullets"},
        {"rvActionParaNumbering1", Editor, "Numbering"},
        {"rvActionIndentDec1", Editor, "Decrease Indent"},
        {"rvActionIndentInc1", Editor, "Increase Indent"},
        {"rvActionLineSpacing100Main", Editor, "Line Spacing"},
        {"rvActionBackground1", Editor, "Background", Ellipsis},
        {"rvActionShowSpecialCharacters1", Editor, "Non-printing Characters"},
        {"rvActionFontBold1", Editor, "Bold"},
        {"rvActionFontItalic1", Editor, "Italic"},
        {"rvActionFontUnderline1", Editor, "Underline"},
        {"rvActionFontStrikeout1", Editor, "Strike out"},
        {"rvActionFontColor1", Editor, "Font Color"},
        {"rvActionHighlight1", Editor, "Highlight"},
        {"rvActionAlignLeft1", Editor, "Align Left"},
        {"rvActionAlignCenter1", Editor, "Align Center"},
        {"rvActionAlignRight1", Editor, "Align Right"},
        {"rvActionAlignJustify1", Editor, "Justify"},
        {"rvActionInsertTable1", Editor, "Insert Table", Ellipsis},
        {"rvActionTableInsertRowsBelow1", Editor, "Insert Row"},
        {"rvActionTableInsertColRight1", Editor, "Insert Column"},
        {"rvActionTableDeleteRows1", Editor, "Delete Rows"},
        {"rvActionTableDeleteCols1", Editor, "Delete Columns"},
        {"rvActionTableMergeCells1", Editor, "Merge Cells"},
        {"rvActionSplitVertically1", Editor, "Split Vertically"},
        {"rvActionSplitHorizontally1", Editor, "Split Horizontally"},
        {"rvActionTableCellVAlignTop1", Editor, "Align Top"},
        {"rvActionTableCellVAlignMiddle1", Editor, "Align Middle"},
        {"rvActionTableCellVAlignBottom1", Editor, "Align Bottom"},
        {"rvActionTableCellLeftBorder1", Editor, "Left Border"},
        {"rvActionTableCellTopBorder1", Editor, "Top Border"},
        {"rvActionTableCellRightBorder1", Editor, "Right Border"},
        {"rvActionTableCellBottomBorder1", Editor, "Bottom Border"},
        {"rvActionTableCellAllBorders1", Editor, "All Borders"},
        {"rvActionTableCellNoBorders1", Editor, "No Borders"},
        {"rvActionCellColor1", Editor, "Cell Color"},
        {"rvActionTableGrid1", Editor, "Show Grid Lines"},
        {"rvActionTableProperties1", Editor, "Table Properties", Ellipsis},
        {"rvActionSpellChecking1", "Spelling", "Spell Checking", Ellipsis},
        {"rvActionFind1", Toolbars, "Find", Ellipsis},
        {"rvActionFindNext1", Editor, "Find Next"},
        {"rvActionReplace1", Editor, "Replace", Ellipsis},
        {"rvActionPrintDescription1", Editor, "Print Description", Ellipsis},
    };
    return table;
}

// Kept apart from the other table because these rows set a caption and leave the tips alone. The
// ellipsis field is not read for them, so setting it here would have no effect.
const QList<TActionTranslation> &TranslatedRulerCaptions()
{
    static const QList<TActionTranslation> table = {
        {"ActionRulerLeft1", "Text Editor Ruler", "Left align"},
        {"ActionRulerCenter1", "Text Editor Ruler", "Center align"},
        {"ActionRulerRight1", "Text Editor Ruler", "Right align"},
        {"ActionRulerDecimal1", "Text Editor Ruler", "Decimal align"},
        {"ActionRulerWordBar1", "Text Editor Ruler", "Word Bar align"},
        {"ActionRulerDelete1", Toolbars, "Delete"},
    };
    return table;
}

// Call this before TranslateEditingActions when the language changes. Otherwise a key missing from
// the new file would leave the text of the previous language standing, since the present value is
// the fallback there.
void ResetKeptTexts(TRichTextActionsDM &module)
{
    module.UntitledText = QStringLiteral("Untitled");
    module.ReadyStatusText = QStringLiteral("Ready");
    module.ModifiedStatusText = QStringLiteral("Modified");
    module.PrintPreviewText = QStringLiteral("Print Preview");
    module.LinkHintText = QStringLiteral("CTRL + Click to follow link");
}

// Works on the module in place and can be repeated for another language: the action texts are
// computed afresh from the tables each time, while the kept texts build on what the module holds
// at the moment of the call.
void TranslateEditingActions(TRichTextActionsDM &module, const LanguageStrings &file)
{
    // Holds the file by reference, which is enough because the lambda does not outlive this call.
    // The names pass through QLatin1String, so sections, keys and action names in the tables must
    // stay within Latin-1.
    auto read = [&file](const char *section, const char *key, const QString &english) {
        return file.value(QLatin1String(section), QLatin1String(key), english);
    };
    // The value already held is passed as the fallback, so a missing key leaves the text as it
    // was.
    module.UntitledText = read("Common", "Untitled", module.UntitledText);
    module.ReadyStatusText = read("Common", "Ready", module.ReadyStatusText);
    module.ModifiedStatusText = read("Common", "Modified", module.ModifiedStatusText);
    // Shares its key with the row of ActionPrintPreview1, but is kept without the ellipsis that
    // the action's caption receives.
    module.PrintPreviewText = read(Editor, "Print Preview", module.PrintPreviewText);
    module.LinkHintText = read("Hyperlinks", "Text Editor Hint", module.LinkHintText);

    // The caption is the hint as read, with the ellipsis put back where the
    // English caption has one; an accelerator comes only from the translation.
    for (const TActionTranslation &row : TranslatedActions()) {
        QAction *action = module.Action(QLatin1String(row.action));
        // A row whose action the module does not have is skipped, and the rest of the table is
        // still applied.
        if (!action)
            continue;
        // For rvActionFind1 this reads key "Find" in section "Toolbars" and yields "Find" when
        // there is no such entry.
        const QString hint = read(row.section, row.key, QLatin1String(row.key));
        action->setStatusTip(hint);
        action->setToolTip(hint);
        // Only the caption gets the ellipsis. The row "Save As" leaves both tips as the plain text
        // and sends the caption through AddEllipsis, while the row "Save" uses one text for all
        // three.
        action->setText(row.ellipsis ? AddEllipsis(hint) : hint);
    }
    for (const TActionTranslation &row : TranslatedRulerCaptions())
        if (QAction *action = module.Action(QLatin1String(row.action)))
            action->setText(read(row.section, row.key, QLatin1String(row.key)));
}
