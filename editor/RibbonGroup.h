#pragma once

#include <QList>
#include <QWidget>

class QAction;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTabWidget;
class QToolButton;

// One group of a ribbon tab: columns of one large button or of small ones
// stacked, or rows of picture buttons, with its title below. A column is as
// wide as its widest button and the group as wide as its columns (or its
// title), so no caption is ever cut or overlapped.
class RibbonGroup final : public QWidget
{
    Q_OBJECT

public:
    RibbonGroup(QWidget *page, const QString &caption);

    // A large button: a 32-pixel picture above its caption.
    void large(QAction *action);
    // A column of small buttons: a 16-pixel picture beside the caption.
    void small(const QList<QAction *> &actions);
    // Rows of picture buttons; widgets in a row are placed as they are.
    void rows(const QList<QList<QObject *>> &rows);

    // The small button beside the title that opens the group's dialog; it
    // runs action and is enabled, with the action's hint, as the action is;
    // none without an action.
    QToolButton *launcher(QAction *action);
    // The launcher's hint while the window's language names the group; empty
    // gives the action's hint back.
    void SetLauncherHint(const QString &hint);

    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] const QList<QToolButton *> &Buttons() const { return m_buttons; }
    // Every button shown again with its designed command.
    Q_INVOKABLE void ResetItems();
    // Pictures on (in each button's designed style) or off (captions only).
    void ApplyPictures(bool show);

private:
    QToolButton *addButton(QAction *action, Qt::ToolButtonStyle style, int pictureSize);

    QHBoxLayout *m_columns;
    QLabel *m_title;
    QHBoxLayout *m_titleRow;
    QList<QToolButton *> m_buttons;
    QList<QAction *> m_designed;
    QToolButton *m_launcher = nullptr;
    QAction *m_launcherAction = nullptr;
    QString m_launcherHint;
};

// A ribbon tab whose groups sit side by side; when the window is narrower
// than the groups the tab scrolls instead of squeezing them.
QWidget *AddRibbonPage(QTabWidget *tabs, const QString &caption);
// Closes a page built with AddRibbonPage: the room right of the last group.
void FinishRibbonPage(QWidget *page);
