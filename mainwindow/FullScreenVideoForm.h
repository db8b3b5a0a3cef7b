#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QListWidget;
class QProgressBar;
class QSlider;
class QToolButton;
class TMainFrm;
class TMyDrawPanel;
class TVoicePage;

namespace widgets {
class PaintBox;
}

// The voice/video page's recordings over the whole screen: a frameless,
// always-on-top black window with the player's controls at the top and the
// bottom and the playlist at the right. While a video note plays and the
// mouse rests, the control panels slide away and the cursor hides; a
// movement brings them back. Every command goes to the page; the playlist
// mirrors the page's list.
class TFullScreenVideoFrm final : public QWidget
{
    Q_OBJECT

public:
    TFullScreenVideoFrm(TMainFrm &window, TVoicePage &page);
    ~TFullScreenVideoFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    void FillPlaylist();
    void SyncPlayerButtons();
    void HideControls();
    void ShowControls();
    // The video panel's idle look (picture and frame) or black for video.
    void ShowIdle();
    void ShowVideo();
    // Takes the player's video window into this window's panel, or gives
    // it back to the page's panel.
    void TakeVideo();
    void GiveVideoBack();
    void VideoDrawPanelResize();
    void RepaintStatus();
    // The page's selection changed: the playlist, buttons and picture follow.
    void SelectionChanged();
    void Timer2Timer();
    void ControlsTimerTimer();
    void BtnPrevClick();
    void BtnNextClick();
    void BtnFloatingPanelClick();
    void BtnPanelClick();

    TMyDrawPanel *topPanel;
    TMyDrawPanel *bottomPanel;
    TMyDrawPanel *middleArea;
    TMyDrawPanel *playlistPanel;
    TMyDrawPanel *VideoDrawPanel;
    QLabel *Image1;
    QListWidget *playlist;
    widgets::PaintBox *SoundPB;
    QProgressBar *positionBar;
    QSlider *volumeBar;
    QToolButton *BtnFloatingPanel;
    QToolButton *BtnPanel;
    QToolButton *BtnClose;
    QToolButton *BtnPrev;
    QToolButton *BtnPlay;
    QToolButton *BtnPause;
    QToolButton *BtnStop;
    QToolButton *BtnNext;
    QTimer Timer2;
    QTimer ControlsTimer;
    int LastMouseX = 0;
    int LastMouseY = 0;
    bool ControlsHidden = false;
    bool PlaylistSyncEnabled = false;

    // Where the cursor is for the rest check; tests put it where they like.
    std::function<QPoint()> CursorPosition;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void layoutPanels();
    void playlistSelected();
    void playlistActivated();
    [[nodiscard]] bool hasPlayer() const;

    TMainFrm &m_window;
    TVoicePage &m_page;
    // The panels' slide: the top one's step; hiding or showing.
    bool m_sliding = false;
    bool m_slidingOut = false;
};

extern TFullScreenVideoFrm *FullScreenVideoFrm;

// Creates the window when it is not open, copies the page's bars and shows
// it; a recording that plays moves into it.
void OpenFullScreenPlayer(TMainFrm &window, TVoicePage &page);
