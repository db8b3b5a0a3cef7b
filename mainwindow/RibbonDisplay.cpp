/*
 * Shows the ribbon in one of three modes by moving a single panel between its place in the window
 * and a popup frame. SetMode closes an open popup, stores the mode and calls apply, which sets
 * what stays visible. DropDown lends the panel to the popup, and the popup's Hide event, caught in
 * eventFilter, brings it back through putBack and apply. Opening is put off with zero timers so
 * that the click causing it is finished first. The options menu is rebuilt at each opening from
 * the current mode.
 */
#include "mainwindow/RibbonDisplay.h"

#include "shell/ComponentTexts.h"

#include <QAction>
#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace {

// A menu item of two lines: the option, and underneath what it does. A
// plain menu item holds one line only.
class OptionItem final : public QWidget
{
public:
    OptionItem(QAction *action, QString title, QString description)
        : m_action(action)
        , m_title(std::move(title))
        , m_description(std::move(description))
    {
        setFocusPolicy(Qt::StrongFocus);
        // Hover tracking makes the item repaint as the pointer comes and goes, and the strong
        // focus policy lets the keyboard reach it.
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
    }

    QSize sizeHint() const override
    {
        QFont bold = font();
        bold.setBold(true);
        const QFontMetrics titleMetrics(bold);
        // The wider line sets the width. With a title of 100 and a description of 180 pixels this
        // gives 22 + 180 + 12 = 214, and paintEvent is left with 214 - 28 - 6 = 180 for the text.
        // The title is measured in bold because it is drawn in bold.
        const int width = qMax(titleMetrics.horizontalAdvance(m_title), fontMetrics().horizontalAdvance(m_description));
        return {Indent + width + 2 * Margin, titleMetrics.height() + fontMetrics().height() + 2 * Margin};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const bool hot = underMouse() || hasFocus();
        if (hot)
            painter.fillRect(rect(), palette().color(QPalette::Highlight));
        QStyleOptionButton indicator;
        indicator.initFrom(this);
        indicator.rect = QRect(Margin, (height() - 14) / 2, 14, 14);
        // The mark is read from the action at paint time, so the item holds no checked state of
        // its own.
        indicator.state |= m_action->isChecked() ? QStyle::State_On : QStyle::State_Off;
        style()->drawPrimitive(QStyle::PE_IndicatorRadioButton, &indicator, &painter, this);
        painter.setPen(palette().color(hot ? QPalette::HighlightedText : QPalette::WindowText));
        QFont bold = font();
        bold.setBold(true);
        const int titleHeight = QFontMetrics(bold).height();
        const QRect text = rect().adjusted(Indent + Margin, Margin, -Margin, -Margin);
        painter.setFont(bold);
        // The text area is split at the title's height. With 16 for the title and 15 for the
        // description the area is 31 high: the first rectangle loses 15 at the bottom, the second
        // 16 at the top.
        painter.drawText(text.adjusted(0, 0, 0, -(text.height() - titleHeight)), Qt::AlignLeft | Qt::AlignVCenter,
                         m_title);
        painter.setFont(font());
        painter.drawText(text.adjusted(0, titleHeight, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_description);
    }
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A release outside the item chooses nothing, so a press can still be taken back by
        // dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            choose();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
            choose();
        else
            QWidget::keyPressEvent(event);
    }

private:
    static constexpr int Margin = 6;
    static constexpr int Indent = 22;

    void choose()
    {
        // The menu goes first: the chosen mode moves the ribbon about.
        if (auto *menu = qobject_cast<QMenu *>(parentWidget()))
            menu->close();
        m_action->trigger();
    }

    QAction *m_action;
    QString m_title;
    QString m_description;
};

// The auto-hidden ribbon's place: a click drops the ribbon down.
class AutoHideStrip final : public QWidget
{
public:
    // May stay empty; a click then does nothing.
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && OnClick)
            OnClick();
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(QRect(0, height() - 1, width(), 1), palette().color(QPalette::Mid));
    }
};

} // namespace

