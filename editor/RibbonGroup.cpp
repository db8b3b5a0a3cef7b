/*
 * Builds the pages of a ribbon bar and the groups of command buttons on them. AddRibbonPage puts a
 * scrolling page into a tab and returns it; each RibbonGroup constructed on that page appends
 * itself to the page's row, and FinishRibbonPage closes the row once the last group is there.
 * Buttons made from actions go through addButton, which keeps the button and its action at the
 * same index of two lists; ResetItems and ApplyPictures work from these lists later.
 */
#include "editor/RibbonGroup.h"

#include "editor/CommandPictures.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The cast is unchecked: it holds for pages from AddRibbonPage, which get a QHBoxLayout, so a
// group must not be built on a widget with another layout or with none.
QHBoxLayout *pageLayout(QWidget *page)
{
    return static_cast<QHBoxLayout *>(page->layout());
}

} // namespace

// The group places itself and a separator line at the end of the page's row, so the order of
// construction is the order from left to right.
RibbonGroup::RibbonGroup(QWidget *page, const QString &caption)
    : QWidget(page)
    , m_columns(new QHBoxLayout)
    , m_title(new QLabel(PlainCaption(caption), this))
    , m_titleRow(new QHBoxLayout)
{
    // The name is the caption as passed, not the plain one of the title; launcher() builds its
    // button's name from it, "Font" giving "FontCaptionButton".
    setObjectName(caption);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 2, 4, 0);
    outer->setSpacing(0);
    m_columns->setSpacing(2);
    outer->addLayout(m_columns, 1);
    m_title->setAlignment(Qt::AlignCenter);
    QFont small = m_title->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_title->setFont(small);
    m_title->setForegroundRole(QPalette::PlaceholderText);
    m_titleRow->setSpacing(0);
    // The title takes the spare width of its row, which leaves a launcher added later at the right
    // end.
    m_titleRow->addWidget(m_title, 1);
    outer->addLayout(m_titleRow);
    pageLayout(page)->addWidget(this);
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    pageLayout(page)->addWidget(line);
    SetDesignedBarItems(this, {});
}

// Makes and registers a button but puts it into no layout; large(), small() and rows() do that
// with the result.
QToolButton *RibbonGroup::addButton(QAction *action, Qt::ToolButtonStyle style, int pictureSize)
{
    auto *b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setIconSize(QSize(pictureSize, pictureSize));
    // Never narrower than its caption; as wide as its column.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Without a menu of its own an action still gets the split arrow when it carries
    // SplitButtonProperty.
    if (action->menu() || action->property(SplitButtonProperty).toBool())
        b->setPopupMode(QToolButton::MenuButtonPopup);
    pictures::SetDesignedButtonStyle(b, style);
    pictures::ApplyButtonPicture(b, pictures::PicturesShown());
    // A tool button takes text and icon from its default action again on each change, so the
    // picture setting has to be applied anew; with the button as context the connection ends with
    // it.
    connect(action, &QAction::changed, b, [b] { pictures::ApplyButtonPicture(b, pictures::PicturesShown()); });
    // Both lists grow together, since ResetItems pairs them by index.
    m_buttons.append(b);
    m_designed.append(action);
    SetDesignedBarItems(this, m_designed);
    return b;
}

QToolButton *RibbonGroup::launcher(QAction *action)
{
    if (!action)
        return nullptr;
    auto *button = new QToolButton(this);
    button->setObjectName(objectName() + QStringLiteral("CaptionButton"));
    button->setAutoRaise(true);
    button->setArrowType(Qt::DownArrow);
    button->setFixedSize(14, 14);
    m_titleRow->addWidget(button, 0, Qt::AlignBottom);
    m_launcher = button;
    m_launcherAction = action;
    // The hint is read when the action changes, not captured, so one set by SetLauncherHint before
    // or after this point is respected.
    const auto follow = [this, button, action] {
        button->setEnabled(action->isEnabled());
        button->setToolTip(m_launcherHint.isEmpty() ? action->toolTip() : m_launcherHint);
    };
    follow();
    connect(action, &QAction::changed, button, follow);
    connect(button, &QToolButton::clicked, action, &QAction::trigger);
    return button;
}

void RibbonGroup::SetLauncherHint(const QString &hint)
{
    m_launcherHint = hint;
    // m_launcherAction is set together with m_launcher, so this one test covers both; a hint set
    // earlier waits in m_launcherHint.
    if (m_launcher)
        m_launcher->setToolTip(hint.isEmpty() ? m_launcherAction->toolTip() : hint);
}

void RibbonGroup::large(QAction *action)
{
    QToolButton *b = addButton(action, Qt::ToolButtonTextUnderIcon, pictures::LargePictureSize);
    // Replaces the fixed height from addButton, so that a large button can fill the height of the
    // group.
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    b->setMinimumHeight(66);
    m_columns->addWidget(b);
}

void RibbonGroup::small(const QList<QAction *> &actions)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    for (QAction *action : actions)
        column->addWidget(addButton(action, Qt::ToolButtonTextBesideIcon, pictures::SmallPictureSize));
    column->addStretch();
    m_columns->addLayout(column);
}

void RibbonGroup::rows(const QList<QList<QObject *>> &rows)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    for (const QList<QObject *> &row : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(0);
        for (QObject *object : row) {
            // Widgets given here do not enter m_buttons, so ResetItems and ApplyPictures leave
            // them alone; an object that is neither widget nor action is skipped.
            if (auto *widget = qobject_cast<QWidget *>(object))
                line->addWidget(widget);
            else if (auto *action = qobject_cast<QAction *>(object))
                line->addWidget(addButton(action, Qt::ToolButtonIconOnly, pictures::SmallPictureSize));
        }
        line->addStretch();
        column->addLayout(line);
    }
    column->addStretch();
    m_columns->addLayout(column);
}

void RibbonGroup::ResetItems()
{
    for (qsizetype i = 0; i < m_buttons.size(); ++i) {
        QToolButton *b = m_buttons.at(i);
        if (b->defaultAction() != m_designed.at(i))
            b->setDefaultAction(m_designed.at(i));
        b->setVisible(true);
        pictures::ApplyButtonPicture(b, pictures::PicturesShown());
    }
}

void RibbonGroup::ApplyPictures(bool show)
{
    for (QToolButton *b : std::as_const(m_buttons))
        pictures::ApplyButtonPicture(b, show);
}

QWidget *AddRibbonPage(QTabWidget *tabs, const QString &caption)
{
    auto *area = new QScrollArea;
    area->setObjectName(caption);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *page = new QWidget;
    page->setObjectName(caption + QStringLiteral("Groups"));
    auto *layout = new QHBoxLayout(page);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(4);
    area->setWidget(page);
    tabs->addTab(area, caption);
    return page;
}

// Call it after the last group: one added later would land to the right of the stretch. The scroll
// area is found by climbing, because the page's direct parent is the area's viewport.
void FinishRibbonPage(QWidget *page)
{
    pageLayout(page)->addStretch(1);
    // Room for the groups and, when the window is narrow, for the scroll bar
    // below them, so the groups are never cut at the bottom.
    for (QWidget *parent = page->parentWidget(); parent; parent = parent->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(parent)) {
            area->setMinimumHeight(page->minimumSizeHint().height() + area->horizontalScrollBar()->sizeHint().height());
            break;
        }
}
