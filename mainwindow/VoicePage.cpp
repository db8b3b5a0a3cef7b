/*
 * Runs the main window's page for voice and video notes: recording, playing, camera preview and
 * the list of recordings. The state is shared with the main window through its IsRecording,
 * IsPlaying and IsPaused flags, at most one of which is meant to be set, while VideoPreviewOn
 * tells of the preview. Buttons, list and timers lead to RecordAudio, RecordVideo, PlayMultimedia,
 * PauseMultimedia and StopMultimedia, and UpdateMultimediaButtons then derives the controls from
 * the flags. InitMultimedia has to run before recording or a device choice, as it creates the
 * capture and the recorder. A player exists only from the opening of a note until StopMultimedia,
 * and it draws in the full-screen window when that is open.
 */
#include "mainwindow/VoicePage.h"

#include "database/DatabaseMessages.h"
#include "editor/CommandPictures.h"
#include "editor/RichTextActions.h"
#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/FullScreenVideoForm.h"
#include "mainwindow/MainForm.h"
#include "platform/media/AudioRecorder.h"
#include "platform/media/DShowCapture.h"
#include "platform/media/Media.h"
#include "platform/media/DShowPlayer.h"
#include "platform/media/VideoWindow.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "records/AttachmentFiles.h"
#include "records/AttachmentLists.h"
#include "records/AttachmentStore.h"
#include "records/OpenEntry.h"
#include "records/ProgramForm.h"
#include "shell/ColorScheme.h"
#include "shell/Drawing.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// These are the indexes of the record mode box. The type stored with a list item runs the other
// way round: there 0 is a video.
constexpr int ModeAudio = 0;
constexpr int ModeVideo = 1;
// The list's width when the settings hold none.
constexpr int ListPanelWidth = 168;
constexpr int BigPictureSize = 92;

// The elements of a video note and of a voice note.
const QStringList VideoNoteElements = {QStringLiteral("vp8enc"), QStringLiteral("webmmux")};
// The order matters for the notice: missingElement names the first one that is absent.
const QStringList VoiceNoteElements = {QStringLiteral("opusenc"), QStringLiteral("oggmux")};

QToolButton *toolButton(QWidget *parent, const char *name, const char *hint, const QIcon &picture, bool checkable)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setToolTip(QLatin1String(hint));
    button->setIcon(picture);
    button->setAutoRaise(true);
    // Checkable buttons show a state. A click flips the check by itself, so
    // UpdateMultimediaButtons sets it back to what the flags say.
    button->setCheckable(checkable);
    button->setIconSize(QSize(16, 16));
    return button;
}

QIcon themed(const char *name, QStyle::StandardPixmap fallback)
{
    // The theme must be in place before the lookup; otherwise the style's fallback picture would
    // be taken.
    pictures::InstallIconTheme();
    return QIcon::fromTheme(QLatin1String(name), QApplication::style()->standardIcon(fallback));
}