// The initializers depend on the order in which the members are declared: OptionsButton has to
// exist before the menu it owns, and m_slot before its layout. The object belongs to the host
// toolbar and is destroyed with it.
RibbonDisplay::RibbonDisplay(QToolBar *host, QWidget *panel, QTabWidget *tabs, QAction *minimized)
    : QObject(host)
    , OptionsButton(new QToolButton)
    , m_host(host)
    , m_slot(new QWidget)
    , m_slotLayout(new QVBoxLayout(m_slot))
    , m_panel(panel)
    , m_tabs(tabs)
    , m_minimized(minimized)
    , m_optionsMenu(new QMenu(OptionsButton))
{
    m_slot->setObjectName(QStringLiteral("dxRibbon1Place"));
    m_slot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_slotLayout->setContentsMargins(0, 0, 0, 0);
    m_slotLayout->setSpacing(0);
    auto *strip = new AutoHideStrip;
    strip->setObjectName(QStringLiteral("dxRibbon1AutoHideStrip"));
    strip->setFixedHeight(6);
    strip->setCursor(Qt::PointingHandCursor);
    // The delay lets the mouse press return before the strip's surroundings are rearranged. With
    // this as context, the timer is dropped if the object goes first.
    strip->OnClick = [this] { QTimer::singleShot(0, this, &RibbonDisplay::DropDown); };
    strip->hide();
    Strip = strip;
    m_slotLayout->addWidget(m_panel);
    m_slotLayout->addWidget(Strip);
    host->addWidget(m_slot);
    // The bar's own margins around the strip belong to the top of the window too.
    host->installEventFilter(this);

    OptionsButton->setObjectName(QStringLiteral("dxRibbon1DisplayOptionsButton"));
    OptionsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    OptionsButton->setAutoRaise(true);
    OptionsButton->setPopupMode(QToolButton::InstantPopup);
    m_optionsMenu->setObjectName(QStringLiteral("dxRibbon1DisplayOptionsMenu"));
    OptionsButton->setMenu(m_optionsMenu);
    // Filling on opening means that the check marks and the language are current each time.
    connect(m_optionsMenu, &QMenu::aboutToShow, this, &RibbonDisplay::fillOptionsMenu);
    Translate();

    // With the tabs only, a tab click drops the commands down; once the
    // click is over, so that the tab bar is not moved under its own press.
    connect(m_tabs, &QTabWidget::tabBarClicked, this, [this] {
        if (m_mode == Mode::Tabs && !DroppedDown())
            QTimer::singleShot(0, this, &RibbonDisplay::DropDown);
    });
}

void RibbonDisplay::Translate()
{
    const QString caption = ComponentText(QStringLiteral("Ribbon Display Options"));
    OptionsButton->setText(caption);
    OptionsButton->setToolTip(caption);
    m_optionsMenu->setTitle(caption);
}

void RibbonDisplay::fillOptionsMenu()
{
    struct Option
    {
        Mode mode;
        const char *name;
        const char *title;
        const char *description;
    };
    const Option options[] = {
        {Mode::AutoHide, "RibbonAutoHide", "Auto-hide Ribbon",
         "Hide the Ribbon. Click at the top of the application to show it."},
        {Mode::Tabs, "RibbonShowTabs", "Show Tabs", "Show Ribbon tabs only. Click a tab to show the commands."},
        {Mode::TabsAndCommands, "RibbonShowTabsAndCommands", "Show Tabs and Commands",
         "Show Ribbon tabs and commands all the time."},
    };
    // Removes the items of the last opening; without it each opening would add three more.
    m_optionsMenu->clear();
    for (const Option &option : options) {
        auto *item = new QWidgetAction(m_optionsMenu);
        item->setObjectName(QLatin1String(option.name));
        item->setText(ComponentText(QLatin1String(option.title)));
        item->setCheckable(true);
        item->setChecked(m_mode == option.mode);
        item->setStatusTip(ComponentText(QLatin1String(option.description)));
        // The two-line widget replaces the plain drawing of the item, while text and status tip
        // stay on the action and supply its two lines.
        item->setDefaultWidget(new OptionItem(item, item->text(), item->statusTip()));
        connect(item, &QAction::triggered, this, [this, mode = option.mode] { SetMode(mode); });
        m_optionsMenu->addAction(item);
    }
}

