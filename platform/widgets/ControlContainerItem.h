#pragma once

#include <QPointer>
#include <QWidgetAction>

namespace widgets {

// A menu item that hosts a control lent by another window: setControl moves
// the control into the menu, setControl(nullptr) hands it back to the parent
// it had before, hidden. The item may sit in several menus; the control goes
// into the one that opens last.
class ControlContainerItem final : public QWidgetAction
{
    Q_OBJECT

public:
    explicit ControlContainerItem(QObject *parent = nullptr);
    ~ControlContainerItem() override;

    void setControl(QWidget *control);
    [[nodiscard]] QWidget *control() const { return m_control; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *createWidget(QWidget *parent) override;
    void deleteWidget(QWidget *widget) override;

private:
    void place();

    QPointer<QWidget> m_control;
    QPointer<QWidget> m_home;
    QList<QPointer<QWidget>> m_containers;
    // The container in the menu that opened last.
    QPointer<QWidget> m_opened;
    // Showing the control sends it the resize it got while hidden: the
    // placing that this starts does not start again.
    bool m_placing = false;
};

} // namespace widgets
