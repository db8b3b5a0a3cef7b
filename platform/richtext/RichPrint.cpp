/*
 * Lays out a document at a fixed 96 dpi, cuts it into pages and paints them with header and footer
 * on whatever device the painter works on. Setting a document or a page setup only drops the
 * pagination; the next pageCount() or paintPage() sets the page size again, so both may be set in
 * any order. Images, printers and PDF files all go through paintPage(), which shifts and scales
 * the layout until one page's slice lies in the print area. The free functions at the end paint
 * the same kind of bands for callers that bring their own page count and print area.
 */
#include "platform/richtext/RichPrint.h"

#include "platform/richtext/Error.h"
#include "platform/richtext/TextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace richtext {

namespace {

// Documents are laid out in pixels of 96 dpi whatever the screen, so that the
// same document always gives the same pages.
constexpr qreal LayoutDpi = 96;

// The layout keeps this pointer, so the image is a static that lives as long as the program.
// Nothing is painted on it; it only lends its resolution, 96 / 0.0254 rounded to 3780 dots per
// metre, to the font metrics.
QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
        return image;
    }();
    return &device;
}

qreal millimetres(qreal mm, qreal dpi)
{
    return mm / 25.4 * dpi;
}

} // namespace

// Both bands start with empty text and paint nothing. The right alignment of the footer holds
// until setFooter(), which replaces the whole band, alignment included.
RichPrint::RichPrint()
    : m_document(std::make_unique<TextDocument>())
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    m_document->documentLayout()->setPaintDevice(layoutDevice());
    m_footer.alignment = QStringLiteral("Right");
}

// Defined here because the unique_ptr needs the complete TextDocument, which the header only
// declares.
RichPrint::~RichPrint() = default;

void RichPrint::setDocument(const RichDocument &document)
{
    m_document->setRichDocument(document);
    m_paginated = false;
}

void RichPrint::setPageSetup(const PageSetup &setup)
{
    m_setup = setup;
    m_paginated = false;
}

void RichPrint::setPagePrepaint(std::function<void(QPainter *, int, const QRectF &, const QRectF &)> function)
{
    m_prepaint = std::move(function);
}

// The part of the paper inside the margins, in layout pixels. A4 upright with 20 mm margins leaves
// 170 x 257 mm, which is about 642.5 x 971.3 pixels.
QSizeF RichPrint::printAreaPixels() const
{
    QSizeF paper = m_setup.pageSize.size(QPageSize::Millimeter);
    if (m_setup.orientation == QPageLayout::Landscape)
        paper.transpose();
    const QMarginsF &m = m_setup.marginsMm;
    // Margins wider than the paper would give a negative page size, so at least 10 mm remain: 210
    // - 110 - 110 = -10 becomes 10.
    const qreal width = qMax<qreal>(10, paper.width() - m.left() - m.right());
    const qreal height = qMax<qreal>(10, paper.height() - m.top() - m.bottom());
    return {millimetres(width, LayoutDpi), millimetres(height, LayoutDpi)};
}

void RichPrint::paginate() const
{
    if (m_paginated)
        return;
    m_document->setPageSize(printAreaPixels());
    m_paginated = true;
}

// Even an empty text document holds one character, its closing paragraph separator, hence the
// comparison with 1. With a count of 0 paintPage() and print() do nothing.
int RichPrint::pageCount() const
{
    paginate();
    return m_document->isEmpty() && m_document->characterCount() <= 1 ? 0 : m_document->pageCount();
}

// The replacement is case-sensitive, which keeps "&p" and "&P" apart: "&p / &P" on page 2 of 5
// gives "2 / 5".
QString RichPrint::expandHeaderFooterText(const QString &text, int page, int pageCount, const QDateTime &now,
                                          const QLocale &locale)
{
    QString result = text;
    result.replace(QLatin1String("&p"), QString::number(page));
    result.replace(QLatin1String("&P"), QString::number(pageCount));
    result.replace(QLatin1String("&d"), locale.toString(now.date(), QLocale::ShortFormat));
    result.replace(QLatin1String("&t"), locale.toString(now.time(), QLocale::LongFormat));
    return result;
}

