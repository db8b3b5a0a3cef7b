/*
 * Fills the open entry's two lists, files and recordings, from the Attachments table and shows the
 * name, description and details of the selected row. LoadAttachmentLists clears and refills each
 * list with its signals blocked, then has the kept row selected and its details fetched by a
 * separate query on that one ID. Each item carries its attachment ID in Qt::UserRole, which is how
 * selection and details find the row again. All reading goes through the caller's transaction, and
 * the widgets are those of the global DiaryView.
 */
#include "records/AttachmentLists.h"

#include "platform/fb/Fb.h"
#include "records/AttachmentFiles.h"
#include "records/DiaryView.h"
#include "editor/CommandPictures.h"
#include "shell/Helpers.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The same number as RecordingIdRole, so the selection functions below work on both lists alike.
constexpr int AttachmentIdRole = Qt::UserRole;

// The text after the last dot, without the dot: "a.tar.gz" gives "gz"; a name without a dot, or
// one that ends in a dot, gives an empty text.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QIcon thumbnail(const QByteArray &bytes)
{
    QImage image;
    image.loadFromData(bytes);
    QImage bitmap(32, 32, QImage::Format_ARGB32);
    bitmap.fill(Qt::transparent);
    // Bytes that cannot be decoded leave the transparent square, so the row gets an empty icon. A
    // decoded picture keeps its proportions: 64 x 32 becomes 32 x 16.
    if (!image.isNull())
        bitmap = image.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    return QIcon(QPixmap::fromImage(bitmap));
}