TMyDrawPanel *drawPanel(QWidget *parent, const char *name, bool borders)
{
    auto *panel = new TMyDrawPanel(parent);
    panel->setObjectName(QLatin1String(name));
    panel->SetBorders(borders);
    return panel;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    auto *l = new QLabel(QLatin1String(text), parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

QComboBox *comboBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The width follows a minimum length and not the longest entry, so a long device name cannot
    // widen the page.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

// A size text "640x480" split at its first "x"; a part that is no number is 0.
QSize sizeOfText(const QString &text)
{
    const qsizetype x = text.indexOf(QLatin1Char('x'));
    // "640" gives 640 and 0, a size that matches none with a real height.
    if (x < 0)
        return {text.toInt(), 0};
    return {text.left(x).toInt(), text.mid(x + 1).toInt()};
}

} // namespace

// The three steps depend on their order: the layouts and connections use the controls made first.
// Devices are not touched until InitMultimedia.
TVoicePage::TVoicePage(TMainFrm &window)
    : QObject(&window)
    , m_window(window)
{
    createControls();
    layoutControls();
    connectControls();
}

TVoicePage::~TVoicePage()
{
    // The graphs let go of their windows in the panel before it goes.
    VideoPlayer.reset();
    VideoCapture.reset();
    VoiceRecorder.reset();
}

// Besides its own controls the page takes over the main window's details label, name edit and
// description memo, which move into the video panel. They remain the main window's members, and
// the rest of the code reaches them there.
void TVoicePage::createControls()
{
    QWidget *sheet = m_window.voiceTabSheet;
    pageSplitter = new QSplitter(Qt::Horizontal, sheet);
    pageSplitter->setObjectName(QStringLiteral("Splitter3"));
    pageSplitter->setHandleWidth(2);
    pageSplitter->setChildrenCollapsible(false);
    mediaPanel = drawPanel(pageSplitter, "MyDrawPanel15", false);
    listPanel = drawPanel(pageSplitter, "MyDrawPanel14", false);
    VideoDrawPanel = drawPanel(mediaPanel, "VideoDrawPanel", true);
    // The filter brings the panel's resizing, which the video has to follow, and the double click
    // for full screen.
    VideoDrawPanel->installEventFilter(this);
    VideoDrawPanel->setMouseTracking(true);
    Image1 = label(VideoDrawPanel, "Image1", "");
    Image1->setFixedSize(BigPictureSize, BigPictureSize);
    Image1->installEventFilter(this);
    nameLabel = label(VideoDrawPanel, "cxLabel1", "Name:");
    descriptionLabel = label(VideoDrawPanel, "cxLabel4", "Description:");
    m_window.recordingDetailsLabel->setParent(VideoDrawPanel);
    m_window.recordingDetailsLabel->setText(QStringLiteral("File Details"));
    m_window.recordingNameEdit->setParent(VideoDrawPanel);
    m_window.recordingNameEdit->setFrame(false);
    m_window.recordingDescriptionMemo->setParent(VideoDrawPanel);
    m_window.recordingDescriptionMemo->setFrameShape(QFrame::NoFrame);

    positionBar = new QProgressBar(mediaPanel);
    positionBar->setObjectName(QStringLiteral("cxProgressBar1"));
    positionBar->setTextVisible(false);
    // The range tells the bar's state: 0 to 100 when idle, 0 to 0 as a marquee while recording,
    // and 0 to the note's duration while playing.
    positionBar->setRange(0, 100);
    positionBar->setValue(0);
    positionBar->setFixedHeight(12);
    positionBar->installEventFilter(this);
    positionBar->setMouseTracking(true);
    volumeBar = new QSlider(Qt::Horizontal, mediaPanel);
    volumeBar->setObjectName(QStringLiteral("cxTrackBar1"));
    volumeBar->setRange(0, 100);
    volumeBar->setValue(100);
    volumeBar->setTickPosition(QSlider::NoTicks);
    volumeBar->setToolTip(QStringLiteral("Volume"));
    volumeBar->setFixedWidth(90);

    webCamLabel = label(mediaPanel, "Label1", "WebCam:");
    webCamComboBox = comboBox(mediaPanel, "cxComboBox1");
    microphoneLabel = label(mediaPanel, "Label2", "Microphone:");
    microphoneComboBox = comboBox(mediaPanel, "cxComboBox2");
    recordModeLabel = label(mediaPanel, "Label3", "Record Mode:");
    recordModeComboBox = comboBox(mediaPanel, "cxComboBox3");
    // The order must match ModeAudio and ModeVideo, since the index is used as the mode.
    recordModeComboBox->addItems({QStringLiteral("Audio"), QStringLiteral("Video")});
    captureSizeComboBox = comboBox(mediaPanel, "cxComboBox5");

    BtnPrev = toolButton(mediaPanel, "BtnPrev", "Previous", themed("media-skip-backward", QStyle::SP_MediaSkipBackward),
                         false);
    BtnPlay = toolButton(mediaPanel, "BtnPlay", "Play", themed("media-playback-start", QStyle::SP_MediaPlay), true);
    BtnPause = toolButton(mediaPanel, "BtnPause", "Pause", themed("media-playback-pause", QStyle::SP_MediaPause), true);
    BtnStop = toolButton(mediaPanel, "BtnStop", "Stop", themed("media-playback-stop", QStyle::SP_MediaStop), false);
    BtnNext
        = toolButton(mediaPanel, "BtnNext", "Next", themed("media-skip-forward", QStyle::SP_MediaSkipForward), false);
    BtnRec = toolButton(mediaPanel, "BtnRec", "Record", themed("media-record", QStyle::SP_DialogYesButton), true);
    BtnPreview = toolButton(mediaPanel, "BtnPreview", "Preview", themed("camera-web", QStyle::SP_ComputerIcon), true);
    BtnFullScreen = toolButton(mediaPanel, "BtnFullScreen", "Full Screen",
                               themed("view-fullscreen", QStyle::SP_TitleBarMaxButton), false);
    BtnRename
        = toolButton(listPanel, "BtnRename", "Edit", themed("document-edit", QStyle::SP_FileDialogDetailedView), false);
    BtnSaveAs
        = toolButton(listPanel, "BtnSaveAs", "Save As", themed("document-save-as", QStyle::SP_DialogSaveButton), false);
    BtnDelete = toolButton(listPanel, "BtnDelete", "Delete", themed("edit-delete", QStyle::SP_TrashIcon), false);

    RecordTimer.setObjectName(QStringLiteral("RecordTimer"));
    // RecordTimerTimer adds 1000 to the elapsed time for each tick, so this interval and that
    // number belong together.
    RecordTimer.setInterval(1000);
    PlayTimer.setObjectName(QStringLiteral("PlayTimer"));
    // Tied in the same way to the 250 that PlayTimerTimer adds.
    PlayTimer.setInterval(250);
}

void TVoicePage::layoutControls()
{
    auto *details = new QGridLayout(VideoDrawPanel);
    details->setContentsMargins(6, 6, 6, 6);
    // The empty first row takes the spare height and keeps picture and details at the bottom of
    // the panel.
    details->setRowStretch(0, 1);
    details->addWidget(Image1, 1, 0, 3, 1, Qt::AlignBottom | Qt::AlignLeft);
    details->addWidget(m_window.recordingDetailsLabel, 1, 1, 1, 2);
    details->addWidget(nameLabel, 2, 1);
    details->addWidget(m_window.recordingNameEdit, 2, 2);
    details->addWidget(descriptionLabel, 3, 1, Qt::AlignTop);
    details->addWidget(m_window.recordingDescriptionMemo, 3, 2);
    details->setColumnStretch(2, 1);
    m_window.recordingDescriptionMemo->setMaximumHeight(BigPictureSize - 40);

    auto *media = new QVBoxLayout(mediaPanel);
    media->setContentsMargins(4, 4, 4, 4);
    media->setSpacing(3);
    media->addWidget(VideoDrawPanel, 1);
    media->addWidget(m_window.SoundPB);
    media->addWidget(positionBar);
    auto *player = new QHBoxLayout;
    for (QToolButton *button : {BtnPrev, BtnPlay, BtnPause, BtnStop, BtnNext})
        player->addWidget(button);
    player->addSpacing(8);
    for (QToolButton *button : {BtnRec, BtnPreview, BtnFullScreen})
        player->addWidget(button);
    player->addStretch(1);
    player->addWidget(volumeBar);
    media->addLayout(player);
    auto *boxes = new QGridLayout;
    boxes->addWidget(webCamLabel, 0, 0);
    boxes->addWidget(webCamComboBox, 0, 1, 1, 2);
    boxes->addWidget(microphoneLabel, 1, 0);
    boxes->addWidget(microphoneComboBox, 1, 1, 1, 2);
    boxes->addWidget(recordModeLabel, 2, 0);
    boxes->addWidget(recordModeComboBox, 2, 1);
    boxes->addWidget(captureSizeComboBox, 2, 2);
    boxes->setColumnStretch(1, 1);
    boxes->setColumnStretch(2, 1);
    media->addLayout(boxes);

    auto *list = new QVBoxLayout(listPanel);
    list->setContentsMargins(2, 4, 4, 4);
    list->addWidget(m_window.recordingsListView, 1);
    auto *listButtons = new QHBoxLayout;
    for (QToolButton *button : {BtnRename, BtnSaveAs, BtnDelete})
        listButtons->addWidget(button);
    listButtons->addStretch(1);
    list->addLayout(listButtons);
    // Keeps the three list buttons visible at any position of the splitter, with as much room
    // again to spare.
    listPanel->setMinimumWidth(6 * BtnRename->sizeHint().width());
    mediaPanel->setMinimumWidth(BigPictureSize + 8 * BtnRec->sizeHint().width());

    // A layout the sheet already has is used again, because a widget accepts no second one.
    auto *sheet = qobject_cast<QVBoxLayout *>(m_window.voiceTabSheet->layout());
    if (!sheet)
        sheet = new QVBoxLayout(m_window.voiceTabSheet);
    sheet->setContentsMargins(0, 0, 0, 0);
    sheet->addWidget(pageSplitter, 1);
    // When the window is resized, the media side takes the change and the list keeps its width.
    pageSplitter->setStretchFactor(0, 1);
    pageSplitter->setStretchFactor(1, 0);
    pageSplitter->setSizes({400, ListPanelWidth});
}

void TVoicePage::connectControls()
{
    connect(BtnRec, &QToolButton::clicked, this, [this] { BtnRecClick(); });
    connect(BtnPlay, &QToolButton::clicked, this, [this] { BtnPlayClick(); });
    connect(BtnPause, &QToolButton::clicked, this, [this] { BtnPauseClick(); });
    connect(BtnStop, &QToolButton::clicked, this, [this] { BtnStopClick(); });
    connect(BtnPrev, &QToolButton::clicked, this, [this] { BtnPrevClick(); });
    connect(BtnNext, &QToolButton::clicked, this, [this] { BtnNextClick(); });
    connect(BtnPreview, &QToolButton::clicked, this, [this] { BtnPreviewClick(); });
    connect(BtnFullScreen, &QToolButton::clicked, this, [this] { BtnFullScreenClick(); });
    connect(BtnRename, &QToolButton::clicked, this, [this] { BtnRenameClick(); });
    connect(BtnSaveAs, &QToolButton::clicked, this, [this] { BtnSaveAsClick(); });
    connect(BtnDelete, &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(&RecordTimer, &QTimer::timeout, this, [this] { RecordTimerTimer(); });
    connect(&PlayTimer, &QTimer::timeout, this, [this] { PlayTimerTimer(); });
    // Setting the slider in ApplySettings fires this too; volumeChanged ignores it while nothing
    // plays.
    connect(volumeBar, &QSlider::valueChanged, this, [this] { volumeChanged(); });
    // These boxes report only a choice made by the user. Code that sets an index has to call the
    // handler itself, as InitMultimedia does.
    connect(webCamComboBox, &QComboBox::activated, this, [this] { webCamChosen(); });
    connect(microphoneComboBox, &QComboBox::activated, this, [this] { microphoneChosen(); });
    connect(recordModeComboBox, &QComboBox::activated, this, [this] { recordModeChosen(); });
    connect(captureSizeComboBox, &QComboBox::activated, this, [this] { captureSizeChosen(); });
    QListWidget *list = m_window.recordingsListView;
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // A click makes an item current before it selects it: the page follows
    // the selection as it ends up.
    connect(list, &QListWidget::currentItemChanged, this, [this] { recordingSelected(); });
    // During playback a bare change of selection is ignored here, because recordingSelected would
    // stop the note. A change of the current item still stops it, through the connection above.
    connect(list, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_window.IsPlaying && !m_window.IsPaused)
            recordingSelected();
    });
    connect(list, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_window.IsRecording)
            return;
        // PlayMultimedia returns at once while playing and resumes while paused, so it needs the
        // stop first to start the note from its beginning.
        if (m_window.IsPlaying || m_window.IsPaused)
            StopMultimedia();
        PlayMultimedia();
    });
}

