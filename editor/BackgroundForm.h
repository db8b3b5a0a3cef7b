#pragma once

#include "platform/richtext/RichDocument.h"
#include "shell/DialogForms.h"

#include <QPointer>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TDialogColorMenus;
class TRichTextActionsDM;

namespace richtext {
class DocumentViewer;
class RichEditor;
} // namespace richtext
namespace widgets {
class ColorComboBox;
class PaintBox;
} // namespace widgets

// The folder the background picture picker last opened a picture from in this
// run; empty until then.
extern QString LastPictureFolder;

// The modal "Background" dialog: the page background of the target editor's
// document (colour, picture and its position) and the padding around its
// text. Every change goes to the preview first; OK copies the preview's
// background and padding into the editor as one undoable step.
class TBackgroundFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TBackgroundFrm(QWidget *parent = nullptr);
    ~TBackgroundFrm() override;

    // The window colour and the frames around the position pictures.
    void ApplyFormColor();
    void ApplyLanguage();
    // Fills the preview and the controls from the target editor.
    void LoadBackgroundControls();
    // The frame on a position picture: highlighted when it is the chosen one.
    void DrawPositionFrame(widgets::PaintBox *picture);
    void DrawPositionFrames();

    // The position pictures' styles, in the order of the window.
    static const std::array<richtext::BackgroundStyle, 8> PositionStyles;

    // Open, Save, Clear, the position pictures and the padding boxes.
    void openPicture();
    void savePicture();
    void clearPicture();
    void choosePosition(int index);
    void paddingChanged();
    // OK: the preview's background and padding go to the editor.
    void applyToEditor();

    QPointer<richtext::RichEditor> TargetEditor;
    QString PictureFolder;
    bool LoadingControls = false;

    QGroupBox *backgroundGroupBox;
    QLabel *colorLabel;
    widgets::ColorComboBox *colorComboBox;
    QLabel *positionLabel;
    std::array<widgets::PaintBox *, 8> positionShapes;
    std::array<widgets::PaintBox *, 8> positionPictures;
    QPushButton *openButton;
    QPushButton *saveButton;
    QPushButton *clearButton;
    QGroupBox *paddingGroupBox;
    QLabel *topLabel;
    QSpinBox *topSpinEdit;
    QLabel *bottomLabel;
    QSpinBox *bottomSpinEdit;
    QLabel *leftLabel;
    QSpinBox *leftSpinEdit;
    QLabel *rightLabel;
    QSpinBox *rightSpinEdit;
    richtext::DocumentViewer *preview;
    QPushButton *okButton;
    QPushButton *cancelButton;
    TDialogColorMenus *colorMenus;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changePreview(const std::function<void(richtext::DocumentLayout &layout)> &change);
    void markPosition(int index);
    void enablePictureButtons();

    // The position pictures' own bitmaps, with their frames drawn in.
    std::array<QImage, 8> m_positionBitmaps;
    QColor m_shapeColor;
};

// The open dialog, null while there is none.
extern TBackgroundFrm *BackgroundFrm;

// Registers the dialog as the Background command's.
void InstallBackgroundDialog(TRichTextActionsDM &module);
