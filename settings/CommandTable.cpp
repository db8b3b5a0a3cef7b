/*
 * Holds the program's commands and their categories as two constant tables and turns them into one
 * flat list of tree nodes for a given kind of diary. The tables refer to each other by position: a
 * category names its parent by index and the number of commands that come before it, and a command
 * names its category by index. CommandTree walks the commands once and puts the categories in at
 * their places, leaving out what needs a server diary when there is none. FindCommand looks a
 * command up by name, and the two accessors hand out the tables whole.
 */
#include "settings/CommandTable.h"

#include <cstring>
#include <string>

namespace settings {

namespace {

// The third value is the index of the parent row here, -1 for a top-level category, and the fourth
// is how many rows of commandTable come before the category. Titles repeat (File, Insert and Tools
// stand here twice), so only the index tells rows apart. A parent must stand above its children
// and the counts must not fall from row to row. A row put in the middle moves the indexes after
// it, so the parents here and the categories in commandTable that point past it must be
// renumbered.
const CommandCategory categoryTable[] = {
    {"General", "Toolbars", -1, 0, false},
    {"File", "Toolbars", 0, 0, false},
    {"Dropbox", "Toolbars", 1, 8, false},
    {"View", "Toolbars", 0, 22, false},
    {"Navigation Panel", "Toolbars", 3, 25, false},
    {"Records", "Toolbars", 0, 34, false},
    {"Access", "Toolbars", 5, 44, true},
    {"Sort By", "Toolbars", 5, 54, false},
    {"Favorites", "Toolbars", 0, 61, false},
    {"Tools", "Toolbars", 0, 63, false},
    {"Help", "Toolbars", 0, 71, false},
    {"Text Editor", "Options", -1, 77, false},
    {"File", "Toolbars", 11, 77, false},
    {"Templates", "Templates", 12, 79, false},
    {"Edit", "Toolbars", 11, 80, false},
    {"Insert", "Text Editor Toolbars", 11, 89, false},
    {"Format", "Text Editor Toolbars", 11, 100, false},
    {"Line Spacing", "Text Editor Toolbars", 16, 122, false},
    {"Table", "Text Editor Toolbars", 11, 127, false},
    {"Insert", "Text Editor Toolbars", 18, 128, false},
    {"Delete", "Toolbars", 18, 130, false},
    {"Split Cells", "Text Editor Toolbars", 18, 133, false},
    {"Vertical Aligment", "Text Editor Toolbars", 18, 135, false},
    {"Cell Borders", "Text Editor Toolbars", 18, 138, false},
    {"Tools", "Toolbars", 11, 147, false},
};

// The second value is the index of the row's category in categoryTable. Row order is tree order,
// and the counts in categoryTable depend on it: when a row is added or removed here, the count of
// each later category must move by one. If a row among the first 22 were taken out and View kept
// its 22, Standard Style would become the 22nd command, come up before its category and drop out
// of the tree.
const CommandEntry commandTable[] = {
    {"dxBarButtonFindRecord", 1, "Find Record", "Toolbars", "Ctrl+Alt+F", 1, InMain, NoFlags},
    {"dxBarButtonAttachmentsManager", 1, "Attachments Manager", "Toolbars", "", 2, InMain, NoFlags},
    {"dxBarButtonDatabaseManager", 1, "Database Manager", "Toolbars", "", 3, InMain, NoFlags},
    {"dxBarButtonUsersManagement", 1, "Users Manager", "Toolbars", "", 4, InMain, ServerOnly},
    {"dxBarButtonBackup", 1, "Backup", "Toolbars", "", 5, InMain, NoFlags},
    {"dxBarButtonRestore", 1, "Restore", "Toolbars", "", 6, InMain, NoFlags},
    {"dxBarButtonImport", 1, "Import", "Toolbars", "", 7, InMain, NoFlags},
    {"dxBarButtonExport", 1, "Export", "Toolbars", "", 8, InMain, NoFlags},
    {"dxBarButtonSaveDropbox", 2, "Save to Dropbox", "Toolbars", "", 9, InMain, NoFlags},
    {"dxBarButtonLoadDropbox", 2, "Load from Dropbox", "Toolbars", "", 10, InMain, NoFlags},
    {"dxBarButtonRemoveDropbox", 2, "Remove from Dropbox", "Toolbars", "", 11, InMain, NoFlags},
    {"dxBarButtonSaveGoogleDrive", 2, "Save to Google Drive", "Toolbars", "", 131, InMain, TitleFromHint},
    {"dxBarButtonLoadGoogleDrive", 2, "Load from Google Drive", "Toolbars", "", 132, InMain, TitleFromHint},
    {"dxBarButtonRemoveGoogleDrive", 2, "Remove from Google Drive", "Toolbars", "", 133, InMain, TitleFromHint},
    {"dxBarButtonSaveOneDrive", 2, "Save to OneDrive", "Toolbars", "", 134, InMain, TitleFromHint},
    {"dxBarButtonLoadOneDrive", 2, "Load from OneDrive", "Toolbars", "", 135, InMain, TitleFromHint},
    {"dxBarButtonRemoveOneDrive", 2, "Remove from OneDrive", "Toolbars", "", 136, InMain, TitleFromHint},
    {"dxBarButtonPageSetup", 1, "Page Setup", "Text Editor Toolbars", "", 129, InReport | InPagePreview, NoFlags},
    {"dxBarButtonPrintPreview", 1, "Print Preview", "Text Editor Toolbars", "", 1, InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonPrint", 1, "Print", "Toolbars", "Ctrl+P", 12, InMain | InReport | InPagePreview | InSticker, NoFlags},
    {"dxBarButtonHide", 1, "Minimize to system tray", "Toolbars", "Ctrl+M", 13, InMain, NoFlags},
    {"dxBarButtonClose", 1, "Exit", "Toolbars", "", 14,
     InMain | InReport | InPagePreview | InTemplateEditor | InSticker, NoFlags},
    {"dxBarButtonStandard", 3, "Standard Style", "Toolbars", "", 15, InMain, NoFlags},
    {"dxBarButtonRibbon", 3, "Ribbon Style", "Toolbars", "", 16, InMain, NoFlags},
    {"dxBarButtonColorScheme", 3, "Color Scheme", "Toolbars", "", 18, InMain, NoFlags},
    {"dxBarButtonLeftAlign", 4, "Panel at the Left", "Toolbars", "", 19, InMain, NoFlags},
    {"dxBarButtonRightAlign", 4, "Panel at the Right", "Toolbars", "", 20, InMain, NoFlags},
    {"dxBarButtonFloatingPanel", 4, "Floating Panel", "Toolbars", "", 21, InMain, NoFlags},
    {"dxBarButtonGoToToday", 3, "Go To Today", "Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonGoToDate", 3, "Go To Date", "Toolbars", "Ctrl+G", 130, InMain, NoFlags},
    {"dxBarButtonNextYear", 3, "Next Year", "Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonPreviousYear", 3, "Previous Year", "Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonEmotions", 3, "Emotions", "Toolbars", "", 22, InMain, NoFlags},
    {"dxBarButtonPlennic", 3, "Plennic", "Toolbars", "", 23, InMain, NoFlags},
    {"dxBarButtonNewFolder", 5, "New Folder", "Toolbars", "Ctrl+Alt+N", 24, InMain, NoFlags},
    {"dxBarButtonRenameFolder", 5, "Rename Folder", "Toolbars", "Ctrl+Alt+E", 25, InMain, NoFlags},
    {"dxBarButtonDeleteFolder", 5, "Delete Folder", "Toolbars", "Ctrl+Alt+D", 26, InMain, NoFlags},
    {"dxBarButtonEmptyDeleted", 5, "Empty Folder", "Toolbars", "", 27, InMain, SpliceDeletedItems},
    {"dxBarButtonNew", 5, "New", "Toolbars", "Ctrl+Ins", 28, InMain, NoFlags},
    {"dxBarButtonRename", 5, "Rename", "Toolbars", "Ctrl+E", 29, InMain, NoFlags},
    {"dxBarButtonDelete", 5, "Delete", "Toolbars", "Ctrl+Del", 30, InMain, NoFlags},
    {"dxBarButtonCutRecord", 5, "Cut", "Text Editor Toolbars", "", 31, InMain, NoFlags},
    {"dxBarButtonCopyRecord", 5, "Copy", "Text Editor Toolbars", "", 32, InMain, NoFlags},
    {"dxBarButtonPasteRecord", 5, "Paste", "Text Editor Toolbars", "", 33, InMain, NoFlags},
    {"dxBarButtonPrivate", 6, "Private", "Toolbars", "", 130, InMain, ServerOnly},
    {"dxBarButtonPublic", 6, "Public", "Toolbars", "", 130, InMain, ServerOnly},
    {"dxBarButtonSelectedUsers", 6, "Selected Users", "Toolbars", "", 130, InMain, ServerOnly},
    {"dxBarButtonInfo", 5, "Information", "Toolbars", "", 34, InMain, ServerOnly},
    {"dxBarButtonAsSticker", 5, "Show as Sticker", "Toolbars", "", 35, InMain, NoFlags},
    {"dxBarButtonHideShowStickers", 5, "Hide/Show all Stickers", "Toolbars", "", 36, InMain, NoFlags},
    {"dxBarButtonCloseStickers", 5, "Close all Stickers", "Toolbars", "", 37, InMain, NoFlags},
    {"dxBarButtonCategories", 5, "Categories", "Common", "", 38, InMain, NoFlags},
    {"dxBarButtonFilterByCategory", 5, "Filter By Category", "Toolbars", "", 39, InMain, NoFlags},
    {"dxBarButtonSendEmail", 5, "Send by Email", "Toolbars", "", 40, InMain, NoFlags},
    {"dxBarButtonFTitle", 7, "Title", "Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonFDate", 7, "Date", "Text Editor Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonFManual", 7, "Manual Sorting", "Toolbars", "", 130, InMain, NoFlags},
    {"dxBarButtonFAscending", 7, "Ascending Order", "Toolbars", "", 41, InMain, NoFlags},
    {"dxBarButtonFDescending", 7, "Descending Order", "Toolbars", "", 42, InMain, NoFlags},
    {"dxBarButtonFMoveUp", 5, "Move Up", "Toolbars", "", 43, InMain, NoFlags},
    {"dxBarButtonFMoveDown", 5, "Move Down", "Toolbars", "", 44, InMain, NoFlags},
    {"dxBarButtonAddToFavorites", 8, "Add to Favorites", "Toolbars", "", 45, InMain, NoFlags},
    {"dxBarButtonOrganizeFavorites", 8, "Organize Favorites", "Toolbars", "", 46, InMain, NoFlags},
    {"dxBarButtonOptions", 9, "Options", "Toolbars", "Ctrl+O", 47, InMain, NoFlags},
    {"dxBarButtonShortcuts", 9, "Shortcuts", "Toolbars", "", 48, InMain, NoFlags},
    {"dxBarButtonPasswordProtection", 9, "Password protection", "Toolbars", "", 49, InMain, NoFlags},
    {"dxBarButtonAutomaticSpellChecking", 9, "Automatic spell-checking", "Spelling", "", 137, InMain, NoFlags},
    {"dxBarButtonAutoCorrect", 9, "AutoCorrect", "Spelling", "", 138, InMain, NoFlags},
    {"dxBarButtonSpellingOptions", 9, "Spelling Options", "Spelling", "Shift+F7", 50, InMain, NoFlags},
    {"dxBarButtonAutoCorrectOptions", 9, "AutoCorrect Options", "Spelling", "", 51, InMain, NoFlags},
    {"dxBarButtonAddDictionary", 9, "Add Dictionary", "Spelling", "", 52, InMain, NoFlags},
    {"dxBarButtonContents", 10, "Contents and Index", "Toolbars", "", 53, InMain, NoFlags},
    {"dxBarButtonTipOfTheDay", 10, "Tip of the day", "Toolbars", "", 54, InMain, NoFlags},
    {"dxBarButtonCheckUpdates", 10, "Check for updates", "Toolbars", "", 55, InMain, NoFlags},
    {"dxBarButtonUpdates", 10, "Information about updates", "Toolbars", "", 56, InMain, NoFlags},
    {"dxBarButtonHomepage", 10, "Visit Homepage", "Toolbars", "", 57, InMain, SpliceProductName},
    {"dxBarButtonAbout", 10, "About", "Toolbars", "", 34, InMain, SpliceProductName},
    {"dxBarButtonSave", 12, "Save", "Text Editor Toolbars", "Ctrl+S", 59, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonSaveAs", 12, "Save As", "Text Editor Toolbars", "", 130, InReport, NoFlags},
    {"dxBarButtonSaveTemplate", 13, "Save as Template", "Templates", "", 130, InMain, NoFlags},
    {"dxBarButtonUndo", 14, "Undo", "Text Editor Toolbars", "Ctrl+Z", 60, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonRedo", 14, "Redo", "Text Editor Toolbars", "Ctrl+Y", 61, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonCut", 14, "Cut", "Text Editor Toolbars", "Ctrl+X", 62, InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonCopy", 14, "Copy", "Text Editor Toolbars", "Ctrl+C", 63,
     InMain | InReport | InTemplateEditor | InEntryLink, NoFlags},
    {"dxBarButtonPaste", 14, "Paste", "Text Editor Toolbars", "Ctrl+V", 64, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonPasteSpecial", 14, "Paste Special", "Text Editor Toolbars", "Ctrl+Alt+V", 130,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSelectAll", 14, "Select All", "Text Editor Toolbars", "Ctrl+A", 65,
     InMain | InReport | InTemplateEditor | InEntryLink, NoFlags},
    {"dxBarButtonFormatPainter", 14, "Format Painter", "Text Editor Toolbars", "Shift+Ctrl+C", 66,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonClearTextFormat", 14, "Clear Format", "Text Editor Toolbars", "Ctrl+Space", 139,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonFromFile", 15, "Text from File", "Text Editor Toolbars", "Shift+Ctrl+F", 67,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonHyperlink", 15, "Hyperlink", "Text Editor Toolbars", "Shift+Ctrl+H", 68,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonPicture", 15, "Picture", "Text Editor Toolbars", "Shift+Ctrl+I", 69,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSymbol", 15, "Symbol", "Text Editor Toolbars", "", 70, InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonHorizontalLine", 15, "Horizontal Line", "Text Editor Toolbars", "Shift+Ctrl+L", 71,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonCheckBox", 15, "Checkbox", "Text Editor Toolbars", "", 72, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonDateandTime", 15, "Date and Time", "Text Editor Toolbars", "Shift+Ctrl+D", 73,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonDate", 15, "Date", "Text Editor Toolbars", "Ctrl+D", 74, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonTime", 15, "Time", "Text Editor Toolbars", "Ctrl+T", 75, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonInsertPageBreak", 15, "Insert Page Break", "Text Editor Toolbars", "Ctrl+Enter", 76,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonRemovePageBreak", 15, "Remove Page Break", "Text Editor Toolbars", "", 77,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonParagraph", 16, "Paragraph", "Text Editor Toolbars", "", 78, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonTextWrapping", 16, "Text Wrapping", "Text Editor Toolbars", "", 79,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonFont", 16, "Font", "Text Editor Toolbars", "Ctrl+Alt+T", 80, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonGrowFont", 16, "Grow Font", "Text Editor Toolbars", "", 81, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonShrinkFont", 16, "Shrink Font", "Text Editor Toolbars", "", 82, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonCharacterCase", 16, "Character Case", "Text Editor Toolbars", "Shift+F3", 130,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonBold", 16, "Bold", "Text Editor Toolbars", "Ctrl+B", 83, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonItalic", 16, "Italic", "Text Editor Toolbars", "Ctrl+I", 84, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonUnderline", 16, "Underline", "Text Editor Toolbars", "Ctrl+U", 85,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonStrikeout", 16, "Strike out", "Text Editor Toolbars", "", 86, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonSuperscript", 16, "Superscript", "Text Editor Toolbars", "Ctrl+=", 87,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSubscript", 16, "Subscript", "Text Editor Toolbars", "Shift+Ctrl+=", 88,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonFontColor", 16, "Font Color", "Text Editor Toolbars", "", 89, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonHighlight", 16, "Highlight", "Text Editor Toolbars", "", 90, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonLeft", 16, "Align Left", "Text Editor Toolbars", "Ctrl+L", 91, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonCenter", 16, "Align Center", "Text Editor Toolbars", "Ctrl+N", 92,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonRight", 16, "Align Right", "Text Editor Toolbars", "Ctrl+R", 93, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonJustify", 16, "Justify", "Text Editor Toolbars", "Ctrl+J", 94, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonBullets", 16, "Bullets", "Text Editor Toolbars", "Shift+Ctrl+B", 95,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonNumbering", 16, "Numbering", "Text Editor Toolbars", "Shift+Ctrl+N", 96,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonDecreaseIndent", 16, "Decrease Indent", "Text Editor Toolbars", "Ctrl+Alt+C", 97,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonIncreaseIndent", 16, "Increase Indent", "Text Editor Toolbars", "Ctrl+Alt+I", 98,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSingleLine", 17, "1.0", "Text Editor Toolbars", "", 99, InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButton1_5Line", 17, "1.5", "Text Editor Toolbars", "", 100, InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonDoubleLine", 17, "2.0", "Text Editor Toolbars", "", 101, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonBackground", 16, "Background", "Text Editor Toolbars", "", 102, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonCharacrers", 16, "Non-printing Characters", "Text Editor Toolbars", "", 103,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonTable", 18, "Insert Table", "Text Editor Toolbars", "Shift+Ctrl+T", 104,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonInsertRow", 19, "Insert Row", "Text Editor Toolbars", "", 105, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonInsertColumn", 19, "Insert Column", "Text Editor Toolbars", "", 106,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonDeleteRows", 20, "Delete Rows", "Text Editor Toolbars", "", 107, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonDeleteColumns", 20, "Delete Columns", "Text Editor Toolbars", "", 108,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonMergeCells", 18, "Merge Cells", "Text Editor Toolbars", "", 109, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonSplitVertically", 21, "Split Vertically", "Text Editor Toolbars", "", 110,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSplitHorizontally", 21, "Split Horizontally", "Text Editor Toolbars", "", 111,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonAligmentTop", 22, "Align Top", "Text Editor Toolbars", "", 112, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonAligmentMiddle", 22, "Align Middle", "Text Editor Toolbars", "", 113,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonAligmentBottom", 22, "Align Bottom", "Text Editor Toolbars", "", 114,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonLeftBorder", 23, "Left Border", "Text Editor Toolbars", "", 115, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonTopBorder", 23, "Top Border", "Text Editor Toolbars", "", 116, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonRightBorder", 23, "Right Border", "Text Editor Toolbars", "", 117,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonBottomBorder", 23, "Bottom Border", "Text Editor Toolbars", "", 118,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonAllBorders", 23, "All Borders", "Text Editor Toolbars", "", 119, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonNoBorders", 23, "No Borders", "Text Editor Toolbars", "", 120, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonCellColor", 18, "Cell Color", "Text Editor Toolbars", "", 121, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonGridLines", 18, "Show Grid Lines", "Text Editor Toolbars", "", 122,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonTableProperties", 18, "Table Properties", "Text Editor Toolbars", "", 123,
     InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonSpellChecking", 24, "Spell Checking", "Spelling", "F7", 124, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonFind", 24, "Find", "Toolbars", "Ctrl+F", 125, InMain | InReport | InTemplateEditor, NoFlags},
    {"dxBarButtonFindNext", 24, "Find Next", "Text Editor Toolbars", "F3", 126, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonReplace", 24, "Replace", "Text Editor Toolbars", "Ctrl+H", 127, InMain | InReport | InTemplateEditor,
     NoFlags},
    {"dxBarButtonShowRuler", 24, "Show Ruler", "Text Editor Toolbars", "", 128, InMain | InReport | InTemplateEditor,
     NoFlags},
};

} // namespace

// The position of a row in this span is the number that a category's parent, a command's category
// and the category nodes of CommandTree refer to. The rows are static, so the span stays valid for
// the whole run.
std::span<const CommandCategory> CommandCategories()
{
    return categoryTable;
}

// The rows come unfiltered, those for server diaries included; CommandTree is the way to get only
// what fits the open diary.
std::span<const CommandEntry> Commands()
{
    return commandTable;
}

// Gives the nodes in the order of the tree read from top to bottom, each with its parent's
// position in the same list, or -1 at the top level. A parent stands before its children, so a
// caller can build the tree in one pass. The index in a node counts in categoryTable or
// commandTable, depending on the node's first field. With a server diary the result holds 25
// categories and 152 commands, 177 nodes; without one, Access and five commands are missing, which
// leaves 171.
std::vector<CommandNode> CommandTree(bool serverDiary)
{
    std::vector<CommandNode> nodes;
    // Maps a category index to its node position, with -1 for a category that has no node. The two
    // numbers part as soon as commands are mixed in: Dropbox is category 2 but node 10 for a
    // server diary, and node 9 otherwise, because Users Manager is missing above it.
    std::vector<int> categoryNode(std::size(categoryTable), -1);
    // Shared by all calls of the lambda below and only moves forward, so both tables are merged in
    // a single walk.
    size_t nextCategory = 0;
    auto addCategoriesAfter = [&](int commandNumber) {
        // Several categories can follow the same command: General and File both carry 0, Text
        // Editor and the second File both 77. The loop stops at the first category with another
        // number and goes on from there at the next call. A number smaller than the one before it
        // would never be matched, and the categories from there on would stay out of the tree
        // together with their commands. The step in the loop head also runs on continue, so a
        // category that is left out does not hold up those after it.
        for (; nextCategory < std::size(categoryTable) && categoryTable[nextCategory].addedAfter == commandNumber;
             ++nextCategory) {
            const CommandCategory &category = categoryTable[nextCategory];
            // The parent's position is known by now because its row stands higher in the table.
            // Navigation Panel, for example, names category 3 and gets the node that View was
            // given.
            const int parentNode = category.parent < 0 ? -1 : categoryNode[size_t(category.parent)];
            // The category's entry in categoryNode keeps its -1, and that is how its subcategories
            // and commands find out that it is absent. Access is the one category marked this way.
            if (category.serverOnly && !serverDiary)
                continue;
            // A category below an absent one is left out as well. Added with parent -1, it would
            // turn up at the top level instead, next to General and Text Editor.
            if (category.parent >= 0 && parentNode < 0)
                continue;
            // Taken before the push, when the size of the list is the position the new node is
            // about to get.
            categoryNode[nextCategory] = int(nodes.size());
            nodes.push_back({true, int(nextCategory), parentNode});
        }
    };
    // General and File have to be in the list before Find Record, the first command, asks for its
    // parent.
    addCategoriesAfter(0);
    for (size_t i = 0; i < std::size(commandTable); ++i) {
        const CommandEntry &command = commandTable[i];
        // The parent comes from the command's own category, not from the category added last: Go
        // To Today follows the commands of Navigation Panel but belongs to View. The index is not
        // checked here, so a row of commandTable needs one from 0 to 24; the -1 that a category
        // may have as its parent would reach outside the vector.
        const int parentNode = categoryNode[size_t(command.category)];
        // A command is dropped for its own flag or because its category has no node. Without a
        // server diary, Information goes by its flag alone, since Records stays, while Private,
        // Public and Selected Users would go for either reason. A command added to Access without
        // the flag would therefore be left out too.
        if ((serverDiary || !(command.flags & ServerOnly)) && parentNode >= 0)
            nodes.push_back({false, int(i), parentNode});
        // The counts in categoryTable are numbers of table rows passed, hence i + 1, and they
        // include commands that were just dropped. So one set of counts serves both kinds of
        // diary. After Export, where i is 7, the call with 8 adds Dropbox.
        addCategoriesAfter(int(i) + 1);
    }
    return nodes;
}

// Returns the table row itself, which lives as long as the program and is not the caller's to
// free, or null for an unknown name. The comparison is exact, upper and lower case included. The
// name must not be null, since a std::string is built from it.
const CommandEntry *FindCommand(const char *name)
{
    std::string small(name);
    // The table lists the names in their Button form only, so dxBarLargeButtonPrint is looked up
    // as dxBarButtonPrint. Each round takes out the 11 characters of LargeButton and puts in 6, so
    // the text gets shorter by 5 and the loop must end. The search starts from the beginning each
    // time and goes on until no occurrence is left.
    for (size_t at; (at = small.find("LargeButton")) != std::string::npos;)
        small.replace(at, 11, "Button");
    // The first match wins, so a second row with the same name could never be found.
    for (const CommandEntry &command : commandTable)
        if (small == command.name)
            return &command;
    return nullptr;
}

} // namespace settings
