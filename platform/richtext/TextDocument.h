#pragma once

#include "platform/richtext/RichDocument.h"

#include <QHash>
#include <QTextDocument>
#include <QTextFormat>

#include <functional>
#include <utility>

class QPainter;
class QTextBlock;
class QTextCursor;
class QTextFrame;
class QTextTable;

namespace richtext {

// Properties that carry the model through QTextDocument formats, so that what
// QTextDocument cannot show survives editing.
namespace TextProperty {
enum : int {
    TextStyleNo = QTextFormat::UserProperty + 0x5100,
    Tag,
    ItemName,
    ParaStyleNo,
    // An empty block that only exists because QTextDocument needs a block
    // before or after a frame.
    Phantom,
    LineMarker,
    LineColor,
    LineWidth,
    LineStyle,
    Checked,
    HotPicture,
    PictureVAlign,
    PictureWidth,
    PictureHeight,
    FloatPicture,
    ListStyleNo,
    ListLevel,
    TableParaStyle,
    TableProps,
    CellProps,
};
}

namespace TextObject {
enum : int { CheckBox = QTextFormat::UserObject + 0x51 };
}

// Where an item lies in the QTextDocument: [start, end) in document positions.
// A list marker has an empty range at the start of its block.
struct ItemSpan
{
    ItemKind kind = ItemKind::Text;
    int start = 0;
    int end = 0;
    int blockNumber = -1;
    QTextTable *table = nullptr;
};

// The steps from the top of a document down to a table cell: the table's item
// number in the enclosing part, then the cell.
struct CellStep
{
    int tableItem = -1;
    int row = 0;
    int column = 0;

    friend bool operator==(const CellStep &, const CellStep &) = default;
};

// An item and an offset in it, inside the part of the document that the cell
// steps lead to (the document itself when there are none).
struct ItemPosition
{
    QList<CellStep> cells;
    int item = -1;
    int offset = 0;

    [[nodiscard]] bool isValid() const { return item >= 0; }
    friend bool operator==(const ItemPosition &, const ItemPosition &) = default;
};

// A QTextDocument that holds a RichDocument: its style tables, the original
// bytes of its pictures and its layout, and formats that name style numbers
// and tags.
class TextDocument : public QTextDocument
{
    Q_OBJECT

public:
    explicit TextDocument(QObject *parent = nullptr);
    ~TextDocument() override;

    [[nodiscard]] StyleSheet &styles() { return m_styles; }
    [[nodiscard]] const StyleSheet &styles() const { return m_styles; }
    [[nodiscard]] const DocumentLayout &properties() const { return m_layout; }
    void setProperties(const DocumentLayout &layout);
    // The same as one undoable step of its own: undo brings the layout
    // before back, and the document counts as modified until then.
    void changeProperties(const DocumentLayout &layout);

    // Replaces everything, styles included, and clears the undo history.
    void setRichDocument(const RichDocument &document);
    // Styles that formats do not name (pasted text) are found or added.
    // A long read calls `pause` now and then with the share read so far
    // (0 to 1), which may let the event loop run but must change nothing.
    [[nodiscard]] RichDocument toRichDocument(const std::function<void(double done)> &pause = {});
    // Inserts a document at the cursor as one undoable step; its styles are
    // merged into this document's tables.
    void insertRichDocument(QTextCursor &cursor, const RichDocument &document);
    // Inserts items that already use this document's style numbers.
    void insertItems(QTextCursor &cursor, const QList<Item> &items);
    // The table as a model item, cells included.
    [[nodiscard]] Item tableItem(QTextTable *table);
    // The picture item that a picture's format shows.
    [[nodiscard]] Item pictureItem(const QTextImageFormat &format);
    // Replaces a table by another as one undoable step; the cursor ends in the
    // new table's first cell.
    QTextCursor replaceTable(QTextTable *table, const Item &replacement);
    // The selection of the cursor as a document with this document's styles.
    [[nodiscard]] RichDocument selectionToRichDocument(const QTextCursor &cursor);

    [[nodiscard]] QTextCharFormat charFormat(int textStyle, const QString &tag = {}) const;
    // The format a cursor at the position would report (the character before
    // it, or after it at the start of a non-empty paragraph), found without a
    // cursor: setting a cursor's position lays the document out up to it.
    [[nodiscard]] QTextCharFormat formatAtCaret(int position) const;
    [[nodiscard]] QTextBlockFormat blockFormat(int paraStyle) const;
    [[nodiscard]] QTextImageFormat pictureFormat(const Item &item);
    [[nodiscard]] QTextCharFormat checkBoxFormat(const Item &item) const;
    // The style number that a format shows, finding or adding a style when the
    // format does not match the style it names.
    int resolveTextStyle(const QTextCharFormat &format);
    int resolveParaStyle(const QTextBlockFormat &format);
    [[nodiscard]] QString tagOf(const QTextCharFormat &format) const;

    // Keeps the bytes and returns the resource name the picture is shown under.
    QString registerPicture(const Picture &picture);
    [[nodiscard]] Picture picture(const QString &name);
    // Relative image names of imported HTML are looked for in this folder.
    void setResourceFolder(const QString &folder) { m_resourceFolder = folder; }
    // Pictures of imported HTML named by a location that is neither data nor
    // a file of the resource folder.
    void setPictureImport(PictureImport import) { m_pictureImport = std::move(import); }

    // The items of the part that holds the position (the document, or the
    // innermost table cell), without looking into tables.
    [[nodiscard]] QList<ItemSpan> partSpans(int position);
    // The same part's items (tables without their cells) with their spans,
    // from one reading.
    [[nodiscard]] std::pair<QList<Item>, QList<ItemSpan>> partItems(int position);
    [[nodiscard]] ItemPosition itemPosition(int position);
    // The cell steps of itemPosition() alone: nothing is read outside tables.
    [[nodiscard]] QList<CellStep> cellSteps(int position);
    // -1 when the position names no item.
    [[nodiscard]] int documentPosition(const ItemPosition &position);

    // Paints what QTextDocument does not: the background picture, paragraph
    // borders and horizontal lines. clip is in document coordinates.
    void paintBackground(QPainter *painter, const QRectF &area, const QPointF &scroll) const;
    void paintExtras(QPainter *painter, const QRectF &clip) const;
    // The document positions from the first to one past the last painted in
    // the clip (document coordinates), widened to whole paragraphs and whole
    // tables: what a paint has to look at, whatever the document's length.
    [[nodiscard]] std::pair<int, int> paintedRange(const QRectF &clip) const;
    // The first paragraph whose laid-out rectangle reaches down to y
    // (document coordinates), found without laying anything out.
    [[nodiscard]] QTextBlock blockReaching(qreal y) const;

Q_SIGNALS:
    // The background or the padding changed, by undo and redo too.
    void propertiesChanged();

protected:
    QVariant loadResource(int type, const QUrl &name) override;

private:
    friend class DocumentBuilder;
    friend class DocumentReader;

    void applyRootFormat();

    StyleSheet m_styles;
    DocumentLayout m_layout;
    QHash<QString, Picture> m_pictures;
    QString m_resourceFolder;
    PictureImport m_pictureImport;
    QObject *m_checkBoxHandler = nullptr;
};

} // namespace richtext
