#pragma once

#include "platform/richtext/Rtf.h"
#include "platform/richtext/TextDocument.h"

#include <QTextCursor>
#include <QTextEdit>

#include <functional>

namespace richtext {

struct SearchOptions
{
    bool matchCase = false;
    bool wholeWord = false;
    bool down = true;
};

// What the editor and the viewer share: the document with its styles, items
// addressed as (item, offset), links and hot pictures, item hints, search and
// search marks, the clipboard formats, and the painting of what QTextDocument
// does not paint (background picture, paragraph borders, horizontal lines,
// page breaks, search marks).
class DocumentView : public QTextEdit
{
    Q_OBJECT

public:
    static const char *const NativeMimeType;

    explicit DocumentView(QWidget *parent = nullptr);
    ~DocumentView() override;

    [[nodiscard]] TextDocument *textDocument() const { return m_document; }
    [[nodiscard]] StyleSheet &styles() { return m_document->styles(); }

    // Replaces the document; the undo history is cleared and it is not modified.
    void setRichDocument(const RichDocument &document);
    [[nodiscard]] RichDocument richDocument() const;
    [[nodiscard]] RichDocument selectionDocument() const;
    // Drops the text, paragraph and list styles that no item uses, keeping
    // the standard ones; the modified flag and the caret stay, undo is
    // cleared. Gives the document as it is then. A long read calls `pause`
    // as TextDocument::toRichDocument does.
    RichDocument deleteUnusedStyles(const std::function<void(double done)> &pause = {});
    [[nodiscard]] DocumentLayout documentLayout() const { return m_document->properties(); }
    // Background colour, picture and margins; not undoable.
    void setDocumentLayout(const DocumentLayout &layout);

    [[nodiscard]] ItemPosition caret() const;
    // The cell steps of caret(), without finding the item.
    [[nodiscard]] QList<CellStep> caretCells() const;
    void setCaret(const ItemPosition &position);
    // The selection's start and end in document order; both are the caret
    // when nothing is selected.
    [[nodiscard]] std::pair<ItemPosition, ItemPosition> selectionBounds() const;
    void setSelection(const ItemPosition &from, const ItemPosition &to);
    // The item at a point of the viewport; invalid when there is none.
    [[nodiscard]] ItemPosition itemAt(const QPoint &point) const;
    [[nodiscard]] Item item(const ItemPosition &position) const;
    [[nodiscard]] int itemCount(const QList<CellStep> &cells = {}) const;

    // Links: the editor follows them with Ctrl and a click, the viewer with a
    // click. The hint provider may replace the hint shown over an item.
    void setLinksNeedControl(bool needControl) { m_linksNeedControl = needControl; }
    void setItemHintProvider(std::function<QString(const ItemPosition &item, const QString &hint)> provider);
    // The colour a link's text takes while the mouse is over it; invalid
    // leaves links as they are.
    void setLinkHoverColor(const QColor &color);

    // Link targets of what is read from and written to RTF and HTML: the tag
    // an item gets for the target it was read with, and the target written
    // for an item. By default the target without its line breaks, and the tag.
    void setLinkTargetHandlers(std::function<QString(const QString &target)> read,
                               std::function<QString(const Item &item)> write);
    [[nodiscard]] RtfReadOptions rtfReadOptions() const;
    [[nodiscard]] RtfWriteOptions rtfWriteOptions() const;
    // Gives the links of a document read from HTML their tags the same way.
    void readLinkTargets(RichDocument &document) const;

    // Searches from the caret and selects what it finds.
    bool searchText(const QString &text, const SearchOptions &options = {});
    // Outlines every occurrence inside one text item; returns how many.
    int markSubstring(const QString &text, const QColor &color, bool matchCase, bool wholeWord);
    void clearSearchMarks();

    // A small state number the editing commands keep on the editor: 1 while
    // their paste runs, 2 while search marks are shown, an item number
    // between the two signals of a drop.
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    [[nodiscard]] bool hasSearchMarks() const { return !m_marks.isEmpty(); }

Q_SIGNALS:
    // A link or hot picture was followed; target is the item's tag.
    void jumped(const QString &target, const ItemPosition &item);
    // Something went wrong in a handler of the widget; nothing escapes into
    // the event loop.
    void errorOccurred(const QString &message);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

    [[nodiscard]] bool isLoading() const { return m_loading; }
    // Runs the function and reports what it throws instead of letting it out.
    void guarded(const std::function<void()> &function) const;
    [[nodiscard]] int hitPosition(const QPoint &viewportPoint) const;
    [[nodiscard]] QTextCharFormat formatAt(int position) const;
    virtual bool clickObject(int position, const QTextCharFormat &format, Qt::KeyboardModifiers modifiers);

private:
    // Whether the document, wrapped at the view's width, stays within the
    // height the layout can count.
    [[nodiscard]] bool fitsWrapped() const;
    void paintSearchMarks(QPainter &painter, const QRectF &clip) const;
    // Moves the marks along with an edit, as cursors would move.
    void followEdit(int from, int removed, int added);
    void paintPageBreaks(QPainter &painter, const QRectF &clip) const;
    void updateLinkHover(const QPoint &viewportPoint);

    TextDocument *m_document;
    bool m_linksNeedControl = true;
    bool m_loading = false;
    int m_tag = 0;
    int m_pressPosition = -1;
    std::function<QString(const ItemPosition &, const QString &)> m_hintProvider;
    QColor m_linkHoverColor;
    std::function<QString(const QString &)> m_readLinkTarget;
    std::function<QString(const Item &)> m_writeLinkTarget;
    // Positions, not cursors: a document with thousands of cursors pays for
    // each of them at every edit, long after they are gone.
    struct Mark
    {
        int start = 0;
        int end = 0;
        QColor color;
    };
    QList<Mark> m_marks;
};

} // namespace richtext
