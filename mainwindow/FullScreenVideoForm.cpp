/*
 * Runs a frameless window that acts as a second face of the voice page's player. Its buttons,
 * playlist and sliders hand their actions to the page and copy the page's state back, while
 * playback and the player object stay with the page. TakeVideo moves the running video window into
 * this form's panel and closeEvent returns it. One timer notices a resting cursor and a second
 * slides the top and bottom panels out or in. OpenFullScreenPlayer shows the form before it calls
 * TakeVideo, because the video is sized to a panel that must already be laid out.
 */
#include "mainwindow/FullScreenVideoForm.h"

#include "editor/CommandPictures.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/MainWindowPainting.h"
#include "mainwindow/VoicePage.h"
#include "platform/media/DShowPlayer.h"
#include "platform/media/VideoWindow.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "records/AttachmentLists.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

TFullScreenVideoFrm *FullScreenVideoFrm = nullptr;

namespace {

// Heights and width in pixels. The layout, the slide and the rest check all compute from these, so
// the area that counts as video follows a change here.
constexpr int TopHeight = 28;
constexpr int BottomHeight = 87;
constexpr int PlaylistWidth = 195;
// Pixels the bottom panel moves on each 50 ms tick: 87 pixels take 9 ticks, a little under half a
// second.
constexpr int BottomStep = 10;
// Timer2Timer takes a move of up to 5 pixels on both axes as rest; the mouse filter wakes the
// panels at 5 or more on either axis.
constexpr int RestDistance = 5;
constexpr int BigPictureSize = 128;

QToolButton *toolButton(QWidget *parent, const char *name, const QString &hint, const QIcon &picture, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(hint);
    button->setIcon(picture);
    button->setAutoRaise(true);
    button->setCheckable(checkable);
    return button;
}

TMyDrawPanel *drawPanel(QWidget *parent, const char *name)
{
    auto *panel = new TMyDrawPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->SetBorders(false);
    return panel;
}

} // namespace

