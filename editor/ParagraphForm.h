#pragma once

#include "platform/richtext/Styles.h"
#include "shell/DialogForms.h"

#include <QPointer>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QTabWidget;
class QToolButton;
class TDialogColorMenus;
class TRichTextActionsDM;

namespace richtext {
class DocumentViewer;
class RichEditor;
} // namespace richtext
namespace widgets {
class ColorComboBox;
class FloatSpinEdit;
class SpinEdit;
} // namespace widgets

// The modal "Paragraph" dialog: the alignment, background, spacings and
// indents ("Indentations") and the border ("Borders") of the paragraphs the
// target editor's selection covers, each page with a preview. OK gives every
// one of those paragraphs a style with the dialog's settings. A value on
// which the paragraphs differ shows as mixed (an empty box, no alignment
// button pressed, a half-ticked side, a colour box flagged mixed, no border
// type) and stays as each paragraph has it unless the user sets it.
class TParagraphFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TParagraphFrm(QWidget *parent = nullptr);
    ~TParagraphFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    // Shows the formatting of the selected paragraphs.
    void LoadParagraphControls();
    // Draws the settings into the previews, spacings, indents and offsets
    // at half size.
    void UpdateParagraphPreview();
    // Converts the style of every selected paragraph, those of tables and
    // selected cells included, as one undo step.
    void ApplyParagraphSettings();
    // The style number to use instead of a paragraph style of the target:
    // a style equal to the source with the dialog's settings, found or added.
    int ApplyParagraphStyle(int paraNo);

    // The mixed flag of a colour box or visible-side box.
    [[nodiscard]] static bool IsMixed(const QWidget *control);

    QPointer<richtext::RichEditor> TargetEditor;

    QTabWidget *pageControl;
    QWidget *indentationsPage;
    QWidget *bordersPage;

    QLabel *alignmentLabel;
    QToolButton *alignLeftButton;
    QToolButton *alignCenterButton;
    QToolButton *alignRightButton;
    QToolButton *alignJustifyButton;
    QLabel *backColorLabel;
    widgets::ColorComboBox *backColorBox;
    QGroupBox *spacingGroup;
    QLabel *spaceBeforeLabel;
    widgets::SpinEdit *spaceBeforeSpinEdit;
    QLabel *spaceAfterLabel;
    widgets::SpinEdit *spaceAfterSpinEdit;
    QLabel *lineSpacingLabel;
    widgets::FloatSpinEdit *lineSpacingSpinEdit;
    QGroupBox *indentsGroup;
    QLabel *leftIndentLabel;
    widgets::SpinEdit *leftIndentSpinEdit;
    QLabel *rightIndentLabel;
    widgets::SpinEdit *rightIndentSpinEdit;
    QLabel *firstIndentLabel;
    widgets::SpinEdit *firstIndentSpinEdit;
    QToolButton *indentedButton;
    QToolButton *hangingButton;
    QLabel *indentsPreviewLabel;
    QFrame *indentsPreviewShape;
    richtext::DocumentViewer *indentsPreview;

    QLabel *borderTypeLabel;
    QComboBox *borderTypeComboBox;
    QLabel *borderWidthLabel;
    widgets::SpinEdit *borderWidthSpinEdit;
    QLabel *borderColorLabel;
    widgets::ColorComboBox *borderColorBox;
    QGroupBox *visibleBordersGroup;
    QCheckBox *topBorderCheckBox;
    QCheckBox *bottomBorderCheckBox;
    QCheckBox *leftBorderCheckBox;
    QCheckBox *rightBorderCheckBox;
    QGroupBox *offsetsGroup;
    QLabel *topOffsetLabel;
    widgets::SpinEdit *topOffsetSpinEdit;
    QLabel *bottomOffsetLabel;
    widgets::SpinEdit *bottomOffsetSpinEdit;
    QLabel *leftOffsetLabel;
    widgets::SpinEdit *leftOffsetSpinEdit;
    QLabel *rightOffsetLabel;
    widgets::SpinEdit *rightOffsetSpinEdit;
    QLabel *bordersPreviewLabel;
    QFrame *bordersPreviewShape;
    richtext::DocumentViewer *bordersPreview;

    QPushButton *okButton;
    QPushButton *cancelButton;

    TDialogColorMenus *colorMenus;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildIndentationsPage();
    QWidget *buildBordersPage();
    void connectControls();
    // The alignment of the pressed button; none while the paragraphs differ
    // and the user has picked none.
    [[nodiscard]] std::optional<richtext::Alignment> chosenAlignment() const;
    void setAlignmentButtons(std::optional<richtext::Alignment> alignment);
    void spinEditChanged(QObject *sender);
    void visibleSideChanged(QCheckBox *box);
    void signButtonClicked();
    void borderTypeChanged();
    void colorChosen(widgets::ColorComboBox *box);
    void applyBorderSettings(richtext::ParaBorder &border) const;
    void showPreviewDocument();

    QButtonGroup *m_alignmentGroup;
    // Paragraph style 1 of the previews: the settings at half size.
    richtext::ParaStyle m_previewStyle;
};

// The open dialog, null while there is none.
extern TParagraphFrm *ParagraphFrm;

// Gives the module's Paragraph command its dialog.
void InstallParagraphDialog(TRichTextActionsDM &module);
