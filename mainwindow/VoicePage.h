#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QComboBox;
class QLabel;
class QListWidgetItem;
class QProgressBar;
class QSlider;
class QSplitter;
class QToolButton;
class TMainFrm;
class TMyDrawPanel;

namespace media {
class AudioRecorder;
class TDShowCapture;
class TDShowPlayer;
} // namespace media

// The voice and video diary page of the main window: it records voice notes
// from a microphone and video notes from a web camera into the private
// temporary folder, stores each as a recording of the open entry, lists the
// entry's recordings and plays them in its video panel or in the full-screen
// player. The page is idle, previewing the camera, recording, playing or
// paused; its buttons always show which.
class TVoicePage final : public QObject
{
    Q_OBJECT

public:
    explicit TVoicePage(TMainFrm &window);
    ~TVoicePage() override;

    // The controls, named as the window layout names them.
    QSplitter *pageSplitter;
    TMyDrawPanel *mediaPanel;
    TMyDrawPanel *listPanel;
    TMyDrawPanel *VideoDrawPanel;
    QLabel *Image1;
    QLabel *nameLabel;
    QLabel *descriptionLabel;
    QProgressBar *positionBar;
    QSlider *volumeBar;
    QLabel *webCamLabel;
    QComboBox *webCamComboBox;
    QLabel *microphoneLabel;
    QComboBox *microphoneComboBox;
    QLabel *recordModeLabel;
    QComboBox *recordModeComboBox;
    QComboBox *captureSizeComboBox;
    QToolButton *BtnPrev;
    QToolButton *BtnPlay;
    QToolButton *BtnPause;
    QToolButton *BtnStop;
    QToolButton *BtnNext;
    QToolButton *BtnRec;
    QToolButton *BtnPreview;
    QToolButton *BtnFullScreen;
    QToolButton *BtnRename;
    QToolButton *BtnSaveAs;
    QToolButton *BtnDelete;
    QTimer RecordTimer;
    QTimer PlayTimer;

    // The media state besides the window's IsRecording, IsPlaying, IsPaused.
    bool VideoPreviewOn = false;
    // The camera graph, for the whole run; the player of the recording
    // played or paused, else null.
    std::unique_ptr<media::TDShowCapture> VideoCapture;
    std::unique_ptr<media::TDShowPlayer> VideoPlayer;
    // Records voice notes.
    std::unique_ptr<media::AudioRecorder> VoiceRecorder;
    double MediaElapsedMs = 0;
    bool PlayTimerBusy = false;
    bool MultimediaInitializing = false;
    // The encoders and muxers of a video note (VP8 and Opus in WebM) and of
    // a voice note's sound (Opus) are present; found at start.
    bool XvidCodecFound = false;
    bool GsmCodecFound = false;
    // The dots after "Recording" on the status line, 0 to 9.
    int RecordTimerTag = 0;
    // The note being recorded; it stays only until it is stored.
    QString RecordingFile;

    // The multimedia functions of the page.
    void InitMultimedia();
    void TogglePreview();
    void RecordVideo();
    void RecordAudio();
    void StopMultimedia();
    void PlayMultimedia();
    void PauseMultimedia();
    // The buttons by the state, the selection and the rights.
    void UpdateMultimediaButtons();

    // Handlers the window and the full-screen player call.
    void BtnRecClick();
    void BtnPlayClick();
    void BtnPauseClick();
    void BtnStopClick();
    void BtnPrevClick();
    void BtnNextClick();
    void BtnPreviewClick();
    void BtnFullScreenClick();
    void BtnDeleteClick();
    void BtnSaveAsClick();
    void BtnRenameClick();
    void RecordTimerTimer();
    void PlayTimerTimer();
    void volumeChanged();
    // Seeks to x of the bar, while playing or paused.
    void seekTo(int x, int barWidth);
    void webCamChosen();
    void microphoneChosen();
    void recordModeChosen();
    void captureSizeChosen();
    void VideoDrawPanelResize();
    // Any change of the window's pages; toThisPage when this page comes up.
    void PageChanging(bool toThisPage);
    // A recording of the list was selected.
    void recordingSelected();
    // The voice/video settings as they stand, and at start.
    void ApplySettings();
    void FillSettings();
    // The page's labels, record-mode items and hints in the loaded language;
    // the record mode chosen stays chosen.
    void ApplyLanguage();

    // The selected recording is a video note; its row in the list, -1 for none.
    [[nodiscard]] bool IsVideoSelected() const;
    [[nodiscard]] int SelectedIndex() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void layoutControls();
    void connectControls();
    // Posts a pending edit of the selected recording's name or description.
    void post();
    // The panel's looks: idle with the picture and frame, or black for video.
    void showIdlePanel();
    void showVideoPanel();
    void showSelectedPicture();
    void showDetails(bool visible);
    void fillCaptureSizes();
    bool rebuildFailed();
    void warn(const char *key, const char *text);
    // The first of the elements that is not present; empty when all are.
    [[nodiscard]] static QString missingElement(const QStringList &elements);
    void showCodecNotice(const QString &element);
    void recordingFailed(const QString &error);
    void storeRecording(bool isAudio);
    void playbackEnded();
    [[nodiscard]] QWidget *playerPanel() const;
    [[nodiscard]] QListWidgetItem *selectedItem() const;

    TMainFrm &m_window;
    // Which kind the recording that runs is: the mode when it started.
    bool m_recordingAudio = false;
};
