#pragma once

#include "shell/DialogForms.h"

#include <QComboBox>
#include <QPointer>

class QLabel;
class QPushButton;
class TDialogColorMenus;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}
namespace widgets {
class ColorComboBox;
}

// A list of line thicknesses, 1 to 5 pixels, whose items (in the list and in
// the box) are bars as thick as their value instead of digits.
class TLineWidthComboBox final : public QComboBox
{
    Q_OBJECT

public:
    explicit TLineWidthComboBox(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The "Horizontal Line" dialog: OK inserts a line across the text at the
// caret of the target editor in the chosen colour and thickness.
class THorizontalLineFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit THorizontalLineFrm(QWidget *parent = nullptr);
    ~THorizontalLineFrm() override;

    void ApplyLanguage();

    QPointer<richtext::RichEditor> TargetEditor;

    QLabel *headerLabel;
    QLabel *colorLabel;
    widgets::ColorComboBox *colorComboBox;
    QLabel *widthLabel;
    TLineWidthComboBox *widthComboBox;
    QPushButton *okButton;
    QPushButton *cancelButton;
    TDialogColorMenus *ColorMenus;

private:
    void insertLine();
};

// The open dialog, null while there is none.
extern THorizontalLineFrm *HorizontalLineFrm;

// The Horizontal Line action opens the dialog.
void InstallHorizontalLineDialog(TRichTextActionsDM &module);
