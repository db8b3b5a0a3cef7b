/*
 * Lets the user choose how a picture stands in its text, from a grid of small drawings. The opener
 * finds the picture, marks its present alignment with SetPictureVAlign(), runs the dialog and, on
 * OK, writes back the code from GetPictureVAlign(). The choice itself lives in the "Tag" property
 * of the picture labels, 1 for the chosen one and 0 for the others, and drawFrames() must follow a
 * change of tags to make it visible. The lists of shapes, pictures, captions and illustrations
 * share the index of the choices table.
 */
#include "editor/TextWrappingForm.h"

#include "editor/PasteAndPictures.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using richtext::RichEditor;

// The constructor sets it and the destructor clears it. The colour callbacks and the opener work
// through it.
TTextWrappingFrm *TextWrappingFrm = nullptr;

namespace {

constexpr int HelpTopicTextWrapping = 5;
// Seven choices therefore fill one row of four and one of three.
constexpr int Columns = 4;

// The code is the number that is converted to and from richtext::VAlign. The caption is both the
// English text and the key for its translation.
struct Choice
{
    int code;
    const char *caption;
};

// In the order of the window, row by row: Image1 to Image7.
const Choice choices[] = {
    {0, "Bottom to base line of text"},
    {1, "Middle to base line of text"},
    {5, "To left side"},
    {6, "To right side"},
    {2, "Top to line top"},
    {4, "Middle to line middle"},
    {3, "Bottom to line bottom"},
};
// Derived from the table, so the loops over the choices follow when an entry is added.
constexpr int ChoiceCount = int(std::size(choices));

// The line the inline pictures stand in: its top, base line and bottom.
constexpr int LineTop = 40;
constexpr int BaseLine = 62;
constexpr int LineBottom = 70;
constexpr int ObjectSide = 24;

const QColor paperColor(Qt::white);
const QColor textColor(110, 110, 110);
const QColor otherLinesColor(190, 190, 190);
const QColor guideColor(120, 170, 230);
const QColor objectColor(40, 110, 200);

// Words of a line of text as bars from left to right, the letters' height
// above the base line.
void drawWords(QPainter &painter, int left, int right, int baseLine, const QColor &color)
{
    constexpr int Height = 12;
    const int widths[] = {14, 9, 18, 11, 7, 15};
    int x = left;
    // The widths repeat in a cycle and the last word is cut at the right edge. From 10 to 100 the
    // sixth word starts at 89 and shrinks from 15 to 11; from 10 to 40 there is room for just two
    // words.
    for (int i = 0; x < right; ++i) {
        const int width = qMin(widths[i % int(std::size(widths))], right - x);
        painter.fillRect(QRect(x, baseLine - Height, width, Height), color);
        x += width + 4;
    }
}

void drawObject(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, objectColor);
    painter.setPen(QPen(objectColor.darker(140), 1));
    // A one-pixel pen draws the right and bottom lines one pixel outside the given rectangle, so
    // it is made smaller by one to keep the outline on the object.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    // A small landscape, so that it reads as a picture.
    painter.setPen(QPen(Qt::white, 2));
    // Two strokes form a peak. In a 24-pixel object at left 44 they run from x 47 up to 54 at half
    // height and down to 64, both ending four pixels above the lower edge.
    const int bottom = rect.bottom() - 4;
    painter.drawLine(rect.left() + 3, bottom, rect.left() + rect.width() / 2 - 2, rect.top() + rect.height() / 2);
    painter.drawLine(rect.left() + rect.width() / 2 - 2, rect.top() + rect.height() / 2, rect.right() - 3, bottom);
}

// An object in a line of text, its top at objectTop; guides mark the line
// (or only its base line) it is placed against.
QImage inlineIllustration(int objectTop, bool againstTheLine)
{
    QImage image(TTextWrappingFrm::PictureSize, TTextWrappingFrm::PictureSize, QImage::Format_RGB32);
    image.fill(paperColor);
    QPainter painter(&image);
    drawWords(painter, 10, 100, 22, otherLinesColor);
    drawWords(painter, 10, 100, 98, otherLinesColor);
    // The guides are drawn before the words and the object, which therefore cover them where they
    // meet.
    painter.setPen(QPen(guideColor, 1, Qt::DashLine));
    if (againstTheLine) {
        painter.drawLine(6, LineTop, 103, LineTop);
        painter.drawLine(6, LineBottom, 103, LineBottom);
    } else {
        painter.drawLine(6, BaseLine, 103, BaseLine);
    }
    // The words stop at 40 and resume at 70, leaving a gap for the object, which covers 44 to 67.
    drawWords(painter, 10, 40, BaseLine, textColor);
    drawWords(painter, 70, 100, BaseLine, textColor);
    drawObject(painter, QRect(44, objectTop, ObjectSide, ObjectSide));
    return image;
}

