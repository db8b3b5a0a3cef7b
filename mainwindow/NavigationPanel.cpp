#include "mainwindow/NavigationPanel.h"

#include "shell/Drawing.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The today box paints itself: its text, bold, and a chevron that tells
// whether the calendar is folded away.
class TodayBox final : public QWidget
{
public:
    explicit TodayBox(TNavigationPanel *owner, QCalendarWidget *calendar)
        : m_owner(owner)
        , m_calendar(calendar)
    {
        setObjectName(QStringLiteral("PaintBox2"));
        setMouseTracking(true);
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool hot = underMouse();
        if (hot) {
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0, palette().color(QPalette::Light));
            gradient.setColorAt(1, palette().color(QPalette::Midlight));
            painter.fillRect(rect(), gradient);
        }
        QFont bold = font();
        bold.setBold(true);
        bold.setUnderline(m_owner->TodayTag == 1);
        painter.setFont(bold);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(m_owner->TodayTextRect(), Qt::AlignLeft | Qt::AlignVCenter, m_owner->TodayCaption());
        const int c = height() / 2;
        const int x = width() - height() / 2 - 4;
        const int dir = m_calendar->isVisible() ? -1 : 1;
        painter.drawPolyline(QPolygon({QPoint(x - 4, c - 2 * dir), QPoint(x, c + 2 * dir), QPoint(x + 4, c - 2 * dir)}));
    }
    void mouseMoveEvent(QMouseEvent *event) override { m_owner->PaintBox2MouseMove(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_owner->PaintBox2Click(event->position().toPoint());
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override
    {
        m_owner->TodayTag = 0;
        setToolTip({});
        update();
    }

private:
    TNavigationPanel *m_owner;
    QCalendarWidget *m_calendar;
};

} // namespace

