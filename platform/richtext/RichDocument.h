#pragma once

#include "platform/richtext/Item.h"
#include "platform/richtext/Styles.h"

#include <functional>

namespace richtext {

// The numbers are those of the Background dialog.
enum class BackgroundStyle {
    NoBitmap = 0,
    Stretched = 1,
    Tiled = 2,
    TiledAndScrolled = 3,
    Centered = 4,
    TopLeft = 5,
    TopRight = 6,
    BottomLeft = 7,
    BottomRight = 8,
};

struct DocumentLayout
{
    // Invalid: no colour of its own (the editor shows white).
    QColor color;
    Picture backgroundPicture;
    BackgroundStyle backgroundStyle = BackgroundStyle::NoBitmap;
    // The padding between the edge of the page or editor and the text, pixels.
    int leftMargin = 5;
    int topMargin = 5;
    int rightMargin = 5;
    int bottomMargin = 5;

    friend bool operator==(const DocumentLayout &, const DocumentLayout &) = default;
};

// A document: its items in order, its numbered style tables and its layout.
// Items inside table cells use the same style tables.
class RichDocument
{
public:
    RichDocument();
    explicit RichDocument(StyleSheet styles);

    [[nodiscard]] StyleSheet &styles() { return m_styles; }
    [[nodiscard]] const StyleSheet &styles() const { return m_styles; }
    [[nodiscard]] QList<Item> &items() { return m_items; }
    [[nodiscard]] const QList<Item> &items() const { return m_items; }
    [[nodiscard]] DocumentLayout &layout() { return m_layout; }
    [[nodiscard]] const DocumentLayout &layout() const { return m_layout; }

    [[nodiscard]] int itemCount() const { return int(m_items.size()); }
    [[nodiscard]] bool isEmpty() const { return m_items.isEmpty(); }
    // Removes the items; styles and layout stay.
    void clear() { m_items.clear(); }

    // Appends text; newParagraph false continues the last paragraph.
    void addText(const QString &text, int textStyle = 0, int paraStyle = 0, bool newParagraph = true,
                 const QString &tag = {});
    void addItem(Item item, bool newParagraph = true, int paraStyle = 0);

    // Deletes the styles that no item uses, keeping the standard ones, and
    // renumbers the items.
    void deleteUnusedStyles(bool textStyles = true, bool paraStyles = true, bool listStyles = true);

    // Calls the function for every item, those inside table cells included, in
    // document order; cells row by row, left to right.
    void forEachItem(const std::function<void(Item &)> &function);
    void visitItems(const std::function<void(const Item &)> &function) const;

    friend bool operator==(const RichDocument &, const RichDocument &) = default;

private:
    StyleSheet m_styles;
    QList<Item> m_items;
    DocumentLayout m_layout;
};

} // namespace richtext
