#include "editor/PasteAndPictures.h"

#include "platform/richtext/RichEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QUrl>

#include <cmath>

using namespace richtext;

namespace {

constexpr int PasteRunning = 1;

// Larger files are taken for no picture a pasted document means to show.
constexpr qint64 MaxImportedPictureBytes = 64ll * 1024 * 1024;

int startOffset(const Item &item)
{
    return item.kind == ItemKind::Text ? 1 : 0;
}

// The caret's item; the whole selection is the caret's item when there is none.
int caretItem(const DocumentView &view)
{
    return view.caret().item;
}

// Proportional height at the given width; the ratio is held in single
// precision and the quotient truncated, as pictures have always been sized.
int proportionalHeight(QSize picture, int width)
{
    const float ratio = float(picture.width()) / float(picture.height());
    return int(std::trunc(float(width) / ratio));
}

} // namespace

Picture ImportPastedPicture(const QString &location)
{
    const QUrl url(location);
    QString path;
    if (url.isLocalFile())
        path = url.toLocalFile();
    else if (QDir::isAbsolutePath(location))
        path = location;
    const QFileInfo info(path);
    // Only a plain file: a device or a pipe could be read for ever.
    if (path.isEmpty() || !info.isFile() || info.size() > MaxImportedPictureBytes)
        return {};
    QFile file(info.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Picture picture = Picture::fromData(file.readAll());
    return picture.format().isEmpty() ? Picture() : picture;
}

TLentPictureImport::TLentPictureImport(RichEditor &editor)
    : m_editor(editor)
    , m_own(editor.pictureImport())
{
    editor.setPictureImport(ImportPastedPicture);
}

TLentPictureImport::~TLentPictureImport()
{
    m_editor.setPictureImport(std::move(m_own));
}

int AvailablePictureWidth(const RichEditor &editor)
{
    const QMargins margins = editor.contentsMargins();
    return editor.viewport()->width() - 2 * (margins.left() + margins.right());
}

std::optional<QSize> FittedPictureSize(QSize picture, int available)
{
    if (available <= 0 || picture.width() <= 0 || picture.height() <= 0 || available >= picture.width())
        return std::nullopt;
    return QSize(available, proportionalHeight(picture, available));
}

void FitPicturesToEditorWidth(RichEditor &editor, int first, int last)
{
    if (first < 0 || last < 0 || first > last)
        return;
    // One reading of the part for the whole range, and none to find the
    // caret's item: a long paste must not read its document again and again.
    const QList<CellStep> cells = editor.caretCells();
    const int available = AvailablePictureWidth(editor);
    const bool fitted = editor.resizePictures(cells, first, last, [available](const Item &picture) {
        return FittedPictureSize(picture.picture.size(), available);
    });
    if (fitted)
        editor.setCaret({cells, last, editor.caret().offset});
}

void GetSelectedItemRange(const DocumentView &view, int &first, int &last)
{
    if (!view.textCursor().hasSelection()) {
        first = last = caretItem(view);
        return;
    }
    const auto [from, to] = view.selectionBounds();
    first = from.item;
    last = to.item;
    if (from.cells != to.cells)
        return;
    if (from.offset >= view.item(from).endOffset())
        ++first;
    if (to.offset <= startOffset(view.item(to)))
        --last;
}

std::optional<ItemPosition> GetSingleSelectedItem(const DocumentView &view)
{
    int first = -1;
    int last = -1;
    GetSelectedItemRange(view, first, last);
    if (first < 0 || first != last)
        return std::nullopt;
    return ItemPosition{view.selectionBounds().first.cells, first, 0};
}

void EditorPaste(RichEditor &editor, bool &doDefault)
{
    if (editor.tag() == PasteRunning)
        return;
    editor.setTag(PasteRunning);
    // The paste and the fitting of its pictures undo as one step.
    editor.beginUndoGroup();
    const auto reset = qScopeGuard([&editor] {
        editor.endUndoGroup();
        editor.setTag(0);
    });
    // What was pasted lies between where the selection started and the
    // caret after it; only that stretch is read, however long the document.
    const int from = editor.textCursor().selectionStart();
    {
        const TLentPictureImport import(editor);
        editor.paste();
    }
    doDefault = false;
    const int available = AvailablePictureWidth(editor);
    editor.resizePicturesBetween(from, editor.textCursor().position(), [available](const Item &picture) {
        return FittedPictureSize(picture.picture.size(), available);
    });
    editor.ensureCursorVisible();
}

void EditorBeforeOleDrop(RichEditor &editor, const ItemPosition &dropPoint)
{
    // A move inside the editor takes the selection away first: counting from
    // the earlier of the two keeps the dropped items in the range.
    int first = dropPoint.item;
    if (editor.textCursor().hasSelection() && editor.caret().cells == dropPoint.cells) {
        int selectionFirst = first;
        int selectionLast = first;
        GetSelectedItemRange(editor, selectionFirst, selectionLast);
        first = qMin(first, selectionFirst);
    }
    editor.setTag(qMax(0, first));
}

void EditorAfterOleDrop(RichEditor &editor)
{
    const int first = editor.tag();
    editor.setTag(0);
    FitPicturesToEditorWidth(editor, first, caretItem(editor));
}

QSize InsertedPictureSize(const RichEditor &editor, QSize picture)
{
    const int available = AvailablePictureWidth(editor);
    if (available <= 0 || available >= picture.width() || picture.height() <= 0)
        return picture;
    // The larger side is held to the larger of the width and its height.
    const int largest = qMax(available, proportionalHeight(picture, available));
    const int side = qMax(picture.width(), picture.height());
    if (side <= largest)
        return picture;
    const double scale = double(largest) / double(side);
    return QSize(qMax(1, int(std::lround(picture.width() * scale))),
                 qMax(1, int(std::lround(picture.height() * scale))));
}

QList<QMetaObject::Connection> InstallPasteAndDropHandlers(RichEditor &editor)
{
    RichEditor *target = &editor;
    editor.setPasteHandler([target] {
        bool doDefault = true;
        EditorPaste(*target, doDefault);
        return !doDefault;
    });
    return {QObject::connect(&editor, &RichEditor::aboutToDrop, &editor,
                             [target](const ItemPosition &at) { EditorBeforeOleDrop(*target, at); }),
            QObject::connect(&editor, &RichEditor::dropped, &editor, [target] { EditorAfterOleDrop(*target); })};
}
