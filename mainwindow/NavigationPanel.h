#pragma once

#include <QDate>
#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QCalendarWidget;
class QSplitter;
class QToolButton;
class QWidget;
namespace widgets {
class PaintBox;
}

// The navigation side of the main window: its header with the caption box
// and the pin, the today box that folds the calendar away, docking at the
// left or the right, auto-hiding, and the size limits of both sides.
class TNavigationPanel final : public QObject
{
    Q_OBJECT

public:
    TNavigationPanel(QSplitter *dockSite, QSplitter *panel, QWidget *mainArea, QCalendarWidget *calendar);
    ~TNavigationPanel() override;

    QAction *dxBarButtonFloatingPanel;
    QAction *dxBarButtonLeftAlign;
    QAction *dxBarButtonRightAlign;
    QWidget *headerPanel;
    // The caption strip; the pin button sits at its right end.
    widgets::PaintBox *captionPaintBox;
    QToolButton *MyDrawPanelButton;
    QWidget *todayPaintBox;
    QString TodayText = QStringLiteral("Today:");
    QString CaptionText = QStringLiteral("Diary");
    // 1 while the mouse is over the date text of the today box.
    int TodayTag = 0;

    // The calendar's day handler, run when the date text is clicked.
    std::function<void(const QDate &day)> OnToday;
    // Run after the pin button switched auto-hiding.
    std::function<void()> OnPinClick;

    // The panel's caption: the caption strip, its hint and the auto-hide strip
    // show `caption` (the current folder's name), isolated (ShownTitle).
    void ShowCaption(const QString &caption);
    // Places the pin button in the caption strip by the current style.
    void PlaceNavPanePinButton();
    void MyDrawPanelButtonClick();
    void dxBarButtonFloatingPanelClick();
    void dxBarButtonLeftAlignClick();
    void dxBarButtonRightAlignClick();
    // A click on the today box: today on the date text, else the calendar folds.
    void PaintBox2Click(const QPoint &pos);
    void PaintBox2MouseMove(const QPoint &pos);
    [[nodiscard]] bool AutoHides() const { return m_autoHide; }
    [[nodiscard]] bool DockedLeft() const;
    // The part of the today box that is the date text.
    [[nodiscard]] QRect TodayTextRect() const;
    [[nodiscard]] QString TodayCaption() const;
    static constexpr int MainAreaMinimum = 300;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void dock(bool left);
    void setAutoHide(bool on);

    QSplitter *m_site;
    QSplitter *m_panel;
    QWidget *m_main;
    QCalendarWidget *m_calendar;
    QToolButton *m_strip;
    bool m_autoHide = false;
};