// An object at one side with the text flowing beside and below it.
QImage floatingIllustration(bool left)
{
    QImage image(TTextWrappingFrm::PictureSize, TTextWrappingFrm::PictureSize, QImage::Format_RGB32);
    image.fill(paperColor);
    QPainter painter(&image);
    // On the left the object covers 10 to 47 and the text beside it starts at 54. On the right it
    // covers 62 to 99 and the text ends at 56.
    const QRect object(left ? 10 : 62, 12, 38, 38);
    for (int baseLine = 24; baseLine <= 48; baseLine += 12)
        drawWords(painter, left ? 54 : 10, left ? 100 : 56, baseLine, textColor);
    // The first full-width line has its top at 66 - 12 = 54, clear of the object, whose last row
    // is 49.
    for (int baseLine = 66; baseLine <= 98; baseLine += 16)
        drawWords(painter, 10, 100, baseLine, textColor);
    drawObject(painter, object);
    return image;
}

// Turns a code into the top edge of a 24-pixel object. With the base line at 62 and the line from
// 40 to 70, code 1 gives 50, code 2 gives 40, code 3 gives 46 and code 4 gives 43. Code 0 and
// unknown codes give 38, so the object stands on the base line.
QImage illustration(int code)
{
    switch (code) {
    case 1:
        return inlineIllustration(BaseLine - ObjectSide / 2, false);
    case 2:
        return inlineIllustration(LineTop, true);
    case 3:
        return inlineIllustration(LineBottom - ObjectSide, true);
    case 4:
        return inlineIllustration((LineTop + LineBottom - ObjectSide) / 2, true);
    case 5:
        return floatingIllustration(true);
    case 6:
        return floatingIllustration(false);
    default:
        return inlineIllustration(BaseLine - ObjectSide, false);
    }
}

// A label without the property counts as 0, not chosen.
int tagOf(const QLabel *picture)
{
    return picture->property("Tag").toInt();
}

} // namespace

TTextWrappingFrm::TTextWrappingFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicTextWrapping, false)
    , alignmentGroupBox(Named(new QGroupBox(QStringLiteral("Alignment"), this), "cxGroupBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton4"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton5"))
{
    // Set before the colour registration below, whose callbacks read this pointer.
    TextWrappingFrm = this;
    setObjectName(QStringLiteral("TextWrappingFrm"));
    setWindowTitle(QStringLiteral("Text Wrapping"));
    auto *grid = new QGridLayout(alignmentGroupBox);
    for (int i = 0; i < ChoiceCount; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        auto *shape = new QFrame(alignmentGroupBox);
        shape->setObjectName(QLatin1String("Shape" + number));
        shape->setFrameStyle(QFrame::Box | QFrame::Plain);
        shape->setLineWidth(1);
        // Two pixels larger than the picture, which leaves room for the one-pixel frame line on
        // each side; the label inside therefore starts at (1, 1).
        shape->setFixedSize(PictureSize + 2, PictureSize + 2);
        auto *picture = new QLabel(shape);
        picture->setObjectName(QLatin1String("Image" + number));
        picture->setGeometry(1, 1, PictureSize, PictureSize);
        picture->setProperty("Tag", 0);
        picture->setCursor(Qt::PointingHandCursor);
        // A QLabel has no clicked signal, so this form watches its mouse presses in eventFilter().
        picture->installEventFilter(this);
        auto *text = new QLabel(QLatin1String(choices[i].caption), alignmentGroupBox);
        text->setObjectName(QLatin1String("Label" + number));
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setWordWrap(true);
        text->setFixedWidth(PictureSize + 2);
        // Each line of choices takes two grid rows, pictures above captions. Choice 5 goes to row
        // 2, column 1, and its caption to row 3.
        const int row = (i / Columns) * 2;
        grid->addWidget(shape, row, i % Columns, Qt::AlignHCenter);
        grid->addWidget(text, row + 1, i % Columns, Qt::AlignHCenter | Qt::AlignTop);
        shapes.append(shape);
        pictures.append(picture);
        captions.append(text);
        // Stored without a selection frame; drawFrames() paints that on copies.
        m_illustrations.append(illustration(choices[i].code));
    }
    okButton->setDefault(true);
    auto *layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(alignmentGroupBox);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    RegisterFormColor(
        QStringLiteral("TTextWrappingFrm"), [] { return static_cast<QWidget *>(TextWrappingFrm); },
        [] { TextWrappingFrm->ApplyFormColor(); });
    // Must come after the loop, because it colours the shapes created there.
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
    // Its own size from the start, so that it is centred by that size.
    adjustSize();
    // The labels have no image before this call. The shapes have a fixed size, so it does not
    // affect the size set above.
    drawFrames();
}

TTextWrappingFrm::~TTextWrappingFrm()
{
    // An instance that the global no longer points to must not remove the registration of the
    // current one.
    if (TextWrappingFrm == this) {
        TextWrappingFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TTextWrappingFrm"));
    }
}

void TTextWrappingFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    // A plain QFrame draws its line in the palette's WindowText colour, so that role is changed
    // for each shape after the base class has applied its own colours.
    const QColor pen = vcl::ToQColor(SchemeColors.ShapeColor);
    for (QFrame *shape : std::as_const(shapes)) {
        QPalette palette = shape->palette();
        palette.setColor(QPalette::WindowText, pen);
        shape->setPalette(palette);
    }
}

void TTextWrappingFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Text Wrapping")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    alignmentGroupBox->setTitle(GetLanguageCaption(QStringLiteral("Paragraph"), QStringLiteral("Alignment")));
    for (int i = 0; i < ChoiceCount; ++i)
        captions.at(i)->setText(
            GetLanguageCaption(QStringLiteral("Text Editor Miscellaneous"), QLatin1String(choices[i].caption)));
}

