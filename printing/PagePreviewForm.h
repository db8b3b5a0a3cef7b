#pragma once

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QToolBar;

// The page preview of the report window: its pages as they print, with
// header and footer, zoom and paging, Page Setup and Print.
class TPrintPreviewFrm2 final : public QDialog
{
    Q_OBJECT

public:
    explicit TPrintPreviewFrm2(QWidget *parent = nullptr);
    ~TPrintPreviewFrm2() override;

    // Applies the zoom box's text: a percentage from 10 to 500 (the "%" may
    // follow), PageWidthText or WholePageText; anything else is refused
    // with a warning and the zoom stays.
    void ApplyZoomText();
    // "<page> of <count>" and the page buttons.
    void UpdatePageLabel();
    void ApplyLanguage();
    void ApplyFormColor();
    // Renders the pages of the print component again.
    void RefreshPages();
    void First();
    void Previous();
    void Next();
    void Last();

    QString PageWidthText = QStringLiteral("Page width");
    QString WholePageText = QStringLiteral("Whole page");
    QString OfWord = QStringLiteral("of");
    bool ZoomUpdating = false;

    QPrintPreviewWidget *RVPrintPreview1;
    QToolBar *previewToolBar;
    QAction *printButton;
    QComboBox *zoomComboBox;
    QLabel *zoomLabel;
    QAction *firstPageButton;
    QAction *previousPageButton;
    QLabel *pageNumberLabel;
    QAction *nextPageButton;
    QAction *lastPageButton;
    QAction *closeButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fillZoomList();
    void showZoom();
    void goToPage(int page);
};

extern TPrintPreviewFrm2 *PrintPreviewFrm2;