// Description lines, each ended by CR LF as they are stored.
QString descriptionText(const QString &stored)
{
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Only one line end is taken off, the one that closes the last line. A blank line at the end
    // of the description survives: "a", CR LF, CR LF is shown as "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

qint64 SelectedAttachmentId(const QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    return list->count() > 0 && item ? item->data(AttachmentIdRole).toLongLong() : 0;
}

void SelectAttachmentId(QListWidget *list, qint64 id)
{
    // When no row carries the ID the current row stays as it was; selectAndShow relies on this and
    // picks row 0 beforehand.
    for (int row = 0; id != 0 && row < list->count(); ++row)
        if (list->item(row)->data(AttachmentIdRole).toLongLong() == id) {
            list->setCurrentRow(row);
            return;
        }
}

// Cuts at the last dot: "trip.jpg" gives "trip", "a.tar.gz" gives "a.tar". The part cut off is
// what NameWithStoredExtension puts back when the name is edited.
QString AttachmentDisplayName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString AttachmentDetailsLine(const QString &name, int type, bool isRecording, qint64 size, const QDate &date)
{
    QString typeText;
    if (isRecording) {
        if (type == 0)
            typeText = DiaryView->VideoDiaryText;
        else if (type == 1)
            typeText = DiaryView->AudioDiaryText;
    } else {
        typeText = DiaryView->FileTypeText;
        const QString extension = extensionOf(name);
        // Only the first "%s" is filled: "%s file" and "trip.jpg" give "JPG file". A text without
        // the mark is dropped, and the bare extension is shown in its own case.
        if (typeText.contains(QStringLiteral("%s")))
            typeText.replace(typeText.indexOf(QStringLiteral("%s")), 2, extension.toUpper());
        else
            typeText = extension;
    }
    return typeText + QStringLiteral(";  ") + DiaryView->SizeLabelText + QLatin1Char(' ') + FormatFileSize(size)
        + QStringLiteral(";  ") + DiaryView->DateLabelText + QLatin1Char(' ')
        + QLocale().toString(date, QLocale::ShortFormat);
}

namespace {

// Selects the item of the kept ID, else the first, and shows its details
// (empty ones for an empty list).
void selectAndShow(fb::Transaction &read, QListWidget *list, qint64 kept, bool isRecording)
{
    // Selecting a row here must not set off the slots of a user's selection; the details are shown
    // once, by the call at the end.
    const QSignalBlocker blocker(list);
    if (list->count() > 0) {
        list->setCurrentRow(0);
        SelectAttachmentId(list, kept);
    }
    const QListWidgetItem *item = list->count() > 0 ? list->currentItem() : nullptr;
    ShowAttachmentDetails(read, item ? item->data(AttachmentIdRole).toString() : QString(), isRecording);
}

void fillFiles(fb::Transaction &read, QListWidget *files, qint64 entryId)
{
    files->setUpdatesEnabled(false);
    fb::Statement query(read,
                        QStringLiteral("Select ID, Name, Info_2, Att_Size from Attachments "
                                       "where Type = 2 and Owner_ID = :Owner_ID"));
    query.setParam(QStringLiteral("Owner_ID"), entryId);
    query.open();
    while (query.next()) {
        auto *item = new QListWidgetItem(thumbnail(query.value(2).toByteArray()),
                                         ShownAttachmentName(query.value(1).toString()) + QStringLiteral(" (")
                                             + FormatFileSize(query.value(3).toLongLong()) + QLatin1Char(')'));
        item->setData(AttachmentIdRole, query.value(0).toLongLong());
        files->addItem(item);
    }
    // Sorted once, after the last row is in. The sort compares the whole caption, the size in
    // brackets included.
    files->sortItems();
    files->setUpdatesEnabled(true);
}

void fillRecordings(fb::Transaction &read, QListWidget *recordings, qint64 entryId)
{
    recordings->setUpdatesEnabled(false);
    fb::Statement query(read,
                        QStringLiteral("Select ID, Type, Name, Att_Size from Attachments "
                                       "where (Type = 0 or Type = 1) and Owner_ID = :Owner_ID"));
    query.setParam(QStringLiteral("Owner_ID"), entryId);
    query.open();
    while (query.next())
        recordings->addItem(NewRecordingItem(query.value(0).toLongLong(), query.value(1).toInt(),
                                             query.value(2).toString(), query.value(3).toLongLong()));
    recordings->setUpdatesEnabled(true);
}

// Paints a recording's row as two columns: the picture and name, and at the
// right its size.
class RecordingItemDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // At least the design's width, and room for the longest size text.
    static int sizeColumnWidth(const QFontMetrics &metrics)
    {
        // With the text 70 pixels wide the column is 78; with 48 it would be 56, so the 60 of the
        // design holds.
        return std::max(RecordingSizeColumnWidth, metrics.horizontalAdvance(QStringLiteral("999.99 MB")) + 8);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        const int column = sizeColumnWidth(option.fontMetrics);
        // QRect::right() is the last pixel inside, hence the + 1: a row from 0 with width 200 has
        // right() 199, and a column of 60 starts at 140 and ends at 199.
        const QRect sizeRect(option.rect.right() - column + 1, option.rect.top(), column, option.rect.height());
        // The name is cut short before the size column; the selection spans both.
        const int nameWidth = sizeRect.left() - option.rect.left() - row.decorationSize.width() - 8;
        // In that row a 16 pixel picture leaves 140 - 16 - 8 = 116 pixels for the name. A very
        // narrow list would give a negative width, which is raised to 0.
        row.text = row.fontMetrics.elidedText(row.text, Qt::ElideRight, std::max(nameWidth, 0));
        QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // Drawn by the style directly, because the base class's paint would fill the option from
        // the index again and so bring back the uncut name.
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, option.widget);
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(sizeRect.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter,
                          FormatFileSize(index.data(RecordingSizeRole).toLongLong()));
        painter->restore();
    }

    // A row is as wide as the list, so that the sizes stand in one column at
    // its right edge; a long name is cut short instead of pushing them out.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize hint = QStyledItemDelegate::sizeHint(option, index);
        hint.rwidth() += sizeColumnWidth(option.fontMetrics);
        // Inside an item view the viewport's width replaces the computed one; the sum of name and
        // size column counts only without a view.
        if (const auto *list = qobject_cast<const QAbstractItemView *>(option.widget))
            hint.setWidth(list->viewport()->width());
        return hint;
    }
};

} // namespace