// Settings

void TVoicePage::ApplySettings()
{
    const settings::MultimediaSettings &stored = m_window.Multimedia;
    // Any stored value other than the audio mode counts as video, so the index is always a valid
    // one.
    recordModeComboBox->setCurrentIndex(stored.RecordMode == ModeAudio ? ModeAudio : ModeVideo);
    volumeBar->setValue(std::clamp(stored.SoundVolume, 0, 100));
    const int list = stored.MultimediaPanelWidth > 0 ? stored.MultimediaPanelWidth : ListPanelWidth;
    // The splitter may not have its real width yet. With a width of 100, a list of 168 and a media
    // minimum of 300, the total becomes 468 and the sizes 300 and 168, so the first one cannot
    // turn negative.
    const int all = std::max(pageSplitter->width(), list + mediaPanel->minimumWidth());
    pageSplitter->setSizes({all - list, list});
}

// The counterpart of ApplySettings: copies the controls back into the main window's settings. A
// part without a usable value keeps what was stored.
void TVoicePage::FillSettings()
{
    settings::MultimediaSettings &stored = m_window.Multimedia;
    // With no camera present the saved name stays, so the device is chosen again once it is back.
    if (webCamComboBox->currentIndex() >= 0)
        stored.VideoDeviceName = webCamComboBox->currentText();
    if (microphoneComboBox->currentIndex() >= 0)
        stored.AudioDeviceName = microphoneComboBox->currentText();
    stored.RecordMode = recordModeComboBox->currentIndex() == ModeVideo ? ModeVideo : ModeAudio;
    stored.SoundVolume = volumeBar->value();
    // A list width of 0 is not stored.
    if (pageSplitter->sizes().size() == 2 && pageSplitter->sizes().at(1) > 0)
        stored.MultimediaPanelWidth = pageSplitter->sizes().at(1);
    if (VideoCapture) {
        stored.ResX = VideoCapture->CaptureWidth;
        stored.ResY = VideoCapture->CaptureHeight;
    }
}

// The multimedia functions

void TVoicePage::InitMultimedia()
{
    m_window.IsRecording = m_window.IsPlaying = m_window.IsPaused = false;
    VideoPreviewOn = XvidCodecFound = GsmCodecFound = PlayTimerBusy = false;
    // While this is set, the box handlers only pass their values on and neither rebuild the graph
    // nor show a warning.
    MultimediaInitializing = true;
    media::Initialize();
    ApplySettings();
    VideoCapture = std::make_unique<media::TDShowCapture>(VideoDrawPanel, VideoPreviewOn, VideoDrawPanel->rect());
    VoiceRecorder = std::make_unique<media::AudioRecorder>();
    VideoCapture->OnError = [this](const QString &error) { recordingFailed(error); };
    VoiceRecorder->OnError = [this](const QString &error) { recordingFailed(error); };

    const settings::MultimediaSettings &stored = m_window.Multimedia;
    const auto fill = [](QComboBox *box, const QStringList &devices, const QString &saved) {
        box->clear();
        box->addItems(devices);
        box->setEnabled(!devices.isEmpty());
        if (devices.isEmpty()) {
            box->setCurrentIndex(-1);
            return;
        }
        // A saved device that is gone, or none saved, gives the first of the list.
        const qsizetype at = saved.isEmpty() ? -1 : devices.indexOf(saved);
        box->setCurrentIndex(at < 0 ? 0 : int(at));
    };
    QStringList cameras;
    VideoCapture->ListVideoDevices(cameras);
    QStringList microphones;
    VideoCapture->ListAudioDevices(microphones);
    fill(webCamComboBox, cameras, stored.VideoDeviceName);
    captureSizeComboBox->setEnabled(!cameras.isEmpty());
    webCamChosen();
    fill(microphoneComboBox, microphones, stored.AudioDeviceName);
    microphoneChosen();
    // Video needs both devices. If either is missing, the mode is fixed to audio and the box is
    // locked.
    if (webCamComboBox->currentIndex() < 0 || microphoneComboBox->currentIndex() < 0) {
        recordModeComboBox->setCurrentIndex(ModeAudio);
        recordModeComboBox->setEnabled(false);
    }
    recordModeChosen();

    // The encoders present; the video note's container is no encoder.
    QStringList encoders;
    VideoCapture->ListVideoCompressors(encoders);
    // The two flags keep their names but stand for vp8enc with the video note's elements, and for
    // opusenc.
    XvidCodecFound = encoders.contains(QStringLiteral("vp8enc")) && missingElement(VideoNoteElements).isEmpty();
    encoders.clear();
    VideoCapture->ListAudioCompressors(encoders);
    GsmCodecFound = encoders.contains(QStringLiteral("opusenc"));
    (void)VideoCapture->SetPreview(false);
    // The graph is built for a moment only to ask the camera for its sizes. The stored size goes
    // in first, because fillCaptureSizes looks for it in these fields.
    if (webCamComboBox->currentIndex() >= 0 && VideoCapture->BuildGraph()) {
        VideoCapture->CaptureWidth = stored.ResX;
        VideoCapture->CaptureHeight = stored.ResY;
        fillCaptureSizes();
    }
    // Nothing runs until the user asks for it.
    VideoCapture->ReleaseGraph();
    MultimediaInitializing = false;
    VideoPlayer.reset();
    showIdlePanel();
    UpdateMultimediaButtons();
}

// The camera's sizes, sorted as text without duplicates; the stored size is
// chosen again when the camera offers it, else the camera's current one.
void TVoicePage::fillCaptureSizes()
{
    QList<QPair<QString, bool>> formats;
    (void)VideoCapture->GetCaptureFormats(formats);
    // Sorting by text puts "1280x720" before "640x480".
    std::sort(formats.begin(), formats.end(),
              [](const QPair<QString, bool> &a, const QPair<QString, bool> &b) { return a.first < b.first; });
    QStringList texts;
    QList<bool> current;
    for (const auto &format : formats) {
        const qsizetype at = texts.indexOf(format.first);
        // A size offered several times appears once, and it counts as current if any of its
        // entries does. The two lists stay parallel.
        if (at < 0) {
            texts.append(format.first);
            current.append(format.second);
        } else if (format.second) {
            current[at] = true;
        }
    }
    // Keeps the box's signals quiet while it is emptied and filled.
    const QSignalBlocker blocker(captureSizeComboBox);
    captureSizeComboBox->clear();
    captureSizeComboBox->addItems(texts);
    int chosen = -1;
    // References into the capture: setting them below changes the size it will record with.
    int &width = VideoCapture->CaptureWidth;
    int &height = VideoCapture->CaptureHeight;
    if (width > 0 && height > 0) {
        for (int i = 0; i < texts.size() && chosen < 0; ++i)
            if (sizeOfText(texts.at(i)) == QSize(width, height))
                chosen = i;
        // With 800x600 stored and only "1280x720" and "640x480" offered, nothing matches. The size
        // is zeroed, and the next step takes the camera's current one, say index 1 for "640x480".
        if (chosen < 0)
            width = height = 0;
    }
    if (width == 0 && height == 0)
        chosen = int(current.indexOf(true));
    // The index is -1, an empty choice, when no size is marked as current either.
    captureSizeComboBox->setCurrentIndex(chosen);
    // During the start this writes the chosen size into the capture and goes no further.
    if (chosen >= 0 && MultimediaInitializing)
        captureSizeChosen();
}

