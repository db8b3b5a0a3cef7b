#pragma once

#include <span>
#include <vector>

// The bar commands whose keyboard shortcuts the user can change, grouped into
// categories. A command is known by its bar-button name: the name of its value
// in the Shortcuts group and of the button carrying it in every window.

namespace settings {

// The windows whose bar managers carry a command.
enum CommandWindow : unsigned {
    InMain = 1u << 0,
    InReport = 1u << 1,
    InPagePreview = 1u << 2,
    InTemplateEditor = 1u << 3,
    InEntryLink = 1u << 4,
    InSticker = 1u << 5,
};

enum CommandFlag : unsigned {
    NoFlags = 0,
    // Listed only while the open diary is on a server.
    ServerOnly = 1u << 0,
    // The title's first "%s" becomes the recycle bin's caption.
    SpliceDeletedItems = 1u << 1,
    // The title's first "%s" becomes the product name.
    SpliceProductName = 1u << 2,
    // The title is the main window's current hint of the button of that name;
    // the table's title is the built-in hint.
    TitleFromHint = 1u << 3,
};

struct CommandCategory
{
    const char *title; // built-in English text and language key
    const char *section;
    int parent;     // index into CommandCategories(), -1 at the top level
    int addedAfter; // number (1-based) of the command it follows, 0 before the first
    bool serverOnly;
};

struct CommandEntry
{
    const char *name; // bar-button name of the small button
    int category;     // index into CommandCategories()
    const char *title;
    const char *section;
    const char *defaultShortcut; // empty: no default
    int image;                   // index into the editor's pictures
    unsigned windows;            // CommandWindow bits
    unsigned flags;              // CommandFlag bits
};

[[nodiscard]] std::span<const CommandCategory> CommandCategories();
[[nodiscard]] std::span<const CommandEntry> Commands();

// One node of the command tree: a category or a command, with the index of
// its entry and of the category node it hangs from.
struct CommandNode
{
    bool isCategory;
    int index;      // into CommandCategories() or Commands()
    int parentNode; // position in the node list, -1 at the top level
};

// The categories and commands in the order the tree adds them; server-only
// entries only for a server diary.
[[nodiscard]] std::vector<CommandNode> CommandTree(bool serverDiary);

// The command of a bar-button name (a large button counts under its small
// twin's name), or nullptr.
[[nodiscard]] const CommandEntry *FindCommand(const char *name);

} // namespace settings
