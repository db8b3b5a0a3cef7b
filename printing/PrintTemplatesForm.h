#pragma once

#include "printing/TemplateFields.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTabWidget;
class QToolBar;
class EditorWindowRibbon;
class EditorWindowRuler;
class TRuler;

namespace richtext {
class RichDocument;
class RichEditor;
} // namespace richtext

// The editor of one print template: its name and its header, details and
// footer parts, each in a rich-text editor served by the shared editing
// actions, with the commands that insert placeholders. The caller sets
// TemplateOwnerID and TemplateID, shows the window modally and afterwards
// reads TemplateSaved and TemplateID.
class TPrintTemplatesFrm final : public QMainWindow
{
    Q_OBJECT

public:
    explicit TPrintTemplatesFrm(QWidget *parent = nullptr);
    ~TPrintTemplatesFrm() override;

    int TemplateID = 0;
    int TemplateOwnerID = 0;
    bool TemplateSaved = false;
    bool Modified = false;
    QString ReportTitleCaption;
    QStringList FieldCaptions;
    richtext::RichEditor *CurrentPartEditor = nullptr;
    bool FontControlsUpdating = false;

    // An empty, unmodified template.
    void ClearTemplateEditor();
    void LoadTemplateFieldList();
    // The row of TemplateID into the name box and the three parts, its
    // placeholders shown in the current language.
    void LoadPrintTemplate();
    // Shows the first fault of the template; false when there is one.
    bool ValidatePrintTemplate();
    [[nodiscard]] TemplateFieldContext FieldContext() const;

    // Writes the template: a new row, or the row of TemplateID while it
    // exists. A failure of the file is shown and the template stays
    // modified. True when it was written.
    bool Save();
    void PrintPreview();
    void InsertReportTitle();
    void InsertFieldName();
    void InsertFieldValue();

    // The three parts as documents with their placeholders in stored form.
    [[nodiscard]] richtext::RichDocument NeutralPart(richtext::RichEditor *editor) const;

    void ApplyFormColor();
    void ApplyLanguage();

    QLabel *nameLabel;
    QLineEdit *nameTextEdit;
    QLabel *headerLabel;
    QLabel *detailsLabel;
    QLabel *footerLabel;
    richtext::RichEditor *headerRichEditor;
    richtext::RichEditor *detailsRichEditor;
    richtext::RichEditor *footerRichEditor;
    // Hidden: the parts are put together in it for the preview.
    richtext::RichEditor *workRichEditor;
    QComboBox *fontNameBox;
    QComboBox *fontSizeBox;
    QLabel *statusLabel;

    QAction *saveButton;
    QAction *printPreviewButton;
    QAction *closeButton;
    QAction *reportTitleButton;
    QAction *fieldNameButton;
    QAction *fieldValueButton;

    QMenu *fileMenu;
    QMenu *editMenu;
    QMenu *insertMenu;
    QMenu *formatMenu;
    QMenu *tableMenu;
    QMenu *toolsMenu;
    QToolBar *standardToolBar;
    QToolBar *formatToolBar;
    // The ribbon, shown instead of the menu and the toolbars outside the
    // main window's Standard Style.
    QToolBar *ribbonHostToolBar;
    QTabWidget *dxRibbon1;
    // The ruler of the part editor that has the focus, and its switches.
    TRuler *RVRuler1;
    QAction *dxBarButtonShowRuler;
    QAction *dxBarLargeButtonShowRuler;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Writes the template into the templates file; throws vcl::Exception.
    void writeTemplate();
    // The program is ending and nobody answers: the modified template is
    // kept without a question.
    void keepTemplateAtEnd();
    void createCommands();
    void createMenusAndBars();
    void buildRibbon();
    void bindEditingActions();
    void setModified(bool modified);
    void partChanged();
    void partFocused(richtext::RichEditor *editor);
    void updateFieldValueButtons();
    void insertPlaceholder(const QString &text, const QString &tag);
    void pickField(const QString &tag, QAction *command);
    // Ctrl+Tab: Header, Details, Footer, then the name box.
    bool moveToNextPart(QObject *from);
    [[nodiscard]] QList<richtext::RichEditor *> parts() const;
    [[nodiscard]] bool spellingAsYouType() const;

    bool m_shown = false;
    std::unique_ptr<EditorWindowRuler> m_ruler;
    std::unique_ptr<EditorWindowRibbon> m_ribbon;
    bool m_loading = false;
    bool m_inEnter = false;
};

extern TPrintTemplatesFrm *PrintTemplatesFrm;

// How Print Preview shows the report of the template being edited; while
// unset the three parts are previewed one after another as they stand.
extern std::function<void(TPrintTemplatesFrm &editor)> TemplateReportPreview;
