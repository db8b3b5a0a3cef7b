/*
 * Shows the report's pages in a Qt preview widget that asks RVPrint1 to print into the printer it
 * supplies. The toolbar drives paging and zoom, and the widget's previewChanged signal brings the
 * zoom box and page label back in line with what is shown. ZoomUpdating marks the moments when
 * code, not the user, changes the zoom box. The two named zoom texts serve both as list entries
 * and as the words ApplyZoomText compares with, so they must match in both places.
 */
#include "printing/PagePreviewForm.h"

#include "editor/RichTextActions.h"
#include "platform/richtext/RichPrint.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/ReportSave.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>

TPrintPreviewFrm2 *PrintPreviewFrm2 = nullptr;

TPrintPreviewFrm2::TPrintPreviewFrm2(QWidget *parent)
    : QDialog(parent)
{
    // The global points to the newest preview; the destructor resets it.
    PrintPreviewFrm2 = this;
    setObjectName(QStringLiteral("PrintPreviewFrm2"));
    // The form deletes itself on closing, so it has to be created with new, and a caller should
    // reach it through PrintPreviewFrm2 afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Print Preview"));
    setMinimumSize(600, 400);
    resize(800, 700);

    previewToolBar = new QToolBar(this);
    previewToolBar->setObjectName(QStringLiteral("dxBarManagerPrintPreviewBar1"));
    printButton = previewToolBar->addAction(QStringLiteral("Print..."));
    printButton->setObjectName(QStringLiteral("dxBarButtonPrint"));
    // Without the editing module, or without that action, the toolbar simply has no Page Setup
    // button.
    if (RichTextActionsDM)
        if (QAction *setup = RichTextActionsDM->Action(QStringLiteral("ActionPageSetup1")))
            previewToolBar->addAction(setup);
    zoomLabel = new QLabel(QStringLiteral("Zoom:"), previewToolBar);
    previewToolBar->addWidget(zoomLabel);
    zoomComboBox = new QComboBox(previewToolBar);
    zoomComboBox->setObjectName(QStringLiteral("dxBarComboZoom"));
    zoomComboBox->setEditable(true);
    zoomComboBox->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is applied as typed, not completed to an entry of the list.
    zoomComboBox->setCompleter(nullptr);
    zoomComboBox->setFixedWidth(135);
    previewToolBar->addWidget(zoomComboBox);
    firstPageButton = previewToolBar->addAction(QStringLiteral("First"));
    firstPageButton->setObjectName(QStringLiteral("dxBarButtonFirst"));
    previousPageButton = previewToolBar->addAction(QStringLiteral("Previous"));
    previousPageButton->setObjectName(QStringLiteral("dxBarButtonPrevious"));
    pageNumberLabel = new QLabel(previewToolBar);
    pageNumberLabel->setObjectName(QStringLiteral("dxBarStaticPageNumber"));
    pageNumberLabel->setToolTip(QStringLiteral("Page Number"));
    previewToolBar->addWidget(pageNumberLabel);
    nextPageButton = previewToolBar->addAction(QStringLiteral("Next"));
    nextPageButton->setObjectName(QStringLiteral("dxBarButtonNext"));
    lastPageButton = previewToolBar->addAction(QStringLiteral("Last"));
    lastPageButton->setObjectName(QStringLiteral("dxBarButtonLast"));
    auto *spacer = new QWidget(previewToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    previewToolBar->addWidget(spacer);
    closeButton = previewToolBar->addAction(QStringLiteral("Close"));
    closeButton->setObjectName(QStringLiteral("dxBarButtonClose"));

    // The preview works on the shared report printer, so its paper and orientation are the ones
    // the pages are laid out for.
    RVPrintPreview1 = new QPrintPreviewWidget(&ReportPrinter(), this);
    RVPrintPreview1->setObjectName(QStringLiteral("RVPrintPreview1"));
    RVPrintPreview1->setStyleSheet(QStringLiteral("QGraphicsView { background: rgb(144, 153, 174); }"));
    // Called each time the widget needs its pages, at first showing and after updatePreview; the
    // printer passed in records the pages for the screen.
    connect(RVPrintPreview1, &QPrintPreviewWidget::paintRequested, this,
            [](QPrinter *printer) { RVPrint1().print(printer); });
    // Covers changes that come from the widget itself, such as a new fit after resizing or another
    // page reached by scrolling.
    connect(RVPrintPreview1, &QPrintPreviewWidget::previewChanged, this, [this] {
        showZoom();
        UpdatePageLabel();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(previewToolBar);
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Panel1"));
    frame->setFrameShape(QFrame::Box);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    frameLayout->addWidget(RVPrintPreview1);
    layout->addWidget(frame, 1);

    connect(printButton, &QAction::triggered, this, [this] {
        // Closing only schedules the deletion, so the lambda can go on to print; it uses no member
        // of the form after this.
        close();
        rvActionPrint1Execute();
    });
    connect(firstPageButton, &QAction::triggered, this, &TPrintPreviewFrm2::First);
    connect(previousPageButton, &QAction::triggered, this, &TPrintPreviewFrm2::Previous);
    connect(nextPageButton, &QAction::triggered, this, &TPrintPreviewFrm2::Next);
    connect(lastPageButton, &QAction::triggered, this, &TPrintPreviewFrm2::Last);
    connect(closeButton, &QAction::triggered, this, &QWidget::close);
    connect(zoomComboBox, &QComboBox::textActivated, this, [this] {
        if (!ZoomUpdating)
            ApplyZoomText();
    });
    // A typed zoom is entered with Enter: a box that inserts nothing into its
    // list reports no activation for a text that is not one of its entries.
    connect(zoomComboBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!ZoomUpdating)
            ApplyZoomText();
    });

    // The language comes before the list, because fillZoomList takes its last two entries from the
    // texts set here.
    ApplyLanguage();
    fillZoomList();
    ApplyFormColor();
    ApplySavedShortcuts(this, SettingsInRegistry());
}

TPrintPreviewFrm2::~TPrintPreviewFrm2()
{
    // Compares first, so an older preview that is deleted late does not clear the pointer to a
    // newer one.
    if (PrintPreviewFrm2 == this)
        PrintPreviewFrm2 = nullptr;
}

void TPrintPreviewFrm2::fillZoomList()
{
    ZoomUpdating = true;
    // Clearing the list and filling it again changes the edit text, as the first item added to an
    // empty box becomes current. The text is kept and put back, so the box does not jump to 200%.
    const QString text = zoomComboBox->currentText();
    zoomComboBox->clear();
    zoomComboBox->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                            QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"),
                            PageWidthText, WholePageText});
    zoomComboBox->setEditText(text);
    ZoomUpdating = false;
}

