#pragma once

#include "platform/richtext/RichDocument.h"

#include <QDateTime>
#include <QFont>
#include <QImage>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace richtext {

class TextDocument;

struct PageSetup
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm = QMarginsF(20, 20, 20, 20);
};

// A page header or footer: its text may hold "&p" (page number), "&P" (page
// count), "&d" (date) and "&t" (time); the alignment is "Left", "Center" or
// "Right", and any other value paints nothing.
struct PageBand
{
    QString text;
    QFont font;
    QString alignment = QStringLiteral("Center");
    bool onFirstPage = true;
};

// Paginates a document on pages of a given size and margins and paints its
// pages, with header and footer, on a printer, a PDF file or a preview image.
class RichPrint
{
public:
    RichPrint();
    ~RichPrint();
    RichPrint(const RichPrint &) = delete;
    RichPrint &operator=(const RichPrint &) = delete;

    void setDocument(const RichDocument &document);
    void setPageSetup(const PageSetup &setup);
    [[nodiscard]] const PageSetup &pageSetup() const { return m_setup; }
    void setHeader(const PageBand &header) { m_header = header; }
    void setFooter(const PageBand &footer) { m_footer = footer; }
    // Called for every page before the header and footer are painted.
    void setPagePrepaint(
        std::function<void(QPainter *painter, int page, const QRectF &pageRect, const QRectF &printArea)> function);
    // The clock used for "&d" and "&t".
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

    [[nodiscard]] int pageCount() const;
    // Paints page 1..pageCount() into pageRect, in the painter's device units.
    void paintPage(QPainter *painter, int page, const QRectF &pageRect) const;
    [[nodiscard]] QImage renderPage(int page, qreal dotsPerInch = 96) const;
    // Prints the pages the printer's range names, all when it names none.
    void print(QPrinter *printer) const;
    void print(QPagedPaintDevice *device, int fromPage, int toPage) const;
    // Throws FormatError when the file cannot be written.
    void printToPdf(const QString &filePath) const;

    [[nodiscard]] static QString expandHeaderFooterText(const QString &text, int page, int pageCount,
                                                        const QDateTime &now, const QLocale &locale = QLocale());

private:
    void paginate() const;
    void paintBand(QPainter *painter, const PageBand &band, int page, const QRectF &printArea, bool header,
                   qreal scale) const;
    [[nodiscard]] QSizeF printAreaPixels() const;

    std::unique_ptr<TextDocument> m_document;
    PageSetup m_setup;
    PageBand m_header;
    PageBand m_footer;
    std::function<void(QPainter *, int, const QRectF &, const QRectF &)> m_prepaint;
    std::function<QDateTime()> m_clock;
    mutable bool m_paginated = false;
};

// The header or footer text with "&p" replaced by the page number, "&P" by
// the page count, "&d" by today's date (short form) and "&t" by the time
// (long form), in the system's locale.
[[nodiscard]] QString ExpandHeaderFooterText(const QString &text, int pageNo, int pageCount);

// Paints the page header just above and the page footer just below the print
// area of one page, each on one line, for every page painted on paper or in
// a preview. A band paints nothing when its text is empty, on page 1 when it
// is not for the first page, or when its alignment is none of the three.
void RVPrint1PagePrepaint(QPainter *painter, int pageNo, int pageCount, const QRectF &printArea, const PageBand &header,
                          const PageBand &footer);

} // namespace richtext
