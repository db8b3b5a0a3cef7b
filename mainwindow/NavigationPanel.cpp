/*
 * Builds the header of a side panel and keeps the panel's docking side, auto-hide state and
 * painting in step. The today box forwards mouse moves and clicks to the owner, whose TodayTag
 * then decides the cursor, the tool tip, the painting and what a click does. The pin button and
 * the floating action both end in setAutoHide, and the two side actions both end in dock. An event
 * filter on the caption, the strip and the panel keeps the pin placed and, while auto-hiding,
 * shows and hides the panel.
 */
#include "mainwindow/NavigationPanel.h"

#include "mainwindow/MainWindowPainting.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/Skins.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QActionGroup>
#include <QCalendarWidget>
#include <QEvent>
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
        // Without tracking Qt sends move events only while a button is held, and the date text
        // would not react to plain hovering.
        setMouseTracking(true);
        setFixedHeight(22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        PaintCollapsibleHeader(painter, rect(), underMouse(), m_owner->TodayTag == 1, m_owner->TodayCaption(), true,
                               m_calendar->isVisible());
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
        // No further move event arrives once the mouse is outside, so the tag is reset here.
        // Otherwise the date would stay highlighted, and the next move onto it would not count as
        // a change.
        m_owner->TodayTag = 0;
        setToolTip({});
        update();
    }

private:
    TNavigationPanel *m_owner;
    QCalendarWidget *m_calendar;
};

// The pin button continues the caption strip it sits in; the pin stands
// upright while the panel is pinned.
class PinButton final : public QToolButton
{
public:
    explicit PinButton(TNavigationPanel *owner)
        : m_owner(owner)
    {
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The size of the whole strip goes to the painter so the button can match the background
        // it covers. The button is created without a parent, hence the fallback to its own size.
        const QSize strip = parentWidget() ? parentWidget()->size() : size();
        // A pressed button is not also drawn as hot, and pinned is simply the opposite of
        // auto-hiding.
        PaintNavPanePinButton(painter, size(), strip, underMouse() && !isDown(), isDown(), !m_owner->AutoHides());
    }
    void enterEvent(QEnterEvent *event) override
    {
        QToolButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QToolButton::leaveEvent(event);
        update();
    }

private:
    TNavigationPanel *m_owner;
};

} // namespace

