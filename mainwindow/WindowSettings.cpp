// The main window's remembered state: it answers the settings store with its
// present interface, placement, tree and side-bar state, applies what the
// store holds at creation and at the first showing, and saves it all when it
// closes and when it is destroyed.

#include "mainwindow/MainForm.h"
#include "mainwindow/VoicePage.h"

#include "editor/RichTextActions.h"
#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/NavigationPanel.h"
#include "mainwindow/WindowStyle.h"
#include "platform/richtext/RichEditor.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/SkinPalettes.h"
#include "platform/widgets/Skins.h"
#include "settings/Registry_functions.h"
#include "shell/Helpers.h"

#include <QAction>
#include <QCalendarWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Command names indexed by the number of settings::TreeSortField, so their order must follow that
// enum: title, date, manual.
const char *const SortFieldNames[] = {"dxBarButtonFTitle", "dxBarButtonFDate", "dxBarButtonFManual"};

} // namespace

// Starts from the settings as loaded, so a field that nothing here overwrites goes back to the
// store with the value it came with.
settings::InterfaceSettings TMainFrm::interfaceSettings() const
{
    settings::InterfaceSettings style = LoadedInterface;
    const widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    style.InterfaceColor = look.SkinName;
    style.InterfaceColorScheme = widgets::SkinPaletteName();
    style.NativeColors = look.NativeStyle;
    style.SkinWindowFrame = SkinWindowFrame;
    WindowBars->FillInterfaceSettings(style);
    return style;
}

void TMainFrm::ApplyColorSchemeSettings(const settings::InterfaceSettings &style)
{
    widgets::LookAndFeelController &look = widgets::RootLookAndFeel();
    bool applyPalette = false;
    // The skin name is resolved against the skins present, and that call also decides whether the
    // stored palette applies. An empty palette name leaves the present palette.
    look.SkinName = settings::ResolveSkinName(style.InterfaceColor, widgets::SkinNames(), &applyPalette);
    if (applyPalette && !style.InterfaceColorScheme.isEmpty())
        widgets::SetSkinPaletteName(style.InterfaceColorScheme);
    look.NativeStyle = style.NativeColors;
    SkinWindowFrame = style.SkinWindowFrame;
}

