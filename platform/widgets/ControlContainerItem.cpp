/*
 * Moves a borrowed widget between its own parent and the containers made for the menus the action
 * sits in. Taking a control, opening a menu, making a container and a resize of the control all
 * end in place(), which puts the control into the container opened last and shrinks the others to
 * nothing. The control goes back to its remembered parent, hidden, before its container is
 * deleted.
 */
#include "platform/widgets/ControlContainerItem.h"

#include <QEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QWidget>

namespace widgets {

ControlContainerItem::ControlContainerItem(QObject *parent)
    : QWidgetAction(parent)
{}

ControlContainerItem::~ControlContainerItem()
{
    // The control goes home first, since the base class deletes the containers and a child would
    // go with them.
    setControl(nullptr);
}

void ControlContainerItem::setControl(QWidget *control)
{
    if (control == m_control)
        return;
    if (m_control) {
        m_control->removeEventFilter(this);
        m_control->hide();
        m_control->setParent(m_home);
    }
    m_control = control;
    // Read before place() moves the control, after which its parent would be a container.
    m_home = control ? control->parentWidget() : nullptr;
    if (m_control)
        m_control->installEventFilter(this);
    place();
}

bool ControlContainerItem::eventFilter(QObject *watched, QEvent *event)
{
    // The borrower sizes the control after lending it.
    if (watched == m_control && event->type() == QEvent::Resize)
        place();
    return QWidgetAction::eventFilter(watched, event);
}

QWidget *ControlContainerItem::createWidget(QWidget *parent)
{
    auto *container = new QWidget(parent);
    m_containers.append(container);
    if (auto *menu = qobject_cast<QMenu *>(parent))
        connect(menu, &QMenu::aboutToShow, container, [this, container] {
            m_opened = container;
            place();
        });
    // The first container takes the control until a menu reports that it is opening.
    if (!m_opened)
        m_opened = container;
    place();
    return container;
}

void ControlContainerItem::deleteWidget(QWidget *widget)
{
    if (m_control && m_control->parentWidget() == widget) {
        m_control->hide();
        m_control->setParent(m_home);
    }
    m_containers.removeAll(widget);
    QWidgetAction::deleteWidget(widget);
}

void ControlContainerItem::place()
{
    if (m_placing)
        return;
    m_placing = true;
    const auto placed = qScopeGuard([this] { m_placing = false; });
    // Containers that have died are dropped, so the loop below calls nothing through a null
    // pointer.
    m_containers.removeAll(nullptr);
    QWidget *target = m_control && m_containers.contains(m_opened) ? m_opened.data() : nullptr;
    for (const QPointer<QWidget> &container : std::as_const(m_containers))
        if (container != target)
            container->setFixedSize(0, 0);
    if (target) {
        if (m_control->parentWidget() != target)
            m_control->setParent(target);
        m_control->move(0, 0);
        m_control->show();
        target->setFixedSize(m_control->size());
    }
    // The menu measures its items again only when one of them changes.
    setVisible(!isVisible());
    setVisible(!isVisible());
}

} // namespace widgets