TNavigationPanel::TNavigationPanel(QSplitter *dockSite, QSplitter *panel, QWidget *mainArea, QCalendarWidget *calendar)
    : QObject(dockSite)
    , dxBarButtonFloatingPanel(new QAction(QStringLiteral("Floating Panel"), this))
    , dxBarButtonLeftAlign(new QAction(QStringLiteral("Panel at the Left"), this))
    , dxBarButtonRightAlign(new QAction(QStringLiteral("Panel at the Right"), this))
    , MyDrawPanel7(new QWidget)
    , MyDrawPanelButton(new QToolButton(MyDrawPanel7))
    , m_site(dockSite)
    , m_panel(panel)
    , m_main(mainArea)
    , m_calendar(calendar)
    , m_strip(new QToolButton)
{
    dxBarButtonFloatingPanel->setObjectName(QStringLiteral("dxBarButtonFloatingPanel"));
    dxBarButtonLeftAlign->setObjectName(QStringLiteral("dxBarButtonLeftAlign"));
    dxBarButtonRightAlign->setObjectName(QStringLiteral("dxBarButtonRightAlign"));
    for (QAction *action : {dxBarButtonFloatingPanel, dxBarButtonLeftAlign, dxBarButtonRightAlign})
        action->setCheckable(true);
    auto *side = new QActionGroup(this);
    side->addAction(dxBarButtonLeftAlign);
    side->addAction(dxBarButtonRightAlign);
    dxBarButtonLeftAlign->setChecked(true);
    connect(dxBarButtonFloatingPanel, &QAction::triggered, this, [this] { dxBarButtonFloatingPanelClick(); });
    connect(dxBarButtonLeftAlign, &QAction::triggered, this, [this] { dxBarButtonLeftAlignClick(); });
    connect(dxBarButtonRightAlign, &QAction::triggered, this, [this] { dxBarButtonRightAlignClick(); });

    // Header: the caption box with the pin, then the today box.
    MyDrawPanel7->setObjectName(QStringLiteral("MyDrawPanel7"));
    auto *header = new QVBoxLayout(MyDrawPanel7);
    header->setContentsMargins(4, 2, 2, 2);
    header->setSpacing(2);
    auto *captionRow = new QHBoxLayout;
    auto *caption = new QLabel(CaptionText, MyDrawPanel7);
    caption->setObjectName(QStringLiteral("PaintBox1"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    MyDrawPanelButton->setObjectName(QStringLiteral("MyDrawPanelButton"));
    MyDrawPanelButton->setFixedSize(18, 18);
    MyDrawPanelButton->setAutoRaise(true);
    MyDrawPanelButton->setText(QStringLiteral("\u2195"));
    MyDrawPanelButton->setToolTip(QStringLiteral("Auto Hide"));
    connect(MyDrawPanelButton, &QToolButton::clicked, this, [this] { MyDrawPanelButtonClick(); });
    captionRow->addWidget(caption, 1);
    captionRow->addWidget(MyDrawPanelButton);
    header->addLayout(captionRow);
    PaintBox2 = new TodayBox(this, calendar);
    header->addWidget(PaintBox2);
    MyDrawPanel7->setFixedHeight(MyDrawPanel7->sizeHint().height());
    panel->insertWidget(0, MyDrawPanel7);
    panel->setCollapsible(0, false);

    // The strip that stands for the panel while it hides.
    m_strip->setObjectName(QStringLiteral("dxDockPanel2AutoHideStrip"));
    m_strip->setText(CaptionText);
    m_strip->setAutoRaise(true);
    m_strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_strip->hide();
    m_strip->installEventFilter(this);
    panel->installEventFilter(this);
    dockSite->insertWidget(0, m_strip);

    // Size limits: one calendar month wide; the main area at least 300.
    calendar->setMinimumSize(calendar->minimumSizeHint());
    panel->setMinimumWidth(calendar->minimumSizeHint().width() + calendar->contentsMargins().left()
                           + calendar->contentsMargins().right());
    mainArea->setMinimumWidth(MainAreaMinimum);
    dockSite->setCollapsible(dockSite->indexOf(panel), false);
    dockSite->setCollapsible(dockSite->indexOf(mainArea), false);
}

TNavigationPanel::~TNavigationPanel() = default;

QString TNavigationPanel::TodayCaption() const
{
    return TodayText + QLatin1Char(' ') + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QRect TNavigationPanel::TodayTextRect() const
{
    QRect area = PaintBox2->rect();
    area.setLeft(area.left() + 5);
    area.setRight(area.right() - area.height());
    QFont bold = PaintBox2->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const QString text = FitTextToWidth(TodayCaption(), metrics, area.width());
    const int height = metrics.height();
    return QRect(area.left(), area.top() + (area.height() - height) / 2, metrics.horizontalAdvance(text), height);
}

void TNavigationPanel::PaintBox2MouseMove(const QPoint &pos)
{
    const int over = TodayTextRect().contains(pos) ? 1 : 0;
    if (over)
        SetHandCursor(PaintBox2);
    else
        SetArrowCursor(PaintBox2);
    if (over == TodayTag)
        return;
    TodayTag = over;
    PaintBox2->setToolTip(over ? QStringLiteral("Go to Today") : QString());
    PaintBox2->update();
}

void TNavigationPanel::PaintBox2Click(const QPoint &pos)
{
    PaintBox2MouseMove(pos);
    if (TodayTag == 1) {
        const QDate today = QDate::currentDate();
        m_calendar->setSelectedDate(today);
        if (OnToday)
            OnToday(today);
        return;
    }
    m_calendar->setVisible(!m_calendar->isVisible());
    PaintBox2->update();
}

void TNavigationPanel::MyDrawPanelButtonClick()
{
    setAutoHide(!m_autoHide);
}

void TNavigationPanel::dxBarButtonFloatingPanelClick()
{
    setAutoHide(dxBarButtonFloatingPanel->isChecked());
}

void TNavigationPanel::setAutoHide(bool on)
{
    m_autoHide = on;
    dxBarButtonFloatingPanel->setChecked(on);
    m_panel->setVisible(!on);
    m_strip->setVisible(on);
}

bool TNavigationPanel::DockedLeft() const
{
    return m_site->indexOf(m_panel) < m_site->indexOf(m_main);
}

void TNavigationPanel::dxBarButtonLeftAlignClick()
{
    dxBarButtonLeftAlign->setChecked(true);
    dock(true);
}

void TNavigationPanel::dxBarButtonRightAlignClick()
{
    dxBarButtonRightAlign->setChecked(true);
    dock(false);
}

void TNavigationPanel::dock(bool left)
{
    if (DockedLeft() == left)
        return;
    // The panel keeps its width and auto-hide state; the window its width.
    const QList<int> sizes = m_site->sizes();
    const int panelWidth = sizes.value(m_site->indexOf(m_panel));
    const int mainWidth = sizes.value(m_site->indexOf(m_main));
    const int last = m_site->count() - 1;
    m_site->insertWidget(left ? 0 : last, m_strip);
    m_site->insertWidget(left ? 1 : last, m_panel);
    QList<int> now;
    for (int i = 0; i < m_site->count(); ++i)
        now.append(m_site->widget(i) == m_panel ? panelWidth : m_site->widget(i) == m_main ? mainWidth : 0);
    m_site->setSizes(now);
    dxBarButtonLeftAlign->setChecked(left);
    dxBarButtonRightAlign->setChecked(!left);
}

bool TNavigationPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (m_autoHide) {
        // The hidden panel slides in over its strip and goes when left.
        if (watched == m_strip && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
            m_panel->show();
        } else if (watched == m_panel && event->type() == QEvent::Leave) {
            m_panel->hide();
        }
    }
    return QObject::eventFilter(watched, event);
}