void RichPrint::paintBand(QPainter *painter, const PageBand &band, int page, const QRectF &printArea, bool header,
                          qreal scale) const
{
    if (band.text.isEmpty() || (!band.onFirstPage && page == 1))
        return;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (band.alignment == QLatin1String("Left"))
        flags |= Qt::AlignLeft;
    else if (band.alignment == QLatin1String("Center"))
        flags |= Qt::AlignHCenter;
    else if (band.alignment == QLatin1String("Right"))
        flags |= Qt::AlignRight;
    else
        return;
    const QString text = expandHeaderFooterText(band.text, page, pageCount(), m_clock());
    painter->save();
    QFont font = band.font;
    // A font sized in pixels reports a point size of -1. It is set to 10 points, so that its size
    // follows the resolution of the device.
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const qreal height = QFontMetricsF(font, painter->device()).height();
    const qreal gap = 10 * scale;
    const QRectF rect = header ? QRectF(printArea.left(), printArea.top() - height - gap, printArea.width(), height)
                               : QRectF(printArea.left(), printArea.bottom() + gap, printArea.width(), height);
    painter->drawText(rect, flags, text);
    painter->restore();
}

void RichPrint::paintPage(QPainter *painter, int page, const QRectF &pageRect) const
{
    paginate();
    if (page < 1 || page > pageCount())
        return;
    const qreal dpi = painter->device()->logicalDpiY();
    const qreal scale = dpi / LayoutDpi;
    const QMarginsF &m = m_setup.marginsMm;
    const QRectF printArea = pageRect.adjusted(millimetres(m.left(), dpi), millimetres(m.top(), dpi),
                                               -millimetres(m.right(), dpi), -millimetres(m.bottom(), dpi));
    // The hook runs before the clip is set and in device units, so it can paint on the margins
    // too, and the text comes on top of it.
    if (m_prepaint)
        m_prepaint(painter, page, pageRect, printArea);

    const QSizeF area = printAreaPixels();
    // The layout is one tall strip with the pages below each other; page 3 starts at twice the
    // page height.
    const QRectF clip(0, (page - 1) * area.height(), area.width(), area.height());
    painter->save();
    painter->translate(printArea.topLeft());
    painter->scale(scale, scale);
    // The clip is set between the two translations: it stays on the print area while the second
    // one pulls the wanted slice of the strip up into it.
    painter->setClipRect(QRectF(QPointF(0, 0), area));
    painter->translate(0, -clip.top());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    // The default text colour comes from the application's palette and may be light; paper needs
    // black.
    context.palette.setColor(QPalette::Text, Qt::black);
    m_document->documentLayout()->draw(painter, context);
    m_document->paintExtras(painter, clip);
    // The bands lie outside the clip and are measured in device units, so clip and scale must be
    // gone before they are painted.
    painter->restore();

    paintBand(painter, m_header, page, printArea, true, scale);
    paintBand(painter, m_footer, page, printArea, false, scale);
}

// A4 at 96 dpi gives 794 x 1123 pixels, rounded up. A page number out of range gives a white
// sheet.
QImage RichPrint::renderPage(int page, qreal dotsPerInch) const
{
    QSizeF paper = m_setup.pageSize.size(QPageSize::Millimeter);
    if (m_setup.orientation == QPageLayout::Landscape)
        paper.transpose();
    QImage image(qCeil(millimetres(paper.width(), dotsPerInch)), qCeil(millimetres(paper.height(), dotsPerInch)),
                 QImage::Format_RGB32);
    // paintPage() takes its scale from the device's resolution, so the image must carry it before
    // painting starts.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(&painter, page, image.rect());
    return image;
}