// Switches the preview and the look of the panel together. BtnPreviewClick wraps it for the user;
// recordingFailed and StopMultimedia call it directly to end a preview along with a recording.
void TVoicePage::TogglePreview()
{
    if (VideoPreviewOn) {
        // The flag goes first, so that anything asking during the teardown sees the preview as
        // off.
        VideoPreviewOn = false;
        (void)VideoCapture->SetPreview(false);
        VideoCapture->ReleaseGraph();
        showIdlePanel();
    } else if (VideoCapture) {
        // A graph that failed to build is released again, and the flag stays off.
        if (!VideoCapture->BuildGraph()) {
            VideoCapture->ReleaseGraph();
            warn("Multimedia message5", "Cannot get video interface.");
        } else {
            VideoPreviewOn = true;
            // The panel is cleared of picture and details before the first frames arrive.
            showVideoPanel();
            (void)VideoCapture->SetPreview(true);
        }
    }
    // Puts the button's check right in case the preview could not start.
    BtnPreview->setChecked(VideoPreviewOn);
    QCoreApplication::processEvents();
    m_window.RepaintMediaStatus();
}

// Returns the first element that is not installed, or empty text when all are present; callers
// test the result for emptiness.
QString TVoicePage::missingElement(const QStringList &elements)
{
    for (const QString &element : elements)
        if (!media::ElementAvailable(element))
            return element;
    return {};
}

// Tells the user which element is missing and, where it is known, which package holds it. The
// full-screen player is closed first, as warn does too.
void TVoicePage::showCodecNotice(const QString &element)
{
    m_window.CloseFullScreenPlayer();
    const QString package = media::PackageOfElement(element);
    ShowProgramNotice(&m_window, QStringLiteral("Quillora"),
                      package.isEmpty() ? QStringLiteral("https://packages.debian.org/bookworm/")
                                        : DebianPackagePage(package),
                      element, package);
}

// Checks camera, microphone and codecs before touching any state, so each early return leaves the
// page as it was. BtnRecClick notices by IsRecording that nothing started and restores the bar.
void TVoicePage::RecordVideo()
{
    if (m_window.IsRecording)
        return;
    if (webCamComboBox->currentIndex() < 0)
        return warn("Multimedia message1", "Video devices not found.");
    if (microphoneComboBox->currentIndex() < 0)
        return warn("Multimedia message2", "Audio devices not found.");
    if (const QString missing = missingElement(VideoNoteElements); !missing.isEmpty())
        return showCodecNotice(missing);
    // Asked separately from the video elements, because a missing sound encoder gets a warning and
    // not the codec notice.
    if (!missingElement({QStringLiteral("opusenc")}).isEmpty())
        return warn("Multimedia message3", "Audio codec not found.");
    VideoCapture->SetVideoCompressor(QStringLiteral("vp8enc"));
    VideoCapture->SetAudioCompressor(QStringLiteral("opusenc"));
    const QString folder = RecordingFolder();
    if (folder.isEmpty())
        return warn("Application message10", "Cannot create file.");
    RecordingFile = folder + QStringLiteral("/tmp.webm");
    // Removes what an earlier recording may have left under the same name.
    QFile::remove(RecordingFile);
    MediaElapsedMs = 0;
    // Set before the start, because recordingFailed ignores errors that come while no recording is
    // marked.
    m_window.IsRecording = true;
    m_recordingAudio = false;
    // With the preview on, the panel already has its video look.
    if (!VideoPreviewOn)
        showVideoPanel();
    showDetails(false);
    VideoCapture->CaptureFileName = RecordingFile;
    if (!VideoCapture->StartCapture()) {
        // The capture did not start: nothing is recorded, the page stays idle.
        m_window.IsRecording = false;
        VideoCapture->StopCapture();
        // A running preview still needs the graph, so it is released only without one.
        if (!VideoPreviewOn)
            VideoCapture->ReleaseGraph();
        QFile::remove(RecordingFile);
        if (!VideoPreviewOn)
            showIdlePanel();
        warn("Multimedia message5", "Cannot get video interface.");
        return;
    }
    RecordTimerTag = 0;
    m_window.RepaintMediaStatus();
    RecordTimer.start();
    UpdateMultimediaButtons();
    // Fits the picture to the panel. It works only now that the borders are off and IsRecording is
    // set.
    VideoDrawPanelResize();
}

// The voice counterpart of RecordVideo. The flag is set only after the recorder has started, so a
// failure has nothing to take back but the file. The panel keeps its picture, as there is no video
// to show.
void TVoicePage::RecordAudio()
{
    if (m_window.IsRecording)
        return;
    if (microphoneComboBox->currentIndex() < 0)
        return warn("Multimedia message2", "Audio devices not found.");
    if (const QString missing = missingElement(VoiceNoteElements); !missing.isEmpty())
        return showCodecNotice(missing);
    const QString folder = RecordingFolder();
    if (folder.isEmpty())
        return warn("Application message10", "Cannot create file.");
    RecordingFile = folder + QStringLiteral("/tmp.ogg");
    QFile::remove(RecordingFile);
    MediaElapsedMs = 0;
    if (!VoiceRecorder->Start(RecordingFile, microphoneComboBox->currentText())) {
        QFile::remove(RecordingFile);
        return warn("Application message10", "Cannot create file.");
    }
    m_window.IsRecording = true;
    m_recordingAudio = true;
    RecordTimerTag = 0;
    m_window.RepaintMediaStatus();
    RecordTimer.start();
    UpdateMultimediaButtons();
}

// A pipeline that fails while recording ends the recording: nothing is
// stored and the file goes.
void TVoicePage::recordingFailed(const QString &error)
{
    // Errors from a preview, or from a pipeline already stopped, end here without a message.
    if (!m_window.IsRecording)
        return;
    RecordTimer.stop();
    RecordTimerTag = 0;
    MediaElapsedMs = 0;
    // Cleared before the pipeline is stopped, so a further error during the stop returns at the
    // test above and shows no second message.
    m_window.IsRecording = false;
    if (m_recordingAudio) {
        (void)VoiceRecorder->Stop();
    } else {
        VideoCapture->StopCapture();
        // TogglePreview switches the preview off and releases the graph in one go; otherwise the
        // release is done here.
        if (VideoPreviewOn)
            TogglePreview();
        else
            VideoCapture->ReleaseGraph();
    }
    // Only after the pipeline has stopped, which until then writes to the file.
    QFile::remove(RecordingFile);
    positionBar->setRange(0, 100);
    positionBar->setValue(0);
    showIdlePanel();
    UpdateMultimediaButtons();
    m_window.RepaintMediaStatus();
    m_window.CloseFullScreenPlayer();
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(GetMessageString(QStringLiteral("Multimedia message6"),
                                           QStringLiteral("The recording stopped because of an error and was not "
                                                          "kept."))
                              + QStringLiteral("\n\n") + error,
                          vcl::MsgIcon::Warning);
}