settings::WindowPlacement TMainFrm::windowPlacement() const
{
    settings::WindowPlacement p;
    // The normal rectangle, also while the window is maximised or minimised.
    const QRect normal = (isMaximized() || isMinimized()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    p.Left = normal.left();
    p.Top = normal.top();
    p.Width = normal.width();
    p.Height = normal.height();
    // A window minimised from the maximised state keeps both state flags, so it is still
    // remembered as maximised.
    p.Maximized = isMaximized() || (isMinimized() && windowState().testFlag(Qt::WindowMaximized));
    p.AttachmentsHeight = AttachmentsHeight;
    p.AttachmentsMinimized = AttachmentsMinimized;
    return p;
}

settings::TreeSettings TMainFrm::treeSettings() const
{
    settings::TreeSettings t;
    // Command() is not const, hence the cast; the lambda just reads the checked state.
    auto down
        = [this](const char *name) { return const_cast<TMainFrm *>(this)->Command(QLatin1String(name))->isChecked(); };
    // Manual is tested first, then date; title is the answer when neither is checked.
    t.TreeSort = down("dxBarButtonFManual") ? settings::TreeSortField::Manual
        : down("dxBarButtonFDate")          ? settings::TreeSortField::Date
                                            : settings::TreeSortField::Title;
    t.Descending = down("dxBarButtonFDescending");
    // isHidden() tells whether the calendar itself was hidden. isVisible() would also be false
    // while the whole window is hidden, as in the tray, and would save the wrong state.
    t.DiaryCalendarVisible = !navigatorCalendar->isHidden();
    t.EmotionsVisible = !EntryEditorPage->emoticonPanel->isHidden();
    t.EmotionsHeight = EntryEditorPage->EmotionsHeight();
    return t;
}

settings::SideBarSettings TMainFrm::sideBarSettings() const
{
    settings::SideBarSettings s;
    s.AutoHideBar = NavigationPanel->AutoHides();
    s.RightAligned = !NavigationPanel->DockedLeft();
    if (auto *site = qobject_cast<QSplitter *>(centralWidget())) {
        // indexOf() gives -1 when the panel is not in this splitter; BarWidth then keeps its
        // default.
        const int panel = site->indexOf(navigatorCalendar->parentWidget());
        if (panel >= 0)
            s.BarWidth = site->sizes().value(panel);
    }
    s.CalendarHeight = navigatorCalendar->height();
    return s;
}

spell::SpellChecker *TMainFrm::spellChecker() const
{
    return EntryEditorPage->entrySpellChecker;
}

QMainWindow *TMainFrm::barManager() const
{
    return const_cast<TMainFrm *>(this);
}

// Sets the direction first, then the field through the handler of the sort commands. TreeSort must
// lie within SortFieldNames, as it is used as an index unchecked.
void TMainFrm::ApplyTreeSettings(const settings::TreeSettings &tree)
{
    Command(QStringLiteral("dxBarButtonFAscending"))->setChecked(!tree.Descending);
    Command(QStringLiteral("dxBarButtonFDescending"))->setChecked(tree.Descending);
    const char *field = SortFieldNames[int(tree.TreeSort)];
    dxBarButtonFTitleClick(QLatin1String(field));
    // The calendar is hidden when the settings say so; the other case leaves it as it stands.
    if (!tree.DiaryCalendarVisible)
        navigatorCalendar->setVisible(false);
}

void TMainFrm::ApplyWindowPlacement(const settings::WindowPlacement &placement, const QRect &screen,
                                    const QList<QRect> &usableAreas)
{
    bool maximize = false;
    const QRect rect = settings::PlacementRect(placement, screen.size(), size(), &maximize);
    // The frame as far as it is known yet: none before the first showing.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    // The thickness of the frame on each side: an outer left of 100 and an inner left of 108 give
    // 8. With no frame known the margins are 0.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    // The rectangle is moved by the screen's corner and then fitted to the usable areas; with none
    // given, the whole screen serves as the area.
    setGeometry(settings::FitToUsableArea(rect.translated(screen.topLeft()),
                                          usableAreas.isEmpty() ? QList<QRect>{screen} : usableAreas, frame));
    // Maximising comes after setGeometry(), so the window has its normal rectangle to return to
    // when it is restored.
    if (maximize)
        setWindowState(windowState() | Qt::WindowMaximized);
    AttachmentsMinimized = placement.AttachmentsMinimized;
    // A stored height below 100 is ignored and the present one stays: 80 changes nothing, 100 is
    // taken.
    if (placement.AttachmentsHeight >= 100)
        AttachmentsHeight = placement.AttachmentsHeight;
    if (AttachmentsPage)
        AttachmentsPage->applyDetailsState();
}

void TMainFrm::ApplySideBarSettings(const settings::TreeSettings &tree, const settings::SideBarSettings &sideBar)
{
    EntryEditorPage->SetEmotionsHeight(tree.EmotionsHeight);
    if (tree.EmotionsVisible) {
        // setChecked() does not emit triggered(), so the handler is called directly to bring the
        // panel in line with the button.
        EntryEditorPage->dxBarButtonEmotions->setChecked(true);
        EntryEditorPage->dxBarButtonEmotionsClick();
    }
    NavigationPanel->dxBarButtonFloatingPanel->setChecked(sideBar.AutoHideBar);
    NavigationPanel->dxBarButtonFloatingPanelClick();
    if (sideBar.RightAligned)
        NavigationPanel->dxBarButtonRightAlignClick();
    else
        NavigationPanel->dxBarButtonLeftAlignClick();
    // The sizes are set after the alignment commands, and the panel's index is looked up just
    // here, since its place in the splitter depends on the side it is docked to.
    if (auto *site = qobject_cast<QSplitter *>(centralWidget())) {
        const int panel = site->indexOf(navigatorCalendar->parentWidget());
        QList<int> sizes = site->sizes();
        if (panel >= 0 && sizes.value(panel) != sideBar.BarWidth) {
            int total = 0;
            for (int size : std::as_const(sizes))
                total += size;
            sizes[panel] = sideBar.BarWidth;
            const int main = site->indexOf(EntryEditorPage->parentWidget());
            // The editor's side takes what the bar leaves: with parts of 250 and 950 and a
            // BarWidth of 300, the total is 1200 and the editor gets 900. A bar wider than the
            // total leaves it 0, not a negative size.
            if (main >= 0 && main != panel)
                sizes[main] = qMax(0, total - sideBar.BarWidth);
            site->setSizes(sizes);
        }
    }
    if (auto *navigation = qobject_cast<QSplitter *>(navigatorCalendar->parentWidget())) {
        const int index = navigation->indexOf(navigatorCalendar);
        QList<int> sizes = navigation->sizes();
        // The calendar trades height with the part just before it, so it cannot be the first.
        // Parts of 400 and 180 with a CalendarHeight of 200 become 380 and 200; their sum and the
        // other parts stay the same.
        if (index > 0) {
            const int total = sizes.value(index - 1) + sizes.value(index);
            sizes[index] = sideBar.CalendarHeight;
            sizes[index - 1] = qMax(0, total - sideBar.CalendarHeight);
            navigation->setSizes(sizes);
        }
    }
}

// Runs at every show event, also on the way back from the tray, so its steps must bear repeating.
// The stored placement and side bar are applied at the first showing alone; later showings keep
// what the user has set since.
void TMainFrm::FormShow()
{
    AlignRecordButtons();
    AdjustDateNavigator(false);
    EntryEditorPage->ConnectEditingActions();
    EntryEditorPage->TakeModuleColors();
    if (entryPageControl->currentIndex() == 0)
        EntryEditorPage->entryRichEditor->setFocus();
    // The bars repaint themselves when the window is shown; nothing to force.
    if (FirstShowPending) {
        // Cleared before the placement is applied, so a further show event caused by that work
        // does not apply it again.
        FirstShowPending = false;
        const QScreen *primary = QGuiApplication::primaryScreen();
        const QRect screen = primary ? primary->geometry() : QRect(0, 0, 1024, 768);
        QList<QRect> usableAreas;
        // The primary screen's area goes in first and the loop then skips it, so it heads the list
        // and appears once.
        if (primary)
            usableAreas.append(primary->availableGeometry());
        for (const QScreen *other : QGuiApplication::screens())
            if (other != primary)
                usableAreas.append(other->availableGeometry());
        ApplyWindowPlacement(LoadWindowPlacement(SettingsInRegistry()), screen, usableAreas);
        // The window's present tree and side-bar state goes into the load, so this must come
        // before ApplySideBarSettings() changes it.
        settings::TreeSettings tree = treeSettings();
        const settings::SideBarSettings sideBar = LoadSideBarSettings(SettingsInRegistry(), tree, sideBarSettings());
        ApplySideBarSettings(tree, sideBar);
    }
    // Back from the tray: the height it had when it went there.
    if (!isMaximized() && RestoreHeight > 0 && height() != RestoreHeight)
        resize(width(), RestoreHeight);
    // 0 means no height to restore. Without this reset, a later showing would undo a resize made
    // by the user in between.
    RestoreHeight = 0;
}

// The record buttons end where the editor ends. They sit at the right of the
// page strip's layout, so the strip's right margin takes the difference and
// they stay aligned when the window is resized.
void TMainFrm::AlignRecordButtons()
{
    const QWidget *editor = EntryEditorPage->entryRichEditor;
    QLayout *strip = pageStripDrawPanel->layout();
    if (!strip || !editor->isVisible() || !cxButtonLast->isVisible())
        return;
    // Carries out any pending layout first, so that the positions measured below are current.
    strip->activate();
    // Both right edges are mapped to the window's coordinates, as the two widgets have different
    // parents and could not be compared otherwise.
    const int editorRight = editor->mapTo(this, QPoint(editor->width(), 0)).x();
    const int lastRight = cxButtonLast->mapTo(this, QPoint(cxButtonLast->width(), 0)).x();
    const int shift = editorRight - lastRight;
    if (shift == 0)
        return;
    QMargins margins = strip->contentsMargins();
    // With the editor ending at 980 and the last button at 990, the shift is -10 and a margin of
    // 20 grows to 30, which moves the buttons 10 to the left. A shift to the right is limited by
    // the margin there is, as it stops at 0.
    margins.setRight(qMax(0, margins.right() - shift));
    strip->setContentsMargins(margins);
    strip->activate();
}

void TMainFrm::showEvent(QShowEvent *event)
{
    // The base class handles the event before FormShow() measures and places anything.
    QMainWindow::showEvent(event);
    FormShow();
}

void TMainFrm::SaveRunSettings()
{
    // Until the settings have been loaded the window holds just its defaults, and saving those
    // would overwrite the stored ones.
    if (!SettingsLoaded)
        return;
    SaveSessionSettings(SettingsInRegistry());
    // The page must hand over its present state before the multimedia settings are written, or the
    // store would get the older values. The page may be absent; what Multimedia holds is then
    // saved as it is.
    if (VoicePage)
        VoicePage->FillSettings();
    SaveMultimediaSettings(SettingsInRegistry(), Multimedia);
    if (RichTextActionsDM)
        RichTextActionsDM->SaveChangedSettingsGroups(SettingsInRegistry());
}
