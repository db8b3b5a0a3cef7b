#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class TMyVersionInfo;
namespace richtext {
class DocumentViewer;
}

// The update window: the program's version and the latest one, a short
// message, the download page and the history of changes, and "Do not remind
// about this version". Modeless with a taskbar button of its own; it exists
// only while shown and releases itself when closed.
class TUpdateCheckerFrm final : public QWidget
{
    Q_OBJECT

public:
    TUpdateCheckerFrm();
    ~TUpdateCheckerFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    // The new-version form; automatic leaves the check box unticked.
    void ShowNewVersion(const TMyVersionInfo &info, bool automatic);
    // The up-to-date form: only the message and OK.
    void ShowUpToDate(const TMyVersionInfo &info);
    // Opens ChangesUrl, DownloadUrl.
    void cxButton3Click();
    void cxButton4Click();

    // Only http and https addresses are kept; anything else is empty.
    QString DownloadUrl;
    QString ChangesUrl;
    int ShownVersion = 0;

    QLabel *Image7;
    QLabel *yourVersionLabel;
    QLabel *programVersionLabel;
    QLabel *latestVersionLabel;
    QLabel *shownVersionLabel;
    QFrame *messageFrame;
    richtext::DocumentViewer *messageRichView;
    QPushButton *historyButton;
    QPushButton *downloadButton;
    QCheckBox *notRemindCheckBox;
    QPushButton *okButton;
    QMenu *dxBarPopupMenuRTF;
    QMenu *dxRibbonPopupMenuRTF;
    QAction *dxBarButtonRTFCopy;
    QAction *dxBarButtonRTFSelectAll;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void placeAbove(const TMyVersionInfo &info);
    // The frame and the viewer reach down to the bottom of the button row.
    void stretchMessageFrame();
    void growToDocument();
};

extern TUpdateCheckerFrm *UpdateCheckerFrm;

// A web address from the document as the window may open it: http or https
// with a host; empty for anything else.
[[nodiscard]] QString CheckedWebAddress(const QString &text);
// The note's link: the text itself when it is a web address, "mailto:" and
// the text when it is one mail address; empty otherwise.
[[nodiscard]] QString NoteLinkTarget(const QString &text);
// The value of the first item of the language; empty when there is none.
[[nodiscard]] QString LanguageValue(const class TLanguageInfoList &list, const QString &language);

// Creates the window when none is open, places it over the main window (or
// in the middle of the screen when that is hidden), fills it and shows it.
TUpdateCheckerFrm *ShowUpdateCheckerWindow(QWidget *mainWindow, const TMyVersionInfo &info, bool updateAvailable,
                                           bool automatic);