// The splitter `dockSite` owns this object. `panel` and `mainArea` must already sit in it, because
// their indexes are looked up at the end. The caption box takes headerPanel as its parent, so
// headerPanel has to stay declared before captionPaintBox in the class.
TNavigationPanel::TNavigationPanel(QSplitter *dockSite, QSplitter *panel, QWidget *mainArea, QCalendarWidget *calendar)
    : QObject(dockSite)
    , dxBarButtonFloatingPanel(new QAction(QStringLiteral("Floating Panel"), this))
    , dxBarButtonLeftAlign(new QAction(QStringLiteral("Panel at the Left"), this))
    , dxBarButtonRightAlign(new QAction(QStringLiteral("Panel at the Right"), this))
    , headerPanel(new QWidget)
    , captionPaintBox(new widgets::PaintBox(headerPanel))
    , MyDrawPanelButton(new PinButton(this))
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
    // An action group is exclusive by default, so ticking one side clears the other.
    auto *side = new QActionGroup(this);
    side->addAction(dxBarButtonLeftAlign);
    side->addAction(dxBarButtonRightAlign);
    dxBarButtonLeftAlign->setChecked(true);
    // The handlers hang on triggered, which setChecked does not emit. That lets setAutoHide and
    // dock set the ticks without calling themselves again.
    connect(dxBarButtonFloatingPanel, &QAction::triggered, this, [this] { dxBarButtonFloatingPanelClick(); });
    connect(dxBarButtonLeftAlign, &QAction::triggered, this, [this] { dxBarButtonLeftAlignClick(); });
    connect(dxBarButtonRightAlign, &QAction::triggered, this, [this] { dxBarButtonRightAlignClick(); });

    // Header: the caption strip with the pin, then the today box.
    headerPanel->setObjectName(QStringLiteral("MyDrawPanel7"));
    auto *header = new QVBoxLayout(headerPanel);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    captionPaintBox->setObjectName(QStringLiteral("PaintBox1"));
    captionPaintBox->Hint = CaptionText;
    captionPaintBox->setFixedHeight(27);
    // The text is read from Hint at each paint, so ShowCaption only has to change Hint and ask for
    // an update.
    captionPaintBox->OnPaint
        = [](widgets::PaintBox *box, QPainter &painter) { PaintNavPaneCaption(painter, box->rect(), box->Hint); };
    captionPaintBox->installEventFilter(this);
    MyDrawPanelButton->setParent(captionPaintBox);
    MyDrawPanelButton->setObjectName(QStringLiteral("MyDrawPanelButton"));
    MyDrawPanelButton->setToolTip(QStringLiteral("Auto Hide"));
    connect(MyDrawPanelButton, &QToolButton::clicked, this, [this] { MyDrawPanelButtonClick(); });
    // The layout has not sized the strip yet. This is a first position, corrected by the event
    // filter at the strip's next resize.
    PlaceNavPanePinButton();
    header->addWidget(captionPaintBox);
    todayPaintBox = Named(new TodayBox(this, calendar), "PaintBox2");
    header->addWidget(todayPaintBox);
    // With no margins or spacing the height is 27 + 22 = 49. Fixing it keeps the splitter from
    // stretching the header.
    headerPanel->setFixedHeight(headerPanel->sizeHint().height());
    panel->insertWidget(0, headerPanel);
    panel->setCollapsible(0, false);

    // The strip that stands for the panel while it hides.
    m_strip->setObjectName(QStringLiteral("dxDockPanel2AutoHideStrip"));
    m_strip->setText(CaptionText);
    m_strip->setAutoRaise(true);
    m_strip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_strip->hide();
    m_strip->installEventFilter(this);
    panel->installEventFilter(this);
    // Inserting at 0 moves the panel and the main area up by one, so the code below asks for their
    // indexes afresh.
    dockSite->insertWidget(0, m_strip);

    // Size limits: one calendar month wide; the main area at least 300.
    calendar->setMinimumSize(calendar->minimumSizeHint());
    panel->setMinimumWidth(calendar->minimumSizeHint().width() + calendar->contentsMargins().left()
                           + calendar->contentsMargins().right());
    mainArea->setMinimumWidth(MainAreaMinimum);
    // A minimum width alone does not stop a splitter handle from collapsing a side to nothing when
    // dragged far enough.
    dockSite->setCollapsible(dockSite->indexOf(panel), false);
    dockSite->setCollapsible(dockSite->indexOf(mainArea), false);
}

TNavigationPanel::~TNavigationPanel() = default;

// Reads the clock and the locale at each call, giving for example `Today: 3/14/24` in US English.
// Painting and hit testing both use this text, so they agree on its length.
QString TNavigationPanel::TodayCaption() const
{
    return TodayText + QLatin1Char(' ') + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
}

QRect TNavigationPanel::TodayTextRect() const
{
    // The box draws its text in bold, so the clickable area has to be measured in bold too.
    QFont bold = todayPaintBox->font();
    bold.setBold(true);
    return CollapsibleHeaderTextRect(todayPaintBox->rect(), TodayCaption(), QFontMetrics(bold));
}

void TNavigationPanel::ShowCaption(const QString &caption)
{
    const QString shown = ShownTitle(caption);
    captionPaintBox->Hint = shown;
    captionPaintBox->setToolTip(shown);
    captionPaintBox->update();
    m_strip->setText(shown);
}

void TNavigationPanel::PlaceNavPanePinButton()
{
    // The place depends on the style as well as on the size, so a change of style needs this call
    // even when nothing was resized.
    const QRect place = NavPanePinButtonRect(captionPaintBox->size(), widgets::RootLookAndFeel().NativeStyle);
    if (MyDrawPanelButton->geometry() != place)
        MyDrawPanelButton->setGeometry(place);
}

