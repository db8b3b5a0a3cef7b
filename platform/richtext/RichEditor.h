#pragma once

#include <functional>

#include "platform/richtext/DocumentView.h"
#include "platform/richtext/LiveSpelling.h"

#include <QSize>

#include <memory>
#include <optional>

namespace richtext {

// The clipboard formats the Paste Special dialog offers, in its order.
enum class PasteFormat { Native, Rtf, Text, UnicodeText, Bitmap, Metafile, Html };

// The part of a table that a command acts on: the selected cells, or the cell
// at the caret.
struct CellRange
{
    int row = 0;
    int column = 0;
    int rows = 0;
    int columns = 0;
};

// The editable document view. Every change is undoable; several changes made
// between beginUndoGroup() and endUndoGroup() undo as one step.
class RichEditor : public DocumentView
{
    Q_OBJECT

public:
    explicit RichEditor(QWidget *parent = nullptr);
    ~RichEditor() override;

    [[nodiscard]] bool isModified() const;
    void setModified(bool modified);
    void beginUndoGroup();
    void endUndoGroup();
    // Background colour, picture and margins as one undoable step; the
    // document counts as modified.
    void changeDocumentLayout(const DocumentLayout &layout);

    // Typing and inserting at the caret; a selection is replaced.
    void insertText(const QString &text);
    void insertTextWithTag(const QString &text, int textStyle, const QString &tag);
    void insertPicture(const Picture &picture, int width = 0, int height = 0, VAlign vAlign = VAlign::Baseline);
    void insertHotPicture(const Picture &picture, const QString &target);
    void insertCheckBox(bool checked);
    void insertLine(const QColor &color, int width, BreakStyle style = BreakStyle::Line);
    void insertTable(const Table &table);
    // The paragraph at the caret (split at the caret) starts on a new page.
    void insertPageBreak();
    void removePageBreak();
    // A document of its own styles, merged into this document's tables.
    void insertDocument(const RichDocument &document);
    void deleteSelection();

    // The text style at the caret; -1 at a picture or another object.
    [[nodiscard]] int currentTextStyle() const;
    [[nodiscard]] int currentParaStyle() const;
    // Gives the selection, or the typing position, that text style.
    void applyTextStyle(int textStyle);
    void applyParaStyle(int paraStyle);
    // The handler gives for a style number and a code the number to use; it is
    // asked for every text (paragraph) style in the selection.
    void setStyleConversionHandler(std::function<int(int textStyle, int code)> handler);
    void setParaStyleConversionHandler(std::function<int(int paraStyle, int code)> handler);
    [[nodiscard]] std::function<int(int paraStyle, int code)> paraStyleConversionHandler() const
    {
        return m_paraConversion;
    }
    void applyStyleConversion(int code);
    void applyParaStyleConversion(int code);
    // The paragraph style of every paragraph that the paragraph commands
    // change, in document order: the paragraphs the selection touches, those
    // in tables inside it too, or those of the selected cells.
    [[nodiscard]] QList<int> selectedParaStyles();

    // Changes of one item, found by its position; an empty tag takes the
    // item's tag away.
    void setItemText(const ItemPosition &position, const QString &text);
    void setItemTag(const ItemPosition &position, const QString &tag);
    void setItemVAlign(const ItemPosition &position, VAlign vAlign);
    // Gives every picture among the items first to last of the part that the
    // cell steps lead to the displayed size that `size` returns for it (none
    // leaves it as it is), from one reading of the part; whether any changed.
    bool resizePictures(const QList<CellStep> &cells, int first, int last,
                        const std::function<std::optional<QSize>(const Item &picture)> &size);
    // The same for the pictures between two document positions that lie in
    // the part (body or table cell) of `from`, pictures inside tables of the
    // range left out; it reads only that range.
    bool resizePicturesBetween(int from, int to, const std::function<std::optional<QSize>(const Item &picture)> &size);
    void setCheckBox(const ItemPosition &position, bool checked);

