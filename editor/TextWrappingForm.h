#pragma once

#include "shell/DialogForms.h"

#include <QImage>
#include <QList>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class TRichTextActionsDM;

// The "Text Wrapping" dialog: seven pictures of how an object of the
// document (as a rule a picture) stands against the text line; a click on
// one chooses its vertical-alignment code, and the chosen picture is framed
// in the highlight colour. The dialog edits nothing itself: its action gives
// it the item's code and writes back the choice after OK.
class TTextWrappingFrm final : public TDialogForm
{
    Q_OBJECT

public:
    static constexpr int PictureSize = 110;

    explicit TTextWrappingFrm(QWidget *parent = nullptr);
    ~TTextWrappingFrm() override;

    // The window colour and the pen colour of the seven frame shapes.
    void ApplyFormColor();
    void ApplyLanguage();
    // Selects the picture of the code; any code but 1 to 6 selects the
    // first one (base line). The other pictures are left as they are.
    void SetPictureVAlign(int code);
    // The code of the selected picture; 0 when none of the others is.
    [[nodiscard]] int GetPictureVAlign() const;
    // A click on a picture selects it alone.
    void choosePicture(QLabel *picture);

    // Image1 to Image7, Shape1 to Shape7 and their captions, in the order of
    // the window (row by row).
    QGroupBox *alignmentGroupBox;
    QList<QLabel *> pictures;
    QList<QFrame *> shapes;
    QList<QLabel *> captions;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Paints each picture with its frame: the highlight colour for the
    // selected one, white for the others.
    void drawFrames();

    QList<QImage> m_illustrations;
};

// The open dialog, null while there is none.
extern TTextWrappingFrm *TextWrappingFrm;

// Gives the module's Text Wrapping command its dialog: it edits the vertical
// alignment of the one picture the selection covers, or of the one at the
// caret, as one undoable change.
void InstallTextWrappingDialog(TRichTextActionsDM &module);