void TNavigationPanel::PaintBox2MouseMove(const QPoint &pos)
{
    const int over = TodayTextRect().contains(pos) ? 1 : 0;
    if (over)
        SetHandCursor(todayPaintBox);
    else
        SetArrowCursor(todayPaintBox);
    // The cursor is set on each move, but the tool tip and the repaint are needed only when the
    // mouse crosses the edge of the date text.
    if (over == TodayTag)
        return;
    TodayTag = over;
    todayPaintBox->setToolTip(over ? QStringLiteral("Go to Today") : QString());
    todayPaintBox->update();
}

void TNavigationPanel::PaintBox2Click(const QPoint &pos)
{
    // Brings TodayTag up to date for the clicked point, so the choice below does not depend on an
    // earlier move event.
    PaintBox2MouseMove(pos);
    if (TodayTag == 1) {
        const QDate today = QDate::currentDate();
        m_calendar->setSelectedDate(today);
        if (OnToday)
            OnToday(today);
        return;
    }
    m_calendar->setVisible(!m_calendar->isVisible());
    todayPaintBox->update();
}

void TNavigationPanel::MyDrawPanelButtonClick()
{
    // The state changes first, so a handler in OnPinClick already sees the new value of
    // AutoHides().
    setAutoHide(!m_autoHide);
    if (OnPinClick)
        OnPinClick();
}

void TNavigationPanel::dxBarButtonFloatingPanelClick()
{
    // A checkable action flips its tick before it emits triggered, so isChecked() is already the
    // wanted state.
    setAutoHide(dxBarButtonFloatingPanel->isChecked());
}

// The one place that changes m_autoHide. Flag, tick, panel, strip and pin must change together, or
// the pin would show a state the panel is not in.
void TNavigationPanel::setAutoHide(bool on)
{
    m_autoHide = on;
    dxBarButtonFloatingPanel->setChecked(on);
    m_panel->setVisible(!on);
    m_strip->setVisible(on);
    MyDrawPanelButton->update();
}

bool TNavigationPanel::DockedLeft() const
{
    // The side is read from the order in the splitter and not stored, so it cannot disagree with
    // the layout.
    return m_site->indexOf(m_panel) < m_site->indexOf(m_main);
}

void TNavigationPanel::dxBarButtonLeftAlignClick()
{
    // dock returns early when the side does not change, so the tick is set before the call.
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
    // The widths are read before the moves, because the moves change which index belongs to which
    // widget.
    const int panelWidth = sizes.value(m_site->indexOf(m_panel));
    const int mainWidth = sizes.value(m_site->indexOf(m_main));
    const int last = m_site->count() - 1;
    // insertWidget moves a widget that is already in the splitter. With three children, going left
    // turns main, strip, panel into strip, main, panel and then into strip, panel, main.
    m_site->insertWidget(left ? 0 : last, m_strip);
    m_site->insertWidget(left ? 1 : last, m_panel);
    // setSizes expects the widths in the new order. A panel of 200 and a main area of 600, docked
    // at the left, give 0, 200, 600.
    QList<int> now;
    for (int i = 0; i < m_site->count(); ++i)
        now.append(m_site->widget(i) == m_panel ? panelWidth : m_site->widget(i) == m_main ? mainWidth : 0);
    m_site->setSizes(now);
    dxBarButtonLeftAlign->setChecked(left);
    dxBarButtonRightAlign->setChecked(!left);
}

bool TNavigationPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The pin keeps its place at the strip's right end.
    if (watched == captionPaintBox && event->type() == QEvent::Resize)
        PlaceNavPanePinButton();
    // While the panel is pinned, entering or leaving it must not change what is shown.
    if (m_autoHide) {
        // The hidden panel slides in over its strip and goes when left.
        if (watched == m_strip && (event->type() == QEvent::Enter || event->type() == QEvent::MouseButtonPress)) {
            // m_autoHide stays true, so this is only a temporary showing that ends with the
            // panel's next Leave event. Qt sends the panel no Leave when the mouse merely moves
            // onto one of its children.
            m_panel->show();
        } else if (watched == m_panel && event->type() == QEvent::Leave) {
            m_panel->hide();
        }
    }
    // The events are only observed. The base class returns false, so they still reach the watched
    // widget.
    return QObject::eventFilter(watched, event);
}