    // Tables: the innermost table at the caret.
    [[nodiscard]] bool isInTable() const;
    [[nodiscard]] CellRange selectedCells() const;
    void selectCells(const CellRange &range);
    [[nodiscard]] Table currentTable() const;
    // Replaces the table at the caret; properties, spans and cells as given.
    void setCurrentTable(const Table &table);
    // The widths the cells of the table at the caret are shown at now, row by
    // row, 0 for a cell that a merged cell covers; empty outside a table.
    [[nodiscard]] QList<QList<int>> currentTableCellWidths() const;
    // Gives the table at the caret these properties and, when they are given
    // (row by row as above), every existing cell its best width; one undo step.
    void setTableProperties(const TableProperties &properties, const QList<QList<int>> &cellBestWidths = {});
    void insertRowsBelow(int count = 1);
    void insertColumnsRight(int count = 1);
    void deleteSelectedRows();
    void deleteSelectedColumns();
    void mergeSelectedCells();
    void splitSelectedCells(Qt::Orientation orientation);
    void setSelectedCellsColor(const QColor &color);
    void setSelectedCellsVAlign(CellVAlign vAlign);
    void setSelectedCellsBorders(bool left, bool top, bool right, bool bottom);
    // Shows or hides those sides of every selected cell; the others stay.
    void setSelectedCellsBorderSides(Qt::Edges sides, bool visible);
    // The sides that every selected cell shows.
    [[nodiscard]] Qt::Edges selectedCellsBorderSides() const;

    // Clipboard: what it holds of the formats above, and pasting one of them.
    [[nodiscard]] QList<PasteFormat> availablePasteFormats() const;
    bool pasteAs(PasteFormat format);
    // Called before every paste; when it returns true the editor does not
    // paste (the handler may paste itself through pasteAs() or paste()).
    void setPasteHandler(std::function<bool()> handler);
    // The picture import of pasted RTF and HTML: it gives the pictures that
    // they name by location (INCLUDEPICTURE fields, img sources that are no
    // data). What it gives none for stays as read: the field's result, or a
    // placeholder for the HTML picture.
    void setPictureImport(PictureImport import);
    [[nodiscard]] const PictureImport &pictureImport() const { return m_pictureImport; }

    // Live spell checking: `isMisspelled` tells whether a word (or a whole
    // web or e-mail address) is misspelled; such words are underlined while
    // it is set. When `marksRepeatedWords` says so, a word that repeats the
    // word before it is underlined too. Clearing hides the marks; starting
    // again with the same key shows them without checking unchanged text.
    using SpellingCheck = richtext::SpellingCheck;
    void setLiveSpellCheck(SpellingCheck check);
    void setLiveSpellCheck(std::function<bool(const QString &word)> isMisspelled);
    void clearLiveSpelling();
    [[nodiscard]] QString misspelledWordAt(int position) const;

Q_SIGNALS:
    void changed();
    void modifiedChanged(bool modified);
    void currentTextStyleChanged(int textStyle);
    // Before a drop is inserted; at is the item under the drop point.
    void aboutToDrop(const richtext::ItemPosition &at);
    void dropped();
    // A check box of the document was toggled by a click.
    void checkBoxClicked(int position);

protected:
    bool canInsertFromMimeData(const QMimeData *source) const override;
    void insertFromMimeData(const QMimeData *source) override;
    void dropEvent(QDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool clickObject(int position, const QTextCharFormat &format, Qt::KeyboardModifiers modifiers) override;

private:
    // Tells, through errorOccurred, why a picture of pasted text cannot be shown.
    void reportPictureProblems(const RichDocument &document);
    // Applies the change to the cell model of every selected cell, as one undo step.
    void editSelectedCells(const std::function<void(TableCell &)> &change);

    void insertItem(Item item);
    void insertMime(const QMimeData *source, std::optional<PasteFormat> format);
    // The selected range, or one range per selected cell.
    [[nodiscard]] QList<std::pair<int, int>> selectionRanges() const;
    void forSelectedText(const std::function<void(QTextCursor &range, const QTextCharFormat &format)> &function);
    void forSelectedBlocks(const std::function<void(QTextCursor &cursor, const QTextBlock &block)> &function);
    void setBlockStyle(QTextCursor &cursor, const QTextBlock &block, int paraStyle);
    QTextCursor itemCursor(const ItemPosition &position) const;
    void updateCurrentTextStyle();
    void refreshCellFormats(QTextTable *table);

    QTextCursor m_groupCursor;
    int m_groupDepth = 0;
    int m_currentTextStyle = 0;
    int m_lastTextStyle = 0;
    bool m_resettingTyping = false;
    bool m_pasting = false;
    bool m_dropping = false;
    std::function<int(int, int)> m_styleConversion;
    std::function<int(int, int)> m_paraConversion;
    std::function<bool()> m_pasteHandler;
    PictureImport m_pictureImport;
    std::unique_ptr<LiveSpelling> m_spelling;
};

} // namespace richtext
