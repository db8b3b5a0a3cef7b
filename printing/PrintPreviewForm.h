#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QToolBar;
class EditorWindowRibbon;
class EditorWindowRuler;
class TRuler;

namespace richtext {
class RichEditor;
}

// The report window: one generated document (a report, a list of search
// hits, a sticker's entry or a copy of an editor's document) that the user
// edits with the shared editing actions, saves, sets up, previews and
// prints. There is at most one; PrintPreviewFrm1 points to it.
class TPrintPreviewFrm1 final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrintPreviewFrm1(QWidget *parent = nullptr);
    ~TPrintPreviewFrm1() override;

    [[nodiscard]] richtext::RichEditor *GetInnerEditor() const { return cxRichViewEdit1; }

    // Follows the main window's interface style: classic menu, toolbars and
    // status bar under Standard Style, the ribbon otherwise.
    void ApplyFormColor();
    void ApplyLanguage();
    void UpdateDropDownMenus();
    // The text of panel 0 of both status bars.
    void SetStatusText(const QString &text);
    [[nodiscard]] QString StatusText() const;
    [[nodiscard]] bool ClassicStyle() const;

    // The file the report was last saved to by Save As, and its format:
    // 1 RTF, 2 HTML, 3 ANSI text, 4 Unicode text (0 before the first Save As).
    QString ReportFileName;
    int ReportFileFormat = 0;
    bool FontControlsUpdating = false;
    // The captions the report was built with (title first).
    QStringList ReportCaptions;

    richtext::RichEditor *cxRichViewEdit1;
    QMenuBar *dxBarManagerRTFMainMenu;
    QToolBar *standardToolBar;
    QToolBar *formatToolBar;
    QToolBar *ribbonHostToolBar;
    QTabWidget *dxRibbon1;
    QStatusBar *dxStatusBar1;
    QStatusBar *dxRibbonStatusBar1;
    QComboBox *fontNameComboBox;
    QComboBox *fontSizeComboBox;
    QAction *dxBarButtonClose;
    // The ruler above the editor and its Show Ruler buttons.
    TRuler *RVRuler1;
    QAction *dxBarButtonShowRuler;
    QAction *dxBarLargeButtonShowRuler;
    QMenu *editorBarPopupMenu;
    QMenu *editorRibbonPopupMenu;

protected:
    void closeEvent(QCloseEvent *event) override;
    // The editor's keys: the editing module's word-end handling.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Whether the window may close: the closing question for a modified report.
    bool FormCloseQuery();
    // The program is ending and nobody answers: the modified report is kept
    // without a question.
    void keepReportAtEnd();
    void FormClose();
    void buildBars();
    void buildRibbon();
    QStatusBar *buildStatusBar(const char *name);
    void updateKeyboardPanels();
    void showEditorMenu(const QPoint &at);

    std::unique_ptr<EditorWindowRuler> m_ruler;
    std::unique_ptr<EditorWindowRibbon> m_ribbon;
    bool m_inEnter = false;
    QList<QLabel *> m_statePanels;
    QList<QLabel *> m_keyPanels;
};

extern TPrintPreviewFrm1 *PrintPreviewFrm1;