// Marks the picture for a code, for example index 5 for code 4; code 0 and unknown codes fall to
// index 0. Tags already set are not cleared, so it expects a form on which nothing is chosen yet.
void TTextWrappingFrm::SetPictureVAlign(int code)
{
    int index = 0;
    for (int i = 1; i < ChoiceCount; ++i)
        if (choices[i].code == code)
            index = i;
    pictures.at(index)->setProperty("Tag", 1);
    drawFrames();
}

int TTextWrappingFrm::GetPictureVAlign() const
{
    // Starts at 1 because the first picture has code 0, which is also the answer when nothing is
    // marked.
    for (int i = 1; i < ChoiceCount; ++i)
        if (tagOf(pictures.at(i)) == 1)
            return choices[i].code;
    return 0;
}

void TTextWrappingFrm::choosePicture(QLabel *picture)
{
    // A click on the picture already chosen needs no redraw.
    if (!picture || tagOf(picture) == 1)
        return;
    // Clearing the tags before setting the new one keeps a single picture marked.
    for (QLabel *other : std::as_const(pictures))
        other->setProperty("Tag", 0);
    picture->setProperty("Tag", 1);
    drawFrames();
}

void TTextWrappingFrm::drawFrames()
{
    const QColor highlight = vcl::ToQColor(vcl::clHighlight);
    for (int i = 0; i < ChoiceCount; ++i) {
        // QImage shares its data until written to, so painting on this copy leaves the stored
        // illustration without a frame. Otherwise an old highlight would stay in it.
        QImage framed = m_illustrations.at(i);
        QPainter painter(&framed);
        // Pictures that are not chosen get a white frame of the same width, which blends into the
        // white paper.
        painter.setPen(QPen(tagOf(pictures.at(i)) == 1 ? highlight : QColor(Qt::white), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(3, 3), QPoint(framed.width() - 3, framed.height() - 3)));
        // Painting has to be finished before the image is converted to a pixmap.
        painter.end();
        pictures.at(i)->setPixmap(QPixmap::fromImage(framed));
    }
}

bool TTextWrappingFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first, since the cast to QMouseEvent is valid only for mouse events.
    // Presses of other buttons go on to the base class.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        if (auto *picture = qobject_cast<QLabel *>(watched); picture && pictures.contains(picture)) {
            // Returning true ends the handling of the press here, so the label does not get it as
            // well.
            choosePicture(picture);
            return true;
        }
    return TDialogForm::eventFilter(watched, event);
}

void InstallTextWrappingDialog(TRichTextActionsDM &module)
{
    module.SetDialogOpener(QStringLiteral("rvActionVAlign1"), [&module](RichEditor *target, QAction *action) {
        // Without a selection the item at the caret is meant. With one, it must come down to a
        // single item; otherwise the position becomes invalid and the dialog does not open.
        richtext::ItemPosition position = target->caret();
        if (target->textCursor().hasSelection()) {
            const std::optional<richtext::ItemPosition> single = GetSingleSelectedItem(*target);
            position = single.value_or(richtext::ItemPosition{});
        }
        // Only pictures carry a vertical alignment of their own.
        if (!position.isValid() || !target->item(position).isPicture())
            return;
        if (!TextWrappingFrm)
            TextWrappingFrm = new TTextWrappingFrm(module.GetActionForm(action));
        // The alignment travels as a plain number and is cast back on OK, so the codes in choices
        // must equal the values of richtext::VAlign.
        TextWrappingFrm->SetPictureVAlign(int(target->item(position).vAlign));
        // The position found before the dialog opened is used again here. Any result other than
        // mrOk leaves the picture as it was.
        if (module.ShowEditorDialog(TextWrappingFrm, action) == mrOk)
            target->setItemVAlign(position, richtext::VAlign(TextWrappingFrm->GetPictureVAlign()));
        // The form is destroyed after each run, so the next one starts with its tags at 0, as
        // SetPictureVAlign() requires.
        delete TextWrappingFrm;
        TextWrappingFrm = nullptr;
    });
}