void RichPrint::print(QPagedPaintDevice *device, int fromPage, int toPage) const
{
    const int count = pageCount();
    if (count == 0)
        return;
    fromPage = qBound(1, fromPage, count);
    // An end of 0 or less means the last page, and an end before the start gives the start page
    // alone: 5 to 3 of 10 prints page 5.
    toPage = toPage <= 0 ? count : qBound(fromPage, toPage, count);
    // The device gets no margins because paintPage() takes them off itself; otherwise they would
    // count twice. The layout must be set before the painter begins the first page.
    device->setPageLayout(QPageLayout(m_setup.pageSize, m_setup.orientation, QMarginsF()));
    QPainter painter(device);
    if (!painter.isActive())
        throw FormatError(QCoreApplication::translate("richtext::RichPrint", "Printing could not start."));
    const qreal dpi = device->logicalDpiX();
    QSizeF paper = m_setup.pageSize.size(QPageSize::Millimeter);
    if (m_setup.orientation == QPageLayout::Landscape)
        paper.transpose();
    const QRectF pageRect(0, 0, millimetres(paper.width(), dpi), millimetres(paper.height(), dpi));
    // The painter opens the first page itself, so a new page is asked for only between two pages.
    for (int page = fromPage; page <= toPage; ++page) {
        if (page > fromPage)
            device->newPage();
        paintPage(&painter, page, pageRect);
    }
}

void RichPrint::print(QPrinter *printer) const
{
    // In full-page mode the origin is the corner of the paper, as the page rectangle in print()
    // expects. A printer without a page range reports 0 and 0, which prints the whole document.
    printer->setFullPage(true);
    print(printer, printer->fromPage(), printer->toPage());
}

void RichPrint::printToPdf(const QString &filePath) const
{
    QPdfWriter writer(filePath);
    writer.setResolution(300);
    writer.setCreator(QStringLiteral("Quillora"));
    print(&writer, 1, -1);
}

QString ExpandHeaderFooterText(const QString &text, int pageNo, int pageCount)
{
    return RichPrint::expandHeaderFooterText(text, pageNo, pageCount, QDateTime::currentDateTime(), QLocale::system());
}

namespace {

// Works like RichPrint::paintBand(), but takes the page count from the caller, the time from the
// system clock and the scale from the painter's device.
void paintPageBand(QPainter *painter, const PageBand &band, int pageNo, int pageCount, const QRectF &printArea,
                   bool header)
{
    if (band.text.isEmpty() || (!band.onFirstPage && pageNo == 1))
        return;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    if (band.alignment == QLatin1String("Left"))
        flags |= Qt::AlignLeft;
    else if (band.alignment == QLatin1String("Center"))
        flags |= Qt::AlignHCenter;
    else if (band.alignment == QLatin1String("Right"))
        flags |= Qt::AlignRight;
    else
        return;
    const QString text = ExpandHeaderFooterText(band.text, pageNo, pageCount);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QFont font = band.font;
    if (font.pointSizeF() <= 0)
        font.setPointSizeF(10);
    painter->setFont(font);
    painter->setPen(Qt::black);
    const qreal height = QFontMetricsF(font, painter->device()).height();
    // Ten units of the layout's 96 dpi between the band and the print area.
    const qreal gap = 10 * painter->device()->logicalDpiY() / LayoutDpi;
    const QRectF bandRect = header ? QRectF(printArea.left(), printArea.top() - height - gap, printArea.width(), height)
                                   : QRectF(printArea.left(), printArea.bottom() + gap, printArea.width(), height);
    painter->drawText(bandRect, flags, text);
    painter->restore();
}

} // namespace

void RVPrint1PagePrepaint(QPainter *painter, int pageNo, int pageCount, const QRectF &printArea, const PageBand &header,
                          const PageBand &footer)
{
    paintPageBand(painter, header, pageNo, pageCount, printArea, true);
    paintPageBand(painter, footer, pageNo, pageCount, printArea, false);
}

} // namespace richtext