void RibbonDisplay::SetMode(Mode mode)
{
    // Must come before the mode changes: closing hides the popup, which returns the panel and runs
    // apply for the old mode. The new mode is then applied to a panel that is back in its place.
    CloseDropDown();
    m_mode = mode;
    apply();
}

void RibbonDisplay::apply()
{
    const bool commands = m_mode == Mode::TabsAndCommands;
    m_minimized->setChecked(!commands);
    Strip->setVisible(m_mode == Mode::AutoHide);
    m_panel->setVisible(m_mode != Mode::AutoHide);
    // The pages of a QTabWidget sit in a stacked widget that is its direct child. Hiding it leaves
    // the tab bar alone, and the search stops at direct children so that a stack inside a page is
    // not taken.
    if (auto *stack = m_tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setVisible(commands);
    // With the pages hidden, the height is capped at that of the tab bar, so no empty space
    // remains below it.
    m_tabs->setMaximumHeight(commands ? QWIDGETSIZE_MAX : m_tabs->tabBar()->sizeHint().height());
}

bool RibbonDisplay::DroppedDown() const
{
    return m_dropDown && m_dropDown->isVisible();
}

void RibbonDisplay::DropDown()
{
    // Nothing to do when it is already down, when the commands are shown anyway, or when the
    // ribbon's place is not visible. The test also catches a second timer from a quick double
    // click.
    if (DroppedDown() || m_mode == Mode::TabsAndCommands || !m_slot->isVisible())
        return;
    if (!m_dropDown) {
        // Created at the first use and kept for later ones. As a Qt::Popup it closes by itself on
        // a click outside, and the event filter notices that as well as a call of CloseDropDown.
        m_dropDown = new QFrame(m_slot->window(), Qt::Popup);
        m_dropDown->setObjectName(QStringLiteral("dxRibbon1DropDown"));
        m_dropDown->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_dropDown);
        layout->setContentsMargins(0, 0, 0, 0);
        m_dropDown->installEventFilter(this);
    }
    // The window's content keeps its place under the dropped-down ribbon.
    m_slot->setFixedHeight(m_slot->height());
    const QPoint topLeft = m_slot->mapToGlobal(QPoint(0, 0));
    m_slotLayout->removeWidget(m_panel);
    m_dropDown->layout()->addWidget(m_panel);
    // Undoes what apply hid and capped, so the popup shows the commands in both reduced modes.
    if (auto *stack = m_tabs->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly))
        stack->setVisible(true);
    m_tabs->setMaximumHeight(QWIDGETSIZE_MAX);
    m_panel->show();
    // The next command sends it up again, after the command has run.
    for (QToolButton *button : m_panel->findChildren<QToolButton *>())
        connect(button, &QToolButton::triggered, this, &RibbonDisplay::CloseDropDown,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // The popup covers the ribbon's place exactly in position and width, with the height its
    // content asks for.
    m_dropDown->setGeometry(QRect(topLeft, QSize(m_slot->width(), m_dropDown->sizeHint().height())));
    m_dropDown->show();
}

void RibbonDisplay::CloseDropDown()
{
    if (DroppedDown())
        m_dropDown->close();
}

bool RibbonDisplay::eventFilter(QObject *watched, QEvent *event)
{
    // Reacting to Hide covers each way the popup can close, not only CloseDropDown.
    if (watched == m_dropDown && event->type() == QEvent::Hide)
        putBack();
    if (watched == m_host && event->type() == QEvent::MouseButtonPress && m_mode == Mode::AutoHide
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        QTimer::singleShot(0, this, &RibbonDisplay::DropDown);
        // The press is used up here, so the toolbar does not handle it too.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void RibbonDisplay::putBack()
{
    // A hide while the panel is already back in its place changes nothing.
    if (m_panel->parentWidget() != m_dropDown)
        return;
    m_dropDown->layout()->removeWidget(m_panel);
    // Index 0 puts the panel above the strip again, as in the constructor.
    m_slotLayout->insertWidget(0, m_panel);
    // Lifts the fixed height set by DropDown. Both limits must go before apply, or the place could
    // not follow the height of the mode.
    m_slot->setMinimumHeight(0);
    m_slot->setMaximumHeight(QWIDGETSIZE_MAX);
    apply();
}