void TVoicePage::ApplyLanguage()
{
    const QString common = QStringLiteral("Common");
    const QString buttons = QStringLiteral("Buttons");
    const QString toolbars = QStringLiteral("Toolbars");
    nameLabel->setText(AddColon(GetLanguageCaption(common, QStringLiteral("Name"))));
    descriptionLabel->setText(AddColon(GetLanguageCaption(common, QStringLiteral("Description"))));
    webCamLabel->setText(AddColon(GetLanguageCaption(common, QStringLiteral("WebCam"))));
    microphoneLabel->setText(AddColon(GetLanguageCaption(common, QStringLiteral("Microphone"))));
    recordModeLabel->setText(AddColon(GetLanguageCaption(common, QStringLiteral("Record Mode"))));
    {
        // Renaming the entries must not look like a choice of another mode; the index is read
        // before and set again after.
        const QSignalBlocker blocker(recordModeComboBox);
        const int mode = recordModeComboBox->currentIndex();
        recordModeComboBox->setItemText(ModeAudio, GetLanguageCaption(common, QStringLiteral("Audio")));
        recordModeComboBox->setItemText(ModeVideo, GetLanguageCaption(common, QStringLiteral("Video")));
        recordModeComboBox->setCurrentIndex(mode);
    }
    const std::pair<QToolButton *, const char *> playerHints[] = {
        {BtnPrev, "Previous Record"}, {BtnPlay, "Play"},  {BtnPause, "Pause"},     {BtnStop, "Stop"},
        {BtnNext, "Next Record"},     {BtnRec, "Record"}, {BtnPreview, "Preview"}, {BtnFullScreen, "Full Screen"},
    };
    for (const auto &[button, key] : playerHints)
        button->setToolTip(GetLanguageCaption(buttons, QLatin1String(key)));
    BtnRename->setToolTip(GetLanguageCaption(toolbars, QStringLiteral("Edit")));
    BtnSaveAs->setToolTip(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Save As")));
    BtnDelete->setToolTip(GetLanguageCaption(toolbars, QStringLiteral("Delete")));
    volumeBar->setToolTip(GetLanguageCaption(common, QStringLiteral("Volume")));
    m_window.RepaintMediaStatus();
}

// Turns the finished temporary file into an attachment. While it works, the status shows the
// waiting text; the former text is put back whatever the outcome.
void TVoicePage::storeRecording(bool isAudio)
{
    const QString fileText = m_window.FileLabelText;
    m_window.FileLabelText = m_window.PleaseWaitText;
    m_window.RepaintMediaStatus();
    // Lets the waiting text be painted, but holds back clicks and keys, so no new recording can
    // start meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool stored = QFileInfo::exists(RecordingFile) && AddRecordingAttachment(isAudio, RecordingFile);
    m_window.FileLabelText = fileText;
    m_window.RepaintMediaStatus();
    // A missing file needs no question: there is nothing left to keep.
    if (stored || !QFileInfo::exists(RecordingFile))
        return;
    // The note was not stored: the user keeps it in a file or lets it go.
    if (KeepUnstoredRecording(RecordingFile, isAudio ? AttachmentType::Audio : AttachmentType::Video))
        QFile::remove(RecordingFile);
}

// Ends whatever runs. A playing or paused note is rewound, hidden and its player destroyed; a
// recording is stopped and stored. When idle, it only refreshes the details and buttons, so
// callers need not ask first.
void TVoicePage::StopMultimedia()
{
    if (m_window.IsPlaying || m_window.IsPaused) {
        PlayTimer.stop();
        if (VideoPlayer) {
            VideoPlayer->Stop();
            (void)VideoPlayer->SetPosition(0);
        }
        positionBar->setValue(0);
        if (FullScreenVideoFrm)
            FullScreenVideoFrm->positionBar->setValue(0);
        MediaElapsedMs = 0;
        // The cursor is given back and the picture hidden while the player still exists; the reset
        // below destroys it.
        if (VideoPlayer && VideoPlayer->VideoWindow) {
            VideoPlayer->VideoWindow->HideCursor(false);
            VideoPlayer->VideoWindow->SetVisible(false);
        }
        if (FullScreenVideoFrm) {
            // Stops the full-screen timer and brings hidden controls back, so they are at hand
            // when nothing plays.
            FullScreenVideoFrm->Timer2.stop();
            if (FullScreenVideoFrm->ControlsHidden)
                FullScreenVideoFrm->ShowControls();
        }
        // Each start opens a new player, so none is kept for the next note.
        VideoPlayer.reset();
        m_window.IsPlaying = m_window.IsPaused = false;
        showIdlePanel();
        if (FullScreenVideoFrm)
            FullScreenVideoFrm->ShowIdle();
        m_window.RepaintMediaStatus();
    } else if (m_window.IsRecording) {
        const bool audio = m_recordingAudio;
        positionBar->setRange(0, 100);
        positionBar->setValue(0);
        if (audio) {
            (void)VoiceRecorder->Stop();
        } else {
            VideoCapture->StopCapture();
            if (VideoPreviewOn)
                TogglePreview();
            else
                VideoCapture->ReleaseGraph();
            showIdlePanel();
        }
        RecordTimer.stop();
        RecordTimerTag = 0;
        MediaElapsedMs = 0;
        // Cleared before storing, because recordingSelected and the list's event filter ignore the
        // list while it is set, and the new note has to be able to become the selected one.
        m_window.IsRecording = false;
        storeRecording(audio);
    }
    // Details are shown only beside the picture and only for a selected note.
    showDetails(!Image1->isHidden() && selectedItem());
    UpdateMultimediaButtons();
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->SyncPlayerButtons();
}

// Resumes a paused note, or opens the selected one. Opening runs from the extracted file through
// the player's checks and the bar's range to the start; each failure on the way drops the player
// and leaves the page idle.
void TVoicePage::PlayMultimedia()
{
    if (m_window.IsPlaying)
        return;
    PlayTimerBusy = false;
    // The preview uses the same panel as the player and must be off first.
    if (VideoPreviewOn)
        BtnPreviewClick();
    // The paused player still has its file and position, so nothing is opened again.
    if (m_window.IsPaused) {
        m_window.IsPlaying = true;
        m_window.IsPaused = false;
        (void)VideoPlayer->Play();
        PlayTimer.start();
        UpdateMultimediaButtons();
        if (FullScreenVideoFrm) {
            FullScreenVideoFrm->SyncPlayerButtons();
            if (IsVideoSelected())
                FullScreenVideoFrm->Timer2.start();
        }
        return;
    }
    QListWidgetItem *item = selectedItem();
    if (!item)
        return;
    // Type 0 is a video, unlike index 0 of the record mode box.
    const bool video = item->data(RecordingTypeRole).toInt() == 0;
    QString path;
    // Writes the stored note to a file and gives its path; without it there is nothing to play.
    if (!ExtractAttachment(item->data(RecordingIdRole).toLongLong(), path, false))
        return;
    VideoPlayer = std::make_unique<media::TDShowPlayer>(playerPanel());
    VideoPlayer->OnEndOfStream = [this] { playbackEnded(); };
    // A decoder the file needs is not installed: the notice says which,
    // instead of a silent nothing.
    QString missing;
    // This handler holds a reference to the local text and may serve only during the opening. Each
    // return before the handler is replaced further down also destroys the player.
    VideoPlayer->OnMissingElement = [&missing](const QString &element) { missing = element; };
    if (!VideoPlayer->OpenFile(path)) {
        // A player that could not open its file is of no further use.
        VideoPlayer.reset();
        if (!missing.isEmpty())
            showCodecNotice(missing);
        return;
    }
    // A video note whose picture cannot be decoded opens as sound alone: it is
    // not played over an empty panel, and the notice says so.
    if (video && VideoPlayer->AudioOnly) {
        VideoPlayer.reset();
        // When the player has named no element, the video decoder is tested directly, and its name
        // also serves as the last resort.
        if (missing.isEmpty())
            missing = missingElement({QStringLiteral("vp8dec")});
        showCodecNotice(missing.isEmpty() ? QStringLiteral("vp8dec") : missing);
        return;
    }
    // From here on a missing element comes from a note already opened, so playback is ended before
    // the notice.
    VideoPlayer->OnMissingElement = [this](const QString &element) {
        StopMultimedia();
        showCodecNotice(element);
    };
    VideoPlayer->OnError = [this](const QString &) { StopMultimedia(); };
    // The bar counts in int, so a longer duration is capped at the largest one, and a negative one
    // becomes 0.
    const int maximum = int(std::min<qint64>(VideoPlayer->Duration, std::numeric_limits<int>::max()));
    positionBar->setRange(0, std::max(maximum, 0));
    positionBar->setValue(0);
    // The full-screen window has a bar of its own, which is given the same range and start.
    if (FullScreenVideoFrm) {
        FullScreenVideoFrm->positionBar->setRange(0, positionBar->maximum());
        FullScreenVideoFrm->positionBar->setValue(0);
    }
    if (video && !VideoPlayer->AudioOnly) {
        showVideoPanel();
        if (FullScreenVideoFrm)
            FullScreenVideoFrm->ShowVideo();
        QWidget *panel = playerPanel();
        (void)VideoPlayer->ResizeVideoWindow(0, 0, panel->width(), panel->height());
    }
    (void)VideoPlayer->Play();
    QCoreApplication::processEvents();
    if (!VideoPlayer)
        return; // the file ended or failed meanwhile
    m_window.IsPlaying = true;
    // Has to follow the flag, because volumeChanged does nothing unless a note plays or is paused.
    volumeChanged();
    if (!VideoPlayer->AudioOnly && VideoPlayer->VideoWindow) {
        QWidget *panel = playerPanel();
        (void)VideoPlayer->ResizeVideoWindow(0, 0, panel->width(), panel->height());
        VideoPlayer->VideoWindow->SetVisible(true);
    }
    // Only the window that shows the video is asked to fit it.
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->VideoDrawPanelResize();
    else
        VideoDrawPanelResize();
    PlayTimer.start();
    UpdateMultimediaButtons();
    if (FullScreenVideoFrm) {
        FullScreenVideoFrm->SyncPlayerButtons();
        // The full-screen timer runs for videos only; it is stopped again on pause and stop.
        if (video)
            FullScreenVideoFrm->Timer2.start();
    }
}

// Works as a switch: the first call pauses, the next one resumes through PlayMultimedia. The
// player and the bar's position are kept in between.
void TVoicePage::PauseMultimedia()
{
    if (m_window.IsPlaying) {
        m_window.IsPlaying = false;
        m_window.IsPaused = true;
        VideoPlayer->Pause();
        PlayTimer.stop();
        UpdateMultimediaButtons();
        if (FullScreenVideoFrm) {
            FullScreenVideoFrm->SyncPlayerButtons();
            FullScreenVideoFrm->Timer2.stop();
        }
    } else if (m_window.IsPaused) {
        PlayMultimedia();
    }
}

// The end of the file, as the player's bus reports it.
void TVoicePage::playbackEnded()
{
    // An end reported after the note was stopped changes nothing.
    if (!m_window.IsPlaying && !m_window.IsPaused)
        return;
    PlayTimer.stop();
    MediaElapsedMs = 0;
    m_window.RepaintMediaStatus();
    StopMultimedia();
}

// The panel for the player's picture at this moment: the full-screen one while that window is
// open, else the page's own.
QWidget *TVoicePage::playerPanel() const
{
    return FullScreenVideoFrm ? static_cast<QWidget *>(FullScreenVideoFrm->VideoDrawPanel)
                              : static_cast<QWidget *>(VideoDrawPanel);
}

// The buttons

void TVoicePage::UpdateMultimediaButtons()
{
    const QListWidget *list = m_window.recordingsListView;
    const int count = list->count();
    const bool selected = selectedItem() != nullptr;
    const int index = SelectedIndex();
    // With three notes and the first selected, previous is off and next is on; without a selection
    // both are off.
    const bool previous = selected && index > 0;
    const bool next = selected && index < count - 1;
    const bool video = recordModeComboBox->currentIndex() == ModeVideo;
    const auto enable = [](std::initializer_list<QToolButton *> buttons, bool on) {
        for (QToolButton *button : buttons)
            button->setEnabled(on);
    };
    if (m_window.IsPlaying) {
        enable({BtnRec, BtnPreview, BtnRename, BtnSaveAs, BtnDelete}, false);
        enable({BtnPause, BtnStop, BtnFullScreen}, true);
        BtnPrev->setEnabled(previous);
        BtnNext->setEnabled(next);
    } else if (m_window.IsPaused) {
        enable({BtnRec, BtnPreview, BtnRename, BtnSaveAs, BtnDelete}, false);
        enable({BtnPlay, BtnStop, BtnFullScreen}, true);
        BtnPrev->setEnabled(previous);
        BtnNext->setEnabled(next);
    } else if (m_window.IsRecording) {
        enable({BtnPlay, BtnPause, BtnFullScreen, BtnPreview, BtnPrev, BtnNext, BtnRename, BtnSaveAs, BtnDelete},
               false);
        // Stop is the only way out of a recording, so it is the one button switched on here.
        BtnStop->setEnabled(true);
    } else {
        BtnRec->setEnabled(true);
        BtnPlay->setEnabled(selected);
        enable({BtnPause, BtnStop}, false);
        BtnFullScreen->setEnabled(count > 0);
        // Only switched on here; recordModeChosen switches it off for the audio mode.
        if (video)
            BtnPreview->setEnabled(true);
        BtnPrev->setEnabled(previous);
        BtnNext->setEnabled(next);
        enable({BtnRename, BtnSaveAs, BtnDelete}, selected);
        // The panel shows the picture and details while it shows no video.
        if (VideoDrawPanel->Borders()) {
            showSelectedPicture();
            showDetails(selected);
        }
        const bool readOnly = m_window.IsDataReadOnly();
        m_window.recordingNameEdit->setReadOnly(readOnly);
        m_window.recordingDescriptionMemo->setReadOnly(readOnly);
    }
    // Undoes the check a click has flipped on its own, whether or not the click led to anything.
    BtnPlay->setChecked(m_window.IsPlaying);
    BtnPause->setChecked(m_window.IsPaused);
    BtnRec->setChecked(m_window.IsRecording);
    BtnPreview->setChecked(VideoPreviewOn);
    // Recording, editing and deleting stay off in any state while the data is read-only; playing
    // and saving a copy remain possible.
    if (m_window.IsDataReadOnly())
        enable({BtnRec, BtnRename, BtnDelete}, false);
}

// Stores a name or description still being typed, judged by which field has the focus. The button
// handlers call it first, before the selection or the entry can change under the edit.
void TVoicePage::post()
{
    if (!m_window.AttachmentsPage)
        return;
    if (m_window.recordingNameEdit->hasFocus())
        m_window.AttachmentsPage->postPendingInfo(m_window.recordingNameEdit);
    else if (m_window.recordingDescriptionMemo->hasFocus())
        m_window.AttachmentsPage->postPendingInfo(m_window.recordingDescriptionMemo);
}

void TVoicePage::BtnRecClick()
{
    // The click has already flipped the check; it is put back until a recording really runs.
    BtnRec->setChecked(m_window.IsRecording);
    post();
    if (m_window.IsRecording || m_window.IsPlaying || m_window.IsPaused)
        return;
    // The entry is saved before a note is recorded for it. If saving fails or is refused, no
    // recording starts.
    if (EntryHasUnsavedChanges() && !SaveCurrentEntry(QString(), true, true))
        return;
    const bool video = recordModeComboBox->currentIndex() == ModeVideo;
    // Shows the picture for the kind of note to come; 0 is video here, as with the list items.
    Image1->setPixmap(pictures::RecordingPicture(video ? 0 : 1).pixmap(BigPictureSize, BigPictureSize));
    positionBar->setRange(0, 0); // the marquee while recording
    showDetails(false);
    if (video)
        RecordVideo();
    else
        RecordAudio();
    // The record methods report no result; the flag tells whether one started. If not, the
    // marquee, picture and details go back to the idle look.
    if (m_window.IsRecording)
        return;
    positionBar->setRange(0, 100);
    positionBar->setValue(0);
    showSelectedPicture();
    showDetails(selectedItem() != nullptr);
    UpdateMultimediaButtons();
}

void TVoicePage::BtnPlayClick()
{
    post();
    PlayMultimedia();
    // Needed although PlayMultimedia updates too: its early returns leave the clicked button
    // checked with nothing playing.
    UpdateMultimediaButtons();
}

void TVoicePage::BtnPauseClick()
{
    post();
    PauseMultimedia();
    UpdateMultimediaButtons();
}

void TVoicePage::BtnStopClick()
{
    // A maximum of 0 without a recording is a leftover marquee and gets its idle range back.
    if (positionBar->maximum() == 0 && !m_window.IsRecording)
        positionBar->setRange(0, 100);
    post();
    StopMultimedia();
}

void TVoicePage::BtnPrevClick()
{
    post();
    const int index = SelectedIndex();
    if (index <= 0)
        return;
    // Remembered before the stop, which clears both flags, so that the neighbour starts only if a
    // note was running.
    const bool running = m_window.IsPlaying || m_window.IsPaused;
    if (running)
        StopMultimedia();
    m_window.recordingsListView->setCurrentRow(index - 1);
    if (running)
        PlayMultimedia();
}

void TVoicePage::BtnNextClick()
{
    post();
    const int index = SelectedIndex();
    // Stops at the last note; there is no wrapping round to the first.
    if (index < 0 || index >= m_window.recordingsListView->count() - 1)
        return;
    const bool running = m_window.IsPlaying || m_window.IsPaused;
    if (running)
        StopMultimedia();
    m_window.recordingsListView->setCurrentRow(index + 1);
    if (running)
        PlayMultimedia();
}

void TVoicePage::BtnPreviewClick()
{
    post();
    if (!VideoCapture)
        return;
    TogglePreview();
    // The picture can be fitted only once the preview has really started.
    if (VideoPreviewOn)
        VideoDrawPanelResize();
    UpdateMultimediaButtons();
}

void TVoicePage::BtnFullScreenClick()
{
    post();
    // The button's state holds the rule for when full screen is allowed, so it is asked again here
    // for calls that do not come from the button.
    if (!BtnFullScreen->isEnabled())
        return;
    // The camera preview does not go along into the full-screen window.
    if (VideoPreviewOn)
        BtnPreviewClick();
    QCoreApplication::processEvents();
    OpenFullScreenPlayer(m_window, *this);
}

void TVoicePage::BtnRenameClick()
{
    // The name is edited in place, so the field has to be visible.
    if (!selectedItem() || !m_window.recordingNameEdit->isVisible())
        return;
    m_window.StartRecordingRename();
}

void TVoicePage::BtnSaveAsClick()
{
    post();
    if (QListWidgetItem *item = selectedItem()) {
        // The same extraction as for playing, but with the last argument true; the path is not
        // used afterwards.
        QString path;
        (void)ExtractAttachment(item->data(RecordingIdRole).toLongLong(), path, true);
    }
}

void TVoicePage::BtnDeleteClick()
{
    post();
    QListWidgetItem *item = selectedItem();
    // Tested again here because the Delete key comes in through eventFilter and passes by the
    // disabled button.
    if (!item || m_window.IsDataReadOnly())
        return;
    const bool deleted
        = DeleteAttachments(m_window.CurrentEntryID, item->data(RecordingIdRole).toString(), AttachmentType::Audio);
    // The list moves its current row to the deleted item's neighbour; the
    // selection the user had went with the item, so the first one is taken.
    QListWidget *list = m_window.recordingsListView;
    if ((deleted || !selectedItem()) && list->count() > 0)
        list->setCurrentRow(0);
    UpdateMultimediaButtons();
}

// Timers, seeking and volume

void TVoicePage::RecordTimerTimer()
{
    // A tick that arrives after the recording has ended only switches the timer off.
    if (!m_window.IsRecording) {
        RecordTimer.stop();
        RecordTimerTag = 0;
        return;
    }
    MediaElapsedMs += 1000;
    // Counts 0 to 9 and starts again at 0, one step each second.
    RecordTimerTag = RecordTimerTag >= 9 ? 0 : RecordTimerTag + 1;
    m_window.RepaintMediaStatus();
}

// Moves the bar and the elapsed time, here and in the full-screen window. It shares PlayTimerBusy
// with seekTo, so that neither works on the bar while the other is at it.
void TVoicePage::PlayTimerTimer()
{
    if (PlayTimerBusy)
        return;
    if (!m_window.IsPlaying || !VideoPlayer) {
        PlayTimer.stop();
        return;
    }
    PlayTimerBusy = true;
    qint64 position = 0;
    if (VideoPlayer->GetPosition(position)) {
        MediaElapsedMs += 250;
        const int maximum = positionBar->maximum();
        // For sound alone the bar follows the counted time: 5000 ms of a note of 10 seconds puts
        // it at half its maximum. With a picture it follows the player's own position, held within
        // the range.
        if (VideoPlayer->AudioOnly && VideoPlayer->Length > 0)
            positionBar->setValue(int(MediaElapsedMs * (maximum / (VideoPlayer->Length * 1000))));
        else
            positionBar->setValue(int(std::min<qint64>(position, std::max(maximum, 0))));
        if (maximum <= 0 && VideoPlayer->AudioOnly)
            MediaElapsedMs = double(position) * 50;
        m_window.RepaintMediaStatus();
        if (FullScreenVideoFrm) {
            FullScreenVideoFrm->positionBar->setValue(positionBar->value());
            FullScreenVideoFrm->RepaintStatus();
        }
    }
    // The end comes as the player's end of stream.
    PlayTimerBusy = false;
}

// Turns a place on the bar into a position in the note. At 50 of a width of 200 and a maximum of
// 10000 that is 2500; for a note of 20 seconds the elapsed time becomes 5000 ms.
void TVoicePage::seekTo(int x, int barWidth)
{
    if ((!m_window.IsPlaying && !m_window.IsPaused) || !VideoPlayer || PlayTimerBusy || barWidth <= 0)
        return;
    const int maximum = positionBar->maximum();
    // An unknown duration leaves the maximum at 0, which could not be divided by below.
    if (maximum <= 0)
        return;
    PlayTimerBusy = true;
    // A drag can leave the bar on either side, so the result is held between the start and the
    // end.
    const double position = std::clamp(double(x) * (double(maximum) / barWidth), 0.0, double(maximum));
    positionBar->setValue(int(position));
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->positionBar->setValue(int(position));
    MediaElapsedMs = VideoPlayer->Length * 1000 / maximum * position;
    (void)VideoPlayer->SetPosition(qint64(position));
    m_window.RepaintMediaStatus();
    PlayTimerBusy = false;
}

// Acts on a running or paused player only. A change made while idle is not lost, because
// PlayMultimedia calls this once the next note plays.
void TVoicePage::volumeChanged()
{
    if ((!m_window.IsPlaying && !m_window.IsPaused) || !VideoPlayer)
        return;
    // The lowest position would ask for less than silence: it is silence.
    (void)VideoPlayer->SetVolume(std::max(media::VolumeFromTrackBar(volumeBar->value()), -10000));
}

// The boxes

bool TVoicePage::rebuildFailed()
{
    if (VideoCapture->BuildGraph()) {
        if (!VideoPreviewOn)
            VideoCapture->ReleaseGraph();
        return false;
    }
    VideoCapture->ReleaseGraph();
    warn("Multimedia message5", "Cannot get video interface.");
    // The click handler toggles, so it is called only while the preview is on.
    if (VideoPreviewOn)
        BtnPreviewClick();
    return true;
}

void TVoicePage::webCamChosen()
{
    if (webCamComboBox->currentIndex() < 0)
        return;
    VideoCapture->SetVideoDevice(webCamComboBox->currentText());
    // At the start InitMultimedia builds the graph and reads the sizes itself, after all devices
    // are set.
    if (MultimediaInitializing)
        return;
    if (rebuildFailed())
        return;
    fillCaptureSizes();
    // The rebuilt graph does not show a picture until the preview is asked for again.
    if (VideoPreviewOn)
        (void)VideoCapture->SetPreview(true);
}

void TVoicePage::microphoneChosen()
{
    if (microphoneComboBox->currentIndex() < 0)
        return;
    VideoCapture->SetAudioDevice(microphoneComboBox->currentText());
    // Without a preview no graph is standing, so setting the device is enough.
    if (!MultimediaInitializing && VideoPreviewOn)
        (void)rebuildFailed();
}

// Camera and size matter for video only, while the microphone serves both modes. An index of -1
// switches all three boxes off.
void TVoicePage::recordModeChosen()
{
    const int mode = recordModeComboBox->currentIndex();
    webCamComboBox->setEnabled(mode > 0 && webCamComboBox->count() > 0);
    microphoneComboBox->setEnabled(mode >= 0 && microphoneComboBox->currentIndex() >= 0);
    captureSizeComboBox->setEnabled(mode > 0 && webCamComboBox->count() > 0);
    if (mode > 0) {
        BtnPreview->setEnabled(true);
    } else {
        // The preview is ended first: BtnPreviewClick updates the buttons, and only then is this
        // one disabled.
        if (VideoPreviewOn)
            BtnPreviewClick();
        BtnPreview->setEnabled(false);
    }
}

void TVoicePage::captureSizeChosen()
{
    if (captureSizeComboBox->currentIndex() < 0)
        return;
    const QSize size = sizeOfText(captureSizeComboBox->currentText());
    // The size is stored in the capture in any case; a graph already standing for the preview has
    // to be rebuilt to use it.
    VideoCapture->CaptureWidth = size.width();
    VideoCapture->CaptureHeight = size.height();
    if (MultimediaInitializing)
        return;
    if (VideoPreviewOn && rebuildFailed())
        return;
    if (VideoPreviewOn)
        (void)VideoCapture->SetPreview(true);
}

// Panel and page

void TVoicePage::VideoDrawPanelResize()
{
    // Borders are on exactly while showIdlePanel's look is in place, when there is no video to
    // fit.
    if (VideoDrawPanel->Borders())
        return;
    const int w = VideoDrawPanel->width();
    const int h = VideoDrawPanel->height();
    // Capture comes before the player. A note shown full screen is left out, as that window fits
    // its own picture.
    if ((VideoPreviewOn || m_window.IsRecording) && VideoCapture)
        (void)VideoCapture->ResizeVideoWindow(0, 0, w, h);
    else if (m_window.IsPlaying && VideoPlayer && !FullScreenVideoFrm)
        (void)VideoPlayer->ResizeVideoWindow(0, 0, w, h);
}

// Called for leaving as well as for entering: the preview ends in both cases, and only on entering
// are the picture, details and read-only state refreshed.
void TVoicePage::PageChanging(bool toThisPage)
{
    if (VideoPreviewOn)
        BtnPreviewClick();
    if (!toThisPage)
        return;
    showSelectedPicture();
    showDetails(selectedItem() != nullptr && !Image1->isHidden());
    const bool readOnly = m_window.IsDataReadOnly();
    m_window.recordingNameEdit->setReadOnly(readOnly);
    m_window.recordingDescriptionMemo->setReadOnly(readOnly);
}

// Follows a change of the selected note. A running note is stopped, since it would no longer be
// the one shown; during a recording nothing changes.
void TVoicePage::recordingSelected()
{
    if (m_window.IsRecording)
        return;
    if (m_window.IsPlaying || m_window.IsPaused)
        StopMultimedia();
    m_window.RepaintMediaStatus();
    UpdateMultimediaButtons();
    if (FullScreenVideoFrm)
        FullScreenVideoFrm->SelectionChanged();
}

// The counterpart of showVideoPanel. The borders it switches on also serve as the mark by which
// UpdateMultimediaButtons and VideoDrawPanelResize tell that no video is shown.
void TVoicePage::showIdlePanel()
{
    Image1->setVisible(true);
    VideoDrawPanel->SetBorders(true);
    VideoDrawPanel->SetColor(SchemeColors.LightFillColor);
    showSelectedPicture();
    showDetails(selectedItem() != nullptr);
}

// Clears picture and details away and makes the panel black and borderless, which allows
// VideoDrawPanelResize to work.
void TVoicePage::showVideoPanel()
{
    Image1->setVisible(false);
    showDetails(false);
    VideoDrawPanel->SetBorders(false);
    VideoDrawPanel->SetColor(vcl::clBlack);
}

void TVoicePage::showSelectedPicture()
{
    // Emptied first, so that without a selection no old picture stays.
    Image1->clear();
    if (const QListWidgetItem *item = selectedItem())
        Image1->setPixmap(
            pictures::RecordingPicture(item->data(RecordingTypeRole).toInt()).pixmap(BigPictureSize, BigPictureSize));
}

// The five parts are shown and hidden only together; three of them belong to the main window.
void TVoicePage::showDetails(bool visible)
{
    for (QWidget *part : {static_cast<QWidget *>(m_window.recordingDetailsLabel), static_cast<QWidget *>(nameLabel),
                          static_cast<QWidget *>(m_window.recordingNameEdit), static_cast<QWidget *>(descriptionLabel),
                          static_cast<QWidget *>(m_window.recordingDescriptionMemo)})
        part->setVisible(visible);
}

// Closes the full-screen player before the message. The key finds the translated text, and the
// second argument is the English one.
void TVoicePage::warn(const char *key, const char *text)
{
    m_window.CloseFullScreenPlayer();
    ShowDatabaseMessage(QLatin1String(key), QLatin1String(text), vcl::MsgIcon::Warning);
}

// The current item counts only if it is selected as well; a list can have a current item with
// nothing selected. Callers must be ready for null.
QListWidgetItem *TVoicePage::selectedItem() const
{
    QListWidget *list = m_window.recordingsListView;
    QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

// The row of the selected note, or -1, which the previous and next buttons take as nothing to do.
int TVoicePage::SelectedIndex() const
{
    const QListWidgetItem *item = selectedItem();
    return item ? m_window.recordingsListView->row(item) : -1;
}

bool TVoicePage::IsVideoSelected() const
{
    const QListWidgetItem *item = selectedItem();
    return item && item->data(RecordingTypeRole).toInt() == 0;
}

// Gathers the events of the panel, the bar and the list. True consumes an event; what is not
// handled goes on to the widget.
bool TVoicePage::eventFilter(QObject *watched, QEvent *event)
{
    QListWidget *list = m_window.recordingsListView;
    if (watched == VideoDrawPanel && event->type() == QEvent::Resize) {
        VideoDrawPanelResize();
    } else if ((watched == VideoDrawPanel || watched == Image1) && event->type() == QEvent::MouseButtonDblClick) {
        if (BtnFullScreen->isEnabled())
            BtnFullScreenClick();
        // Consumed even when full screen is not available, so the double click has no other
        // effect.
        return true;
    } else if (watched == positionBar
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove)) {
        if (m_window.IsPlaying || m_window.IsPaused) {
            SetHandCursor(positionBar);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // The state of the buttons is tested and not the one that was pressed, so a move with
            // the left button held seeks as well.
            if (mouse->buttons() & Qt::LeftButton)
                seekTo(int(mouse->position().x()), positionBar->width());
        }
    } else if ((watched == list || watched == list->viewport()) && m_window.IsRecording
               && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick
                   || event->type() == QEvent::KeyPress)) {
        // The selection stays while recording.
        return true;
    } else if (watched == list && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Other keys stay with the list, which needs them to move the selection.
        if (!enter && key->key() != Qt::Key_Delete)
            return false;
        if (!selectedItem())
            return true;
        // Delete works on a running note too, once it is stopped; Enter plays it again from the
        // start.
        if (m_window.IsPlaying || m_window.IsPaused)
            StopMultimedia();
        if (enter)
            PlayMultimedia();
        else
            BtnDeleteClick();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
