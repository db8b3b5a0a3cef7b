/*
 * Shows the pictures of the program's Emotions folder in a viewer and turns that viewer into a
 * picker for a rich editor. A fill rebuilds the whole document from the folder, so a changed
 * folder shows up at the next fill. The mouse is handled by an event filter that the first fill
 * attaches to the view and later fills reuse with another editor. The view's own text selection is
 * the shared state: a mouse move sets it, and a press reads the picture back out of it.
 */
#include "mainwindow/EmoticonPanel.h"

#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/Item.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/ProgramDir.h"
#include "shell/Drawing.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

using richtext::DocumentViewer;
using richtext::RichEditor;

namespace {

// The mouse over the emoticon view: hovering selects the picture under it
// (the last one stays selected off the pictures), any button inserts the
// selected picture. The view does nothing else with the mouse.
class EmoticonMouse final : public QObject
{
public:
    // The view owns the filter as its parent, so m_view stays valid for the filter's whole life.
    // The filter sits on the viewport because a scroll area receives its mouse events there.
    EmoticonMouse(DocumentViewer *view, RichEditor *editor)
        : QObject(view)
        , m_view(view)
        , m_editor(editor)
    {
        // FillEmotionsMenu looks the filter up by this name, so the two literals must stay equal.
        setObjectName(QStringLiteral("EmoticonMouse"));
        view->viewport()->installEventFilter(this);
    }

    void setEditor(RichEditor *editor) { m_editor = editor; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
            SetArrowCursor(m_view->viewport());
            selectPictureAt(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        case QEvent::MouseButtonPress:
            SetArrowCursor(m_view->viewport());
            insertSelectedPicture();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return false;
        }
    }

private:
    void selectPictureAt(const QPoint &point)
    {
        // Mouse points are relative to the viewport, the layout counts from the document's top: y
        // 10 in a view scrolled down by 100 is y 110 in the document.
        const QPointF inDocument
            = point + QPointF(m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value());
        // An exact hit gives -1 off the content, and the return then leaves the earlier selection
        // standing.
        const int position = m_view->document()->documentLayout()->hitTest(inDocument, Qt::ExactHit);
        if (position < 0)
            return;
        QTextCursor picture(m_view->document());
        picture.setPosition(position);
        // A picture takes up one character, so the selection spans one position. The cursor must
        // end behind it, since charFormat() describes the character before the cursor.
        picture.setPosition(position + 1, QTextCursor::KeepAnchor);
        if (!picture.charFormat().isImageFormat())
            return;
        m_view->setTextCursor(picture);
        m_view->viewport()->update();
    }

    void insertSelectedPicture()
    {
        if (!m_editor || m_editor->isReadOnly())
            return;
        const richtext::RichDocument selection = m_view->selectionDocument();
        const QList<richtext::Item> &items = selection.items();
        const auto picture
            = std::find_if(items.begin(), items.end(), [](const richtext::Item &item) { return item.isPicture(); });
        if (picture == items.end())
            return;
        m_editor->insertPicture(picture->picture, 0, 0, richtext::VAlign::Baseline);
        m_editor->setFocus();
    }

    DocumentViewer *m_view;
    // Becomes null when the editor is destroyed, and a press on the view then inserts nothing.
    QPointer<RichEditor> m_editor;
};

// The file holds a picture the editor can show.
bool loadsAsPicture(const richtext::Picture &picture)
{
    if (picture.isNull() || picture.format().isEmpty())
        return false;
    // Metafiles are judged by their stated size alone; the other formats must yield a decoded
    // image.
    if (picture.format() == "wmf" || picture.format() == "emf")
        return picture.size().isValid() && !picture.size().isEmpty();
    return !picture.image().isNull();
}

} // namespace

QString EmotionsFolder()
{
    return vcl::ProgramPath(QStringLiteral("Emotions"));
}

const QStringList &EmoticonExtensions()
{
    static const QStringList extensions
        = {QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
           QStringLiteral("bmp"), QStringLiteral("ico"), QStringLiteral("emf"), QStringLiteral("wmf")};
    return extensions;
}

void FillEmotionsMenu(DocumentViewer *view, RichEditor *editor)
{
    if (!view)
        return;
    // A second filter would compete for the same events, so a view that has one only gets its
    // editor replaced. A null editor is accepted and makes presses do nothing.
    if (auto *mouse = view->findChild<EmoticonMouse *>(QStringLiteral("EmoticonMouse"), Qt::FindDirectChildrenOnly))
        mouse->setEditor(editor);
    else
        new EmoticonMouse(view, editor);
    // A click on a picture must not take the focus from the editor.
    view->setFocusPolicy(Qt::NoFocus);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // One paragraph: an empty text, then the pictures in the folder's order.
    richtext::RichDocument document;
    document.addText(QString());
    const QFileInfoList files
        = QDir(EmotionsFolder())
              .entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        // The suffix is lowered before the comparison, so "Smile.GIF" counts like "smile.gif".
        if (!EmoticonExtensions().contains(file.suffix().toLower()))
            continue;
        QFile input(file.filePath());
        if (!input.open(QIODevice::ReadOnly))
            continue;
        const richtext::Picture picture = richtext::Picture::fromData(input.readAll());
        if (!loadsAsPicture(picture))
            continue;
        document.addItem(richtext::Item::makeHotPicture(picture, QString()), false);
    }
    view->setRichDocument(document);
}
