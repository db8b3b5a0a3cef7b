#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

class QAction;
class QMainWindow;
class QToolBar;
class TEntryEditorPage;
class TWindowBars;
namespace settings {
struct InterfaceSettings;
}

// Switches the main window between the classic bars and the ribbon, folds
// the ribbon, places its quick-access toolbar and applies the colours of
// the skin. The bars themselves are built by TWindowBars.
class StyleSwitcher final : public QObject
{
    Q_OBJECT

public:
    StyleSwitcher(TWindowBars *bars, QMainWindow *window, TEntryEditorPage *page);

    void ApplyInterfaceSettings(const settings::InterfaceSettings &style);
    void FillInterfaceSettings(settings::InterfaceSettings &style) const;
    void SetWindowStyle(QAction *sender);
    void SetWindowColor(bool save);

    void dxBarLargeButtonMinimizedRibbonClick();
    void dxBarButtonVisibleClick();
    void dxBarButtonAboveRibbonClick();
    void dxBarButtonBelowRibbonClick();
    [[nodiscard]] bool RibbonMinimized() const;
    // The classic toolbars that the ribbon style hid, by name.
    [[nodiscard]] QStringList HiddenByStyle() const;
    void SetHiddenByStyle(const QStringList &names);

private:
    void placeFontBoxes(bool ribbon);
    void placeQuickAccess(bool above);

    TWindowBars *m_bars;
    QMainWindow *m_window;
    TEntryEditorPage *m_page;
    // The toolbars the ribbon style hid, shown again by the classic style.
    QSet<QToolBar *> m_hiddenByStyle;
};