// The item belongs to no list yet; the caller owns it until it is added to one.
QListWidgetItem *NewRecordingItem(qint64 id, int type, const QString &name, qint64 size)
{
    auto *item = new QListWidgetItem(pictures::RecordingPicture(type), ShownAttachmentName(name));
    item->setData(RecordingIdRole, id);
    item->setData(RecordingTypeRole, type);
    item->setData(RecordingSizeRole, size);
    item->setToolTip(FormatFileSize(size));
    return item;
}

void PrepareRecordingsList(QListWidget *list)
{
    list->setIconSize(QSize(16, 16));
    // The row width in sizeHint depends on the viewport, so the rows have to be laid out again
    // when the list is resized.
    list->setResizeMode(QListView::Adjust);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A view does not take ownership of its delegate; the list as parent is what deletes it.
    list->setItemDelegate(new RecordingItemDelegate(list));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The selection stays visible while the list has no focus.
    QPalette colors = list->palette();
    for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colors.setColor(QPalette::Inactive, role, colors.color(QPalette::Active, role));
    list->setPalette(colors);
}

void LoadAttachmentLists(fb::Transaction &read, bool loadFiles, bool loadRecordings, qint64 entryId, qint64 keptFile,
                         qint64 keptRecording)
{
    QListWidget *files = DiaryView->attachmentsListView;
    {
        // clear() would otherwise report a change of the current item for rows that are going
        // away. The block ends with this scope; selectAndShow sets its own.
        const QSignalBlocker blocker(files);
        files->clear();
        if (loadFiles)
            fillFiles(read, files, entryId);
    }
    selectAndShow(read, files, keptFile, false);
    QListWidget *recordings = DiaryView->recordingsListView;
    {
        const QSignalBlocker blocker(recordings);
        recordings->clear();
        if (loadRecordings)
            fillRecordings(read, recordings, entryId);
    }
    selectAndShow(read, recordings, keptRecording, true);
}

void ShowAttachmentDetails(fb::Transaction &read, const QString &attachmentId, bool isRecording)
{
    QString name;
    QString description;
    QString details;
    bool ok = false;
    // An empty or non-numeric ID skips the query, and a deleted row yields nothing; in both cases
    // the three texts stay empty and clear the boxes.
    const qint64 id = attachmentId.toLongLong(&ok);
    if (ok) {
        fb::Statement query(read,
                            QStringLiteral("Select Type, Name, Att_Size, Att_Date, Description "
                                           "from Attachments where ID = :ID"));
        query.setParam(QStringLiteral("ID"), id);
        query.open();
        if (query.next()) {
            name = ShownAttachmentName(query.value(1).toString());
            description = descriptionText(query.value(4).toString());
            details = AttachmentDetailsLine(name, query.value(0).toInt(), isRecording, query.value(2).toLongLong(),
                                            query.value(3).toDateTime().date());
            // The extension is cut only after the details line has been made, since that line
            // takes the file's type from it.
            if (!isRecording)
                name = AttachmentDisplayName(name);
        }
    }
    // Filling the boxes stores nothing.
    QLineEdit *nameBox = isRecording ? DiaryView->recordingNameEdit : DiaryView->attachmentNameEdit;
    QPlainTextEdit *descriptionBox
        = isRecording ? DiaryView->recordingDescriptionMemo : DiaryView->attachmentDescriptionMemo;
    // Both blockers last to the end of the function, so they cover the two calls that fill the
    // boxes.
    const QSignalBlocker nameBlocker(nameBox);
    const QSignalBlocker descriptionBlocker(descriptionBox);
    nameBox->setText(name);
    descriptionBox->setPlainText(description);
    if (isRecording) {
        DiaryView->recordingDetailsLabel->setText(details);
    } else {
        DiaryView->attachmentDetailsPaintBox->setToolTip(details);
        DiaryView->attachmentDetailsPaintBox->update();
    }
}