void TPrintPreviewFrm2::ApplyLanguage()
{
    // The defaults are set before the check for a language file, so these three texts hold usable
    // words even without one. They also serve as the fallback for keys the language file lacks.
    PageWidthText = QStringLiteral("Page width");
    WholePageText = QStringLiteral("Whole page");
    OfWord = QStringLiteral("of");
    if (!LanguageFile())
        return;
    const QString print = QStringLiteral("Print");
    setWindowTitle(GetLanguageString(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Print Preview"),
                                     QStringLiteral("Print Preview")));
    printButton->setText(AddEllipsis(GetLanguageString(QStringLiteral("Toolbars"), print, print)));
    closeButton->setText(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Close"), QStringLiteral("Close")));
    const QString zoom = GetLanguageString(print, QStringLiteral("Zoom"), QStringLiteral("Zoom"));
    zoomLabel->setText(AddColon(zoom));
    zoomComboBox->setToolTip(zoom);
    pageNumberLabel->setToolTip(GetLanguageString(print, QStringLiteral("Page Number"), QStringLiteral("Page Number")));
    const QList<std::pair<QAction *, QString>> pages = {{firstPageButton, QStringLiteral("First Page")},
                                                        {previousPageButton, QStringLiteral("Previous Page")},
                                                        {nextPageButton, QStringLiteral("Next Page")},
                                                        {lastPageButton, QStringLiteral("Last Page")}};
    // The key doubles as the English fallback.
    for (const auto &[button, key] : pages)
        button->setText(GetLanguageString(print, key, key));
    PageWidthText = GetLanguageString(print, QStringLiteral("Page width"), PageWidthText);
    WholePageText = GetLanguageString(print, QStringLiteral("Whole page"), WholePageText);
    OfWord = GetLanguageString(print, QStringLiteral("of"), OfWord);
}

void TPrintPreviewFrm2::ApplyFormColor()
{
    ApplyWindowColor(this);
}

void TPrintPreviewFrm2::showZoom()
{
    ZoomUpdating = true;
    // Rounds to a whole percent: a factor of 0.667 shows as 67%. After a fit to width or page the
    // box therefore shows the resulting percentage, not the words chosen.
    zoomComboBox->setEditText(QString::number(qRound(RVPrintPreview1->zoomFactor() * 100)) + QLatin1Char('%'));
    ZoomUpdating = false;
}

void TPrintPreviewFrm2::ApplyZoomText()
{
    QString text = zoomComboBox->currentText().trimmed();
    // Compared exactly, including case, with the translated text, before any attempt to read a
    // number.
    if (text == PageWidthText) {
        RVPrintPreview1->fitToWidth();
        showZoom();
        return;
    }
    if (text == WholePageText) {
        RVPrintPreview1->fitInView();
        showZoom();
        return;
    }
    // Only one percent sign is taken off, and spaces before it stay: "75%" becomes 75, while "75
    // %" fails the pattern and is refused.
    if (text.endsWith(QLatin1Char('%')))
        text.chop(1);
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    // Text that is no whole number becomes 0, and so does a number too large for int, so both fall
    // under the lower limit and share the warning below. "12.5" is refused this way, "+80" is
    // accepted as 80.
    const int percent = number.match(text).hasMatch() ? text.toInt() : 0;
    if (percent < 10 || percent > 500) {
        const QString english = QStringLiteral("Invalid input value. Please enter a value between <%v1> and <%v2>.");
        // Lives until the return, so it spans the whole time the message box is open.
        const vcl::GuardedMessageShowing showing;
        vcl::MessageBox::show(FormatTwoValues(GetMessageString(QStringLiteral("Application message4"), english),
                                              english, QStringLiteral("10"), QStringLiteral("500")),
                              vcl::MsgIcon::Warning);
        return;
    }
    // Leaves a fit mode, in which the widget would work out its own factor again on resizing. A
    // typed 150 becomes the factor 1.5.
    RVPrintPreview1->setZoomMode(QPrintPreviewWidget::CustomZoom);
    RVPrintPreview1->setZoomFactor(percent / 100.0);
    // Writes the applied value back in its standard form, so a typed "80" turns into "80%".
    showZoom();
}

void TPrintPreviewFrm2::UpdatePageLabel()
{
    const int page = RVPrintPreview1->currentPage();
    const int count = RVPrintPreview1->pageCount();
    pageNumberLabel->setText(QStringLiteral("%1 %2 %3").arg(page).arg(OfWord).arg(count));
    // On a one-page report both pairs are off, since the page is the first and the last at once.
    firstPageButton->setEnabled(page != 1);
    previousPageButton->setEnabled(page != 1);
    nextPageButton->setEnabled(page != count);
    lastPageButton->setEnabled(page != count);
}

void TPrintPreviewFrm2::RefreshPages()
{
    // Triggers paintRequested again, which prints the component's current pages into the preview.
    RVPrintPreview1->updatePreview();
}

void TPrintPreviewFrm2::goToPage(int page)
{
    // The one place that limits page numbers, so the paging methods may ask for a page outside the
    // report. With 5 pages, Next on page 5 asks for 6 and stays on 5, and Previous on page 1 asks
    // for 0 and stays on 1. The inner qMax keeps the upper limit at 1 when there are no pages yet,
    // as qBound needs a minimum not above the maximum.
    RVPrintPreview1->setCurrentPage(qBound(1, page, qMax(1, RVPrintPreview1->pageCount())));
    UpdatePageLabel();
}

void TPrintPreviewFrm2::First()
{
    goToPage(1);
}

void TPrintPreviewFrm2::Previous()
{
    goToPage(RVPrintPreview1->currentPage() - 1);
}

void TPrintPreviewFrm2::Next()
{
    goToPage(RVPrintPreview1->currentPage() + 1);
}

void TPrintPreviewFrm2::Last()
{
    goToPage(RVPrintPreview1->pageCount());
}

void TPrintPreviewFrm2::keyPressEvent(QKeyEvent *event)
{
    // F1 ends here; other keys go on to QDialog, which handles Escape.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(6);
        return;
    }
    QDialog::keyPressEvent(event);
}