// Has no parent widget, so it is a window of its own that deletes itself on close. It keeps
// references to the main window and the page, which must both outlive it.
TFullScreenVideoFrm::TFullScreenVideoFrm(TMainFrm &window, TVoicePage &page)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_window(window)
    , m_page(page)
{
    FullScreenVideoFrm = this;
    setObjectName(QStringLiteral("FullScreenVideoFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(651, 537);
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Needs the page's buttons to exist, since their icons and hints are copied.
    createControls();
    // Neither timer starts here: OpenFullScreenPlayer starts this one, and HideControls and
    // ShowControls start the other.
    Timer2.setObjectName(QStringLiteral("Timer2"));
    Timer2.setInterval(2000);
    ControlsTimer.setObjectName(QStringLiteral("ControlsTimer"));
    ControlsTimer.setInterval(50);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
    connect(&ControlsTimer, &QTimer::timeout, this, [this] { ControlsTimerTimer(); });
    // Kept as a replaceable function, so the rest check can be given another cursor source.
    CursorPosition = [] { return QCursor::pos(); };
    RegisterLanguageClient(LanguageSlot::FullScreenVideoFrm, this, [this] { ApplyLanguage(); });
    RegisterFormColor(
        QStringLiteral("TFullScreenVideoFrm"), [] { return static_cast<QWidget *>(FullScreenVideoFrm); },
        [] {
            if (FullScreenVideoFrm)
                FullScreenVideoFrm->ApplyFormColor();
        });
}

// After a normal close closeEvent has already cleared the pointer and the registration. This
// covers a form deleted without closing, and the test keeps it from removing the registration of a
// newer form.
TFullScreenVideoFrm::~TFullScreenVideoFrm()
{
    if (FullScreenVideoFrm == this) {
        FullScreenVideoFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TFullScreenVideoFrm"));
    }
}

void TFullScreenVideoFrm::createControls()
{
    // Has to come before the QIcon::fromTheme lookups below.
    pictures::InstallIconTheme();
    QStyle *style = QApplication::style();
    topPanel = drawPanel(this, "MyDrawPanel1");
    bottomPanel = drawPanel(this, "MyDrawPanel2");
    middleArea = drawPanel(this, "MyDrawPanel3");
    playlistPanel = drawPanel(middleArea, "MyDrawPanel4");
    VideoDrawPanel = drawPanel(middleArea, "VideoDrawPanel");
    // The border flag doubles as the state of the panel: on means idle with a picture, off means a
    // video is shown. VideoDrawPanelResize and ApplyFormColor both decide by it.
    VideoDrawPanel->SetBorders(true);
    // Without tracking, Qt reports moves only while a button is held, and a plain move could not
    // bring hidden panels back.
    VideoDrawPanel->setMouseTracking(true);
    VideoDrawPanel->installEventFilter(this);
    middleArea->setMouseTracking(true);
    setMouseTracking(true);
    Image1 = new QLabel(VideoDrawPanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    // Lets moves over the picture reach the video panel, whose event filter wakes the controls.
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);

    BtnFloatingPanel = toolButton(topPanel, "BtnFloatingPanel", QStringLiteral("Floating Panel"),
                                  QIcon::fromTheme(QStringLiteral("window-pin")), true);
    BtnPanel = toolButton(topPanel, "BtnPanel", QStringLiteral("Navigation Panel"),
                          QIcon::fromTheme(QStringLiteral("view-right-close")), true);
    BtnClose = toolButton(
        topPanel, "BtnClose", QStringLiteral("Close"),
        QIcon::fromTheme(QStringLiteral("window-close"), style->standardIcon(QStyle::SP_TitleBarCloseButton)), false);
    auto *top = new QHBoxLayout(topPanel);
    top->setContentsMargins(4, 2, 4, 2);
    top->addStretch(1);
    for (QToolButton *button : {BtnFloatingPanel, BtnPanel, BtnClose})
        top->addWidget(button);

    SoundPB = new widgets::PaintBox(bottomPanel);
    SoundPB->setObjectName(QStringLiteral("SoundPB"));
    SoundPB->setFixedHeight(20);
    // Reads the media status at paint time, so RepaintStatus only has to ask for an update.
    SoundPB->OnPaint = [this](widgets::PaintBox *box, QPainter &painter) {
        PaintMediaStatus(painter, box->rect(), m_window.CurrentMediaStatus(), true);
    };
    positionBar = new QProgressBar(bottomPanel);
    positionBar->setObjectName(QStringLiteral("cxProgressBar1"));
    positionBar->setTextVisible(false);
    positionBar->setFixedHeight(12);
    positionBar->installEventFilter(this);
    positionBar->setMouseTracking(true);
    volumeBar = new QSlider(Qt::Horizontal, bottomPanel);
    volumeBar->setObjectName(QStringLiteral("cxTrackBar1"));
    volumeBar->setRange(0, 100);
    volumeBar->setValue(100);
    volumeBar->setFixedWidth(120);
    // Copies hint and icon from the page's button, so both players look alike; ApplyLanguage
    // renews the hints later.
    const auto pageButton = [this](const char *name, QToolButton *of, bool checkable) {
        return toolButton(bottomPanel, name, of->toolTip(), of->icon(), checkable);
    };
    BtnPrev = pageButton("BtnPrev", m_page.BtnPrev, false);
    BtnPlay = pageButton("BtnPlay", m_page.BtnPlay, true);
    BtnPause = pageButton("BtnPause", m_page.BtnPause, true);
    BtnStop = pageButton("BtnStop", m_page.BtnStop, false);
    BtnNext = pageButton("BtnNext", m_page.BtnNext, false);
    auto *bottom = new QVBoxLayout(bottomPanel);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addWidget(SoundPB);
    bottom->addWidget(positionBar);
    auto *buttons = new QHBoxLayout;
    for (QToolButton *button : {BtnPrev, BtnPlay, BtnPause, BtnStop, BtnNext})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(volumeBar);
    bottom->addLayout(buttons);

    playlist = new QListWidget(playlistPanel);
    playlist->setObjectName(QStringLiteral("cxListView2"));
    PrepareRecordingsList(playlist);
    auto *list = new QVBoxLayout(playlistPanel);
    list->setContentsMargins(0, 1, 0, 1);
    list->addWidget(playlist);
    playlist->installEventFilter(this);

    connect(BtnClose, &QToolButton::clicked, this, &QWidget::close);
    connect(BtnFloatingPanel, &QToolButton::clicked, this, [this] { BtnFloatingPanelClick(); });
    connect(BtnPanel, &QToolButton::clicked, this, [this] { BtnPanelClick(); });
    connect(BtnPrev, &QToolButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { BtnNextClick(); });
    // The click has already toggled this checkable button, whatever the page then does.
    // SyncPlayerButtons puts it back to the page's real state, as it does for Pause.
    connect(BtnPlay, &QToolButton::clicked, this, [this] {
        m_page.BtnPlayClick();
        SyncPlayerButtons();
    });
    connect(BtnPause, &QToolButton::clicked, this, [this] {
        m_page.BtnPauseClick();
        SyncPlayerButtons();
    });
    connect(BtnStop, &QToolButton::clicked, this, [this] { m_page.BtnStopClick(); });
    connect(playlist, &QListWidget::currentItemChanged, this, [this] { playlistSelected(); });
    connect(playlist, &QListWidget::itemDoubleClicked, this, [this] { playlistActivated(); });
    // Volume is changed through the page's slider, not directly on the player. The comparison ends
    // the exchange once both sliders agree.
    connect(volumeBar, &QSlider::valueChanged, this, [this] {
        if (volumeBar->value() != m_page.volumeBar->value())
            m_page.volumeBar->setValue(volumeBar->value());
    });
}

// The top and bottom panels at their slide positions, the middle area between
// them (or over the whole window while both are away).
void TFullScreenVideoFrm::layoutPanels()
{
    const int w = width();
    const int h = height();
    topPanel->resize(w, TopHeight);
    bottomPanel->resize(w, BottomHeight);
    // During a slide ControlsTimerTimer owns the panel positions; resetting them here would make
    // the panels jump.
    if (!m_sliding) {
        topPanel->move(0, ControlsHidden ? -TopHeight : 0);
        bottomPanel->move(0, ControlsHidden ? h : h - BottomHeight);
    }
    // The middle area gets the whole window only when both panels are fully out, and keeps its
    // size while they slide out. With the panels in, a window 1080 high leaves it 1080 - 28 - 87 =
    // 965.
    const bool away = topPanel->y() <= -TopHeight && bottomPanel->y() >= h;
    if (away)
        middleArea->setGeometry(0, 0, w, h);
    else if (!m_sliding || !m_slidingOut)
        middleArea->setGeometry(0, TopHeight, w, h - TopHeight - BottomHeight);
    // The visibility test matters besides the setting, since the list is hidden for the time the
    // controls are away and the video then takes its width.
    const bool navigation = m_window.Multimedia.FS_NavigationPanel && playlistPanel->isVisible();
    const int listWidth = navigation ? PlaylistWidth : 0;
    playlistPanel->setGeometry(middleArea->width() - PlaylistWidth, 0, PlaylistWidth, middleArea->height());
    VideoDrawPanel->setGeometry(0, 0, middleArea->width() - listWidth, middleArea->height());
    Image1->setGeometry(VideoDrawPanel->rect());
    // The middle area may span the whole window, so the panels must stay above it to be seen while
    // sliding.
    topPanel->raise();
    bottomPanel->raise();
}

void TFullScreenVideoFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPanels();
    VideoDrawPanelResize();
}

void TFullScreenVideoFrm::ApplyFormColor()
{
    for (TMyDrawPanel *panel : {topPanel, bottomPanel, middleArea, playlistPanel})
        panel->SetColor(SchemeColors.WindowColor);
    VideoDrawPanel->SetBorderColor(SchemeColors.ShapeColor);
    // A running video keeps its black surround when the colour scheme changes.
    VideoDrawPanel->SetColor(VideoDrawPanel->Borders() ? SchemeColors.LightFillColor : vcl::clBlack);
}

// The player hints and the title come from the page's controls, so the page must carry the new
// language before this runs.
void TFullScreenVideoFrm::ApplyLanguage()
{
    setWindowTitle(QStringLiteral("Quillora - ") + m_page.BtnFullScreen->toolTip());
    BtnPrev->setToolTip(m_page.BtnPrev->toolTip());
    BtnPlay->setToolTip(m_page.BtnPlay->toolTip());
    BtnPause->setToolTip(m_page.BtnPause->toolTip());
    BtnStop->setToolTip(m_page.BtnStop->toolTip());
    BtnNext->setToolTip(m_page.BtnNext->toolTip());
    volumeBar->setToolTip(m_page.volumeBar->toolTip());
    BtnFloatingPanel->setToolTip(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Floating Panel")));
    BtnPanel->setToolTip(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Navigation Panel")));
    BtnClose->setToolTip(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Close")));
    RepaintStatus();
}

// Clones the page's recordings row by row. Equal row numbers in both lists are a rule that
// playlistSelected and SelectionChanged rely on.
void TFullScreenVideoFrm::FillPlaylist()
{
    QListWidget *pageList = m_window.recordingsListView;
    {
        // Clearing and refilling changes the current item, which would otherwise reach
        // playlistSelected and alter the page's selection.
        const QSignalBlocker blocker(playlist);
        playlist->clear();
        for (int i = 0; i < pageList->count(); ++i)
            playlist->addItem(pageList->item(i)->clone());
        const int selected = m_page.SelectedIndex();
        if (selected >= 0)
            playlist->setCurrentRow(selected);
    }
    if (m_window.IsPlaying || m_window.IsPaused) {
        // The page's flag is raised just while range and value are copied, as in
        // OpenFullScreenPlayer, and must drop again afterwards.
        m_page.PlayTimerBusy = true;
        positionBar->setRange(m_page.positionBar->minimum(), m_page.positionBar->maximum());
        positionBar->setValue(m_page.positionBar->value());
        m_page.PlayTimerBusy = false;
        volumeBar->setValue(m_page.volumeBar->value());
    }
    playlistPanel->setVisible(m_window.Multimedia.FS_NavigationPanel);
    SyncPlayerButtons();
    Image1->clear();
    // The picture is set even while a video hides it, so it is ready when ShowIdle brings the
    // label back.
    if (const int selected = m_page.SelectedIndex(); selected >= 0)
        Image1->setPixmap(pictures::RecordingPicture(pageList->item(selected)->data(RecordingTypeRole).toInt())
                              .pixmap(BigPictureSize, BigPictureSize));
    RepaintStatus();
    // Comes last because the layout depends on whether the playlist panel was shown above.
    layoutPanels();
}

// Copies the page's state one way. setChecked and setEnabled do not emit clicked, so none of the
// player commands run again from here.
void TFullScreenVideoFrm::SyncPlayerButtons()
{
    const QList<QPair<QToolButton *, QToolButton *>> pairs = {{BtnPrev, m_page.BtnPrev},
                                                              {BtnPlay, m_page.BtnPlay},
                                                              {BtnPause, m_page.BtnPause},
                                                              {BtnStop, m_page.BtnStop},
                                                              {BtnNext, m_page.BtnNext}};
    for (const auto &[mine, pages] : pairs)
        mine->setEnabled(pages->isEnabled());
    BtnPlay->setChecked(m_page.BtnPlay->isChecked());
    BtnPause->setChecked(m_page.BtnPause->isChecked());
}

// Turning the border on also makes VideoDrawPanelResize return early, so the player's video is no
// longer fitted to this panel.
void TFullScreenVideoFrm::ShowIdle()
{
    Image1->setVisible(true);
    VideoDrawPanel->SetBorders(true);
    VideoDrawPanel->SetColor(SchemeColors.LightFillColor);
    positionBar->setValue(0);
    RepaintStatus();
}

void TFullScreenVideoFrm::ShowVideo()
{
    Image1->setVisible(false);
    VideoDrawPanel->SetBorders(false);
    VideoDrawPanel->SetColor(vcl::clBlack);
}

bool TFullScreenVideoFrm::hasPlayer() const
{
    return m_page.VideoPlayer != nullptr;
}

// Moves the page's video window into this form. Nothing happens without a player, for sound only,
// or when the player has no video window.
void TFullScreenVideoFrm::TakeVideo()
{
    if (!hasPlayer() || m_page.VideoPlayer->AudioOnly || !m_page.VideoPlayer->VideoWindow)
        return;
    // Must precede the resize at the end, which does nothing while the border is on.
    ShowVideo();
    media::VideoWindow *video = m_page.VideoPlayer->VideoWindow;
    video->HideCursor(false);
    video->SetOwner(VideoDrawPanel);
    video->SetWindowPosition(0, 0, VideoDrawPanel->width(), VideoDrawPanel->height());
    video->SetVisible(true);
    // Lets pending layout and resize events run, so that the final fit uses the panel's settled
    // size.
    QCoreApplication::processEvents();
    VideoDrawPanelResize();
}

// The reverse of TakeVideo: the video goes to the page's panel at that panel's size.
void TFullScreenVideoFrm::GiveVideoBack()
{
    if (!hasPlayer())
        return;
    media::VideoWindow *video = m_page.VideoPlayer->VideoWindow;
    if (video && !m_page.VideoPlayer->AudioOnly) {
        video->SetOwner(m_page.VideoDrawPanel);
        video->SetWindowPosition(0, 0, m_page.VideoDrawPanel->width(), m_page.VideoDrawPanel->height());
        video->SetVisible(true);
    }
    // HideControls may have hidden the cursor over the video, so it is shown again even when the
    // player is marked as sound only.
    if (video)
        video->HideCursor(false);
}

// Fits the video to the panel; a bordered, idle panel or a missing player leaves nothing to fit.
void TFullScreenVideoFrm::VideoDrawPanelResize()
{
    if (VideoDrawPanel->Borders() || !hasPlayer())
        return;
    (void)m_page.VideoPlayer->ResizeVideoWindow(0, 0, VideoDrawPanel->width(), VideoDrawPanel->height());
    VideoDrawPanel->SetColor(vcl::clBlack);
}

void TFullScreenVideoFrm::RepaintStatus()
{
    SoundPB->update();
}

// Follows the page's selection with the buttons, the playlist row and the big picture; a selection
// of -1 clears row and picture.
void TFullScreenVideoFrm::SelectionChanged()
{
    SyncPlayerButtons();
    const int selected = m_page.SelectedIndex();
    if (playlist->currentRow() != selected) {
        // The change comes from the page, so it must not travel back through playlistSelected.
        const QSignalBlocker blocker(playlist);
        playlist->setCurrentRow(selected);
        if (selected < 0)
            playlist->clearSelection();
    }
    Image1->clear();
    if (selected >= 0)
        Image1->setPixmap(
            pictures::RecordingPicture(m_window.recordingsListView->item(selected)->data(RecordingTypeRole).toInt())
                .pixmap(BigPictureSize, BigPictureSize));
    RepaintStatus();
}

// Passes the chosen row on to the page's list. showEvent and closeEvent switch this off while the
// playlist is being filled or the form is going away.
void TFullScreenVideoFrm::playlistSelected()
{
    if (!PlaylistSyncEnabled)
        return;
    QListWidget *pageList = m_window.recordingsListView;
    // A current item that is not selected counts as no choice and clears the page's selection too.
    const int row = playlist->currentItem() && playlist->currentItem()->isSelected() ? playlist->currentRow() : -1;
    if (row < 0) {
        pageList->clearSelection();
        return;
    }
    pageList->setCurrentRow(row);
}

// PlayMultimedia takes no row: the page plays its own selection, which playlistSelected has
// already moved to the activated item.
void TFullScreenVideoFrm::playlistActivated()
{
    if (m_window.IsPlaying || m_window.IsPaused)
        m_page.StopMultimedia();
    if (playlist->currentItem())
        m_page.PlayMultimedia();
}

// Steps back one row without wrapping round: on row 0 or with no row it does nothing.
void TFullScreenVideoFrm::BtnPrevClick()
{
    const int row = playlist->currentRow();
    if (row <= 0 || !playlist->currentItem())
        return;
    // Remembered before stopping, since the same flags decide whether the new recording should
    // start.
    const bool running = m_window.IsPlaying || m_window.IsPaused;
    if (running)
        m_page.StopMultimedia();
    // Moves the page's selection as well, through playlistSelected, so it has to stand between
    // stopping and playing.
    playlist->setCurrentRow(row - 1);
    if (running)
        m_page.PlayMultimedia();
}

// Mirrors BtnPrevClick. With 5 recordings row 4 is the last, and from there the click does
// nothing.
void TFullScreenVideoFrm::BtnNextClick()
{
    const int row = playlist->currentRow();
    if (row < 0 || row >= playlist->count() - 1)
        return;
    const bool running = m_window.IsPlaying || m_window.IsPaused;
    if (running)
        m_page.StopMultimedia();
    playlist->setCurrentRow(row + 1);
    if (running)
        m_page.PlayMultimedia();
}

void TFullScreenVideoFrm::BtnFloatingPanelClick()
{
    bool &fixed = m_window.Multimedia.FS_FixedControls;
    // Must run before the setting flips, because ShowControls returns at once while the controls
    // are fixed.
    if (!fixed && ControlsHidden && hasPlayer())
        ShowControls();
    fixed = !fixed;
    BtnFloatingPanel->setChecked(fixed);
}

void TFullScreenVideoFrm::BtnPanelClick()
{
    bool &navigation = m_window.Multimedia.FS_NavigationPanel;
    navigation = !navigation;
    playlistPanel->setVisible(navigation);
    // The button works inversely: pressed means the playlist is hidden.
    BtnPanel->setChecked(!navigation);
    // The width of the video depends on the list's visibility, so the layout follows the switch
    // and the video is fitted after that.
    layoutPanels();
    VideoDrawPanelResize();
}

// The rest check: a cursor that stayed put over the video hides the panels.
void TFullScreenVideoFrm::Timer2Timer()
{
    if (m_window.Multimedia.FS_FixedControls || !hasPlayer())
        return;
    // Form coordinates, the same as LastMouseX and LastMouseY.
    const QPoint cursor = mapFromGlobal(CursorPosition());
    const bool rested
        = std::abs(cursor.x() - LastMouseX) <= RestDistance && std::abs(cursor.y() - LastMouseY) <= RestDistance;
    // Over a panel or the list the cursor may rest without hiding anything. At 1920 by 1080 with
    // the list on, the video area is y 29 to 992 and x below 1725.
    const bool overVideo = cursor.y() > TopHeight && cursor.y() < height() - BottomHeight
        && (!m_window.Multimedia.FS_NavigationPanel || cursor.x() < width() - PlaylistWidth);
    if (rested && overVideo)
        HideControls();
    // Stored on each check, so rest means little movement since the last one 2 seconds ago. The
    // mouse filter measures its wake-up distance from this point too.
    LastMouseX = cursor.x();
    LastMouseY = cursor.y();
}

void TFullScreenVideoFrm::HideControls()
{
    if (m_window.Multimedia.FS_FixedControls || ControlsHidden)
        return;
    // The video window handles its cursor separately from the Qt panel, so both have to be hidden.
    if (hasPlayer() && m_page.VideoPlayer->VideoWindow)
        m_page.VideoPlayer->VideoWindow->HideCursor(true);
    VideoDrawPanel->setCursor(Qt::BlankCursor);
    m_sliding = true;
    m_slidingOut = true;
    ControlsTimer.start();
    // Set as the slide starts, not when it ends. A ShowControls call halfway therefore passes its
    // check and turns the panels round from where they are.
    ControlsHidden = true;
}

// Undoes HideControls step by step; with fixed controls or panels already coming in it does
// nothing.
void TFullScreenVideoFrm::ShowControls()
{
    if (m_window.Multimedia.FS_FixedControls || !ControlsHidden)
        return;
    if (hasPlayer() && m_page.VideoPlayer->VideoWindow)
        m_page.VideoPlayer->VideoWindow->HideCursor(false);
    VideoDrawPanel->unsetCursor();
    m_sliding = true;
    m_slidingOut = false;
    ControlsTimer.start();
    ControlsHidden = false;
}

// Moves both panels one step and ends the slide only when both have arrived, as they need
// different numbers of ticks.
void TFullScreenVideoFrm::ControlsTimerTimer()
{
    const int h = height();
    // Scales the top step to the bottom one: 87 / 10 gives 8, and 28 / 8 gives 3 pixels, so the
    // top needs 10 ticks against 9 for the bottom.
    const int topStep = std::max(1, TopHeight / (BottomHeight / 10));
    if (m_slidingOut) {
        // The list goes on the first tick, which lets the video widen before the panels are out.
        if (m_window.Multimedia.FS_NavigationPanel && playlistPanel->isVisible()) {
            playlistPanel->hide();
            layoutPanels();
        }
        // The clamps keep a last, larger step from overshooting the end position.
        topPanel->move(0, std::max(-TopHeight, topPanel->y() - topStep));
        bottomPanel->move(0, std::min(h, bottomPanel->y() + BottomStep));
        if (topPanel->y() <= -TopHeight && bottomPanel->y() >= h) {
            ControlsTimer.stop();
            // Cleared before layoutPanels, which places the panels by ControlsHidden only when no
            // slide is running.
            m_sliding = false;
            middleArea->setGeometry(0, 0, width(), h);
            layoutPanels();
        }
    } else {
        // True only on the first tick of coming back: the middle area makes room before the panels
        // enter.
        if (topPanel->y() <= -TopHeight && bottomPanel->y() >= h)
            middleArea->setGeometry(0, TopHeight, width(), h - TopHeight - BottomHeight);
        topPanel->move(0, std::min(0, topPanel->y() + topStep));
        bottomPanel->move(0, std::max(h - BottomHeight, bottomPanel->y() - BottomStep));
        if (topPanel->y() >= 0 && bottomPanel->y() <= h - BottomHeight) {
            ControlsTimer.stop();
            m_sliding = false;
            // The list returns only after the panels are in place, then the layout narrows the
            // video for it.
            if (m_window.Multimedia.FS_NavigationPanel && playlistPanel->isHidden())
                playlistPanel->show();
            layoutPanels();
        }
    }
    // The middle area may have changed on this tick, so the video is fitted again.
    VideoDrawPanelResize();
}

void TFullScreenVideoFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ApplyFormColor();
    ApplyLanguage();
    // Keeps the filling from being taken for a choice by the user.
    PlaylistSyncEnabled = false;
    FillPlaylist();
    PlaylistSyncEnabled = true;
    BtnPanel->setChecked(!m_window.Multimedia.FS_NavigationPanel);
    BtnFloatingPanel->setChecked(m_window.Multimedia.FS_FixedControls);
}

void TFullScreenVideoFrm::closeEvent(QCloseEvent *event)
{
    // From here on changes in the playlist must not reach the page any more.
    PlaylistSyncEnabled = false;
    // A late tick would go on moving panels and hiding the cursor while the form closes.
    Timer2.stop();
    ControlsTimer.stop();
    // The page's panel shows the video again from now on.
    FullScreenVideoFrm = nullptr;
    UnregisterFormColor(QStringLiteral("TFullScreenVideoFrm"));
    if (m_window.IsPlaying || m_window.IsPaused) {
        GiveVideoBack();
        // The page's panel may have layout events waiting; they run first so that the page fits
        // the video to its final size.
        QCoreApplication::processEvents();
        m_page.VideoDrawPanelResize();
    } else if (hasPlayer() && m_page.VideoPlayer->VideoWindow) {
        // With nothing playing the video stays where it is, but a cursor hidden by HideControls
        // must come back.
        m_page.VideoPlayer->VideoWindow->HideCursor(false);
    }
    QWidget::closeEvent(event);
}

void TFullScreenVideoFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TFullScreenVideoFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == VideoDrawPanel && event->type() == QEvent::Resize) {
        VideoDrawPanelResize();
    } else if (watched == VideoDrawPanel && event->type() == QEvent::MouseMove) {
        if (!m_window.Multimedia.FS_FixedControls && hasPlayer() && ControlsHidden) {
            // The event carries panel coordinates, while the last cursor position is kept in the
            // form's, so the point is converted by way of the screen.
            const QPoint at = mapFromGlobal(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            if (std::abs(at.x() - LastMouseX) >= RestDistance || std::abs(at.y() - LastMouseY) >= RestDistance)
                ShowControls();
        }
    } else if (watched == positionBar
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if ((m_window.IsPlaying || m_window.IsPaused) && (mouse->buttons() & Qt::LeftButton)) {
            // Rescales the click to the page's bar, whose width serves as the total: x 480 on a
            // bar 960 wide becomes 100 of 200 when the page's bar is 200 wide. The max avoids
            // dividing by zero.
            m_page.seekTo(int(mouse->position().x()) * m_page.positionBar->width() / std::max(1, positionBar->width()),
                          m_page.positionBar->width());
            // The position is read back from the page's bar rather than computed here.
            positionBar->setValue(m_page.positionBar->value());
        }
    } else if (watched == playlist && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            playlistActivated();
            // Returning true consumes the key, so the list does not handle it as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings up the full screen player, using the open form if there is one. The position is copied
// before showing, and showEvent then fills the rest.
void OpenFullScreenPlayer(TMainFrm &window, TVoicePage &page)
{
    auto *form = FullScreenVideoFrm ? FullScreenVideoFrm : new TFullScreenVideoFrm(window, page);
    page.PlayTimerBusy = true;
    form->positionBar->setRange(page.positionBar->minimum(), page.positionBar->maximum());
    form->positionBar->setValue(page.positionBar->value());
    page.PlayTimerBusy = false;
    form->volumeBar->setValue(page.volumeBar->value());
    // Puts the form on the main window's screen first, so that full screen opens there on a system
    // with several screens.
    if (QScreen *screen = window.screen())
        form->setGeometry(screen->geometry());
    form->showFullScreen();
    if (window.IsPlaying || window.IsPaused)
        form->TakeVideo();
    // The rest check runs only for a playing video; when paused or with sound only the panels stay
    // until the timer is started.
    if (window.IsPlaying && page.IsVideoSelected())
        form->Timer2.start();
    else
        form->Timer2.stop();
}
