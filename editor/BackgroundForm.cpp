/*
 * Runs the Background dialog on a working copy: the target editor's layout is copied into a sample
 * document in the preview, and the controls then change the preview's layout. Showing the dialog
 * reloads that copy, so the target editor has to be set before the show. Colour, position, picture
 * and padding edits go through changePreview, while the Tag of the position pictures records which
 * position is marked. OK merges the previewed fields into the editor's current layout, and Cancel
 * simply rejects, leaving the editor alone. A global pointer to the open dialog serves the colour
 * callbacks, and the last picture folder outlives a single dialog.
 */
#include "editor/BackgroundForm.h"

#include "editor/DocumentDefaults.h"
#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/Color.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/DrawGrid.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using richtext::BackgroundStyle;
using richtext::DocumentLayout;
using richtext::RichEditor;

// Set by the constructor and cleared by the destructor; the form colour callbacks find the dialog
// through it.
TBackgroundFrm *BackgroundFrm = nullptr;
QString LastPictureFolder;

// The index into this array is the position's identity throughout the form: PositionHints,
// positionPictures, positionShapes and m_positionBitmaps use the same order, so reorder them
// together. Index 0 has to stay Tiled, because openPicture marks 0 after falling back to that
// style. NoBitmap is left out on purpose of lookup: it is not found here, and so no picture is
// marked for it.
const std::array<BackgroundStyle, 8> TBackgroundFrm::PositionStyles = {
    BackgroundStyle::Tiled,      BackgroundStyle::Stretched,
    BackgroundStyle::Centered,   BackgroundStyle::TiledAndScrolled,
    BackgroundStyle::TopLeft,    BackgroundStyle::TopRight,
    BackgroundStyle::BottomLeft, BackgroundStyle::BottomRight,
};

namespace {

constexpr int HelpTopicBackground = 5;
// Side of a position picture in pixels; the surrounding shape is 2 larger, which leaves a one
// pixel outline visible around the picture.
constexpr int PositionSide = 50;
constexpr int SampleParagraphs = 50;

// The hints of the position pictures, in the window's order.
const char *const PositionHints[]
    = {"Tiles", "Stretched", "Center", "Fixed Tiles", "Top Left", "Top Right", "Bottom Left", "Bottom Right"};

// A small picture as the position pictures show it placed on the page.
void drawSample(QPainter &painter, const QRect &rect)
{
    painter.fillRect(rect, QColor(120, 170, 225));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 215, 90));
    // A quarter of the width, so 3 for a 12 pixel sample and 9 for the 38 pixel stretched one. The
    // minimum of 2 matters for the tiles cut off at the page edge, which can be only 2 pixels wide
    // and would otherwise get a sun of size 0.
    const int sun = qMax(2, rect.width() / 4);
    painter.drawEllipse(rect.right() - sun - 1, rect.top() + 1, sun, sun);
    painter.setBrush(QColor(70, 140, 80));
    const QPoint hill[] = {rect.bottomLeft(), QPoint(rect.left() + rect.width() / 2, rect.top() + rect.height() / 2),
                           rect.bottomRight()};
    painter.drawPolygon(hill, 3);
}

// What each position picture shows: a page with the sample placed as its
// background style places a picture.
QImage positionBitmap(BackgroundStyle style)
{
    QImage image(PositionSide, PositionSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The page covers pixels 6 to 43 in both directions. The white margin left around it is where
    // DrawPositionFrame paints the selection frame, so the frame never covers the sample.
    const QRect page(6, 6, PositionSide - 12, PositionSide - 12);
    painter.fillRect(page, QColor(245, 245, 245));
    constexpr int side = 12;
    switch (style) {
    case BackgroundStyle::Tiled:
    case BackgroundStyle::TiledAndScrolled:
        // Tiles start at 6, 18, 30 and 42. The last one would run past the page, so intersecting
        // it with the page trims it to the 2 pixels 42 and 43.
        for (int y = page.top(); y < page.bottom(); y += side)
            for (int x = page.left(); x < page.right(); x += side)
                drawSample(painter, QRect(x, y, side, side).intersected(page));
        if (style == BackgroundStyle::TiledAndScrolled) {
            // Text lines that scroll over tiles that stay.
            painter.setPen(QPen(QColor(40, 40, 40), 1));
            // Gives five lines, at y 11, 18, 25, 32 and 39. The pen has to be set again before
            // this, since drawSample leaves the painter with no pen.
            for (int y = page.top() + 5; y < page.bottom(); y += 7)
                painter.drawLine(page.left() + 3, y, page.right() - 3, y);
        }
        break;
    case BackgroundStyle::Stretched:
        drawSample(painter, page);
        break;
    case BackgroundStyle::Centered:
        // The centre of 6 to 43 rounds down to 24, so the sample covers 18 to 29.
        drawSample(painter, QRect(page.center() - QPoint(side / 2, side / 2), QSize(side, side)));
        break;
    case BackgroundStyle::TopLeft:
        drawSample(painter, QRect(page.topLeft(), QSize(side, side)));
        break;
    case BackgroundStyle::TopRight:
        // QRect's right and bottom are the last pixels inside the rectangle, hence the + 1: 43 -
        // 12 + 1 = 32, and a 12 pixel sample from 32 ends exactly on 43. The two bottom corners
        // use the same arithmetic.
        drawSample(painter, QRect(QPoint(page.right() - side + 1, page.top()), QSize(side, side)));
        break;
    case BackgroundStyle::BottomLeft:
        drawSample(painter, QRect(QPoint(page.left(), page.bottom() - side + 1), QSize(side, side)));
        break;
    case BackgroundStyle::BottomRight:
        drawSample(painter, QRect(page.bottomRight() - QPoint(side - 1, side - 1), QSize(side, side)));
        break;
    // Leaves the page blank; the constructor does not ask for this style, since it passes only
    // entries of PositionStyles.
    case BackgroundStyle::NoBitmap:
        break;
    }
    return image;
}

// The box clamps to 0..100, so a margin outside that range is shown as the nearest limit. See
// LoadBackgroundControls for what this means to the preview.
QSpinBox *paddingBox(QWidget *parent, const char *name)
{
    auto *box = Named(new QSpinBox(parent), name);
    box->setRange(0, 100);
    return box;
}

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

} // namespace

// Members are initialised in the order the header declares them, not in the order written here.
// Each group box must therefore stay declared before the labels, boxes and buttons that take it as
// their parent. The position arrays are not in this list and hold no usable pointers until the
// loop in the body has filled them.
TBackgroundFrm::TBackgroundFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicBackground, false)
    , backgroundGroupBox(Named(new QGroupBox(QStringLiteral("Background"), this), "cxGroupBox1"))
    , colorLabel(Named(new QLabel(QStringLiteral("Background Color:"), backgroundGroupBox), "Label2"))
    , colorComboBox(Named(new widgets::ColorComboBox(backgroundGroupBox), "cxColorComboBox1"))
    , positionLabel(Named(new QLabel(QStringLiteral("Picture Position:"), backgroundGroupBox), "Label1"))
    , openButton(Named(new QPushButton(QStringLiteral("Open"), backgroundGroupBox), "cxButton1"))
    , saveButton(Named(new QPushButton(QStringLiteral("Save"), backgroundGroupBox), "cxButton2"))
    , clearButton(Named(new QPushButton(QStringLiteral("Clear"), backgroundGroupBox), "cxButton3"))
    , paddingGroupBox(Named(new QGroupBox(QStringLiteral("Padding"), this), "cxGroupBox2"))
    , topLabel(Named(new QLabel(QStringLiteral("Top:"), paddingGroupBox), "Label12"))
    , topSpinEdit(paddingBox(paddingGroupBox, "cxSpinEdit8"))
    , bottomLabel(Named(new QLabel(QStringLiteral("Bottom:"), paddingGroupBox), "Label13"))
    , bottomSpinEdit(paddingBox(paddingGroupBox, "cxSpinEdit9"))
    , leftLabel(Named(new QLabel(QStringLiteral("Left:"), paddingGroupBox), "Label14"))
    , leftSpinEdit(paddingBox(paddingGroupBox, "cxSpinEdit10"))
    , rightLabel(Named(new QLabel(QStringLiteral("Right:"), paddingGroupBox), "Label15"))
    , rightSpinEdit(paddingBox(paddingGroupBox, "cxSpinEdit11"))
    , preview(Named(new richtext::DocumentViewer, "cxRichView1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton4"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton5"))
    , colorMenus(new TDialogColorMenus(this))
{
    BackgroundFrm = this;
    setObjectName(QStringLiteral("BackgroundFrm"));
    setWindowTitle(QStringLiteral("Background"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    colorLabel->setBuddy(colorComboBox);
    colorMenus->AttachBox(colorComboBox, TDialogColorMenus::HighlightColorMenu);
    // The chosen colour goes to the preview alone; the editor gets it on OK.
    connect(colorMenus, &TDialogColorMenus::colorChosen, this, [this](widgets::ColorComboBox *, vcl::TColor color) {
        changePreview([color](DocumentLayout &layout) { layout.color = vcl::ToQColor(color); });
    });

    auto *positions = new QGridLayout;
    positions->setSpacing(4);
    // Object names count from Shape2 and Image1, so index 0 is Shape2 with Image1 inside it. The
    // grid has four columns: index 5 lands in row 1, column 1.
    for (size_t i = 0; i < positionPictures.size(); ++i) {
        const QByteArray shapeName = "Shape" + QByteArray::number(int(i) + 2);
        const QByteArray pictureName = "Image" + QByteArray::number(int(i) + 1);
        auto *shape = Named(new widgets::PaintBox(backgroundGroupBox), shapeName.constData());
        shape->setFixedSize(PositionSide + 2, PositionSide + 2);
        // The colour is read at paint time, so ApplyFormColor only has to change m_shapeColor and
        // request a repaint. The rectangle is shrunk by one because a one pixel pen draws the
        // right and bottom edges just outside the given size.
        shape->OnPaint = [this](widgets::PaintBox *sender, QPainter &painter) {
            painter.setPen(m_shapeColor);
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(sender->rect().adjusted(0, 0, -1, -1));
        };
        auto *picture = Named(new widgets::PaintBox(shape), pictureName.constData());
        picture->setGeometry(1, 1, PositionSide, PositionSide);
        picture->setCursor(Qt::PointingHandCursor);
        picture->Hint = QLatin1String(PositionHints[i]);
        picture->setToolTip(picture->Hint);
        // Draws the stored bitmap, which already contains the selection frame. A change of Tag is
        // therefore not visible until DrawPositionFrame has painted it into that bitmap.
        picture->OnPaint = [this, i](widgets::PaintBox *sender, QPainter &painter) {
            painter.drawImage(sender->rect(), m_positionBitmaps[i]);
        };
        picture->OnClick = [this, i](widgets::PaintBox *) { choosePosition(int(i)); };
        m_positionBitmaps[i] = positionBitmap(PositionStyles[i]);
        positionShapes[i] = shape;
        positionPictures[i] = picture;
        positions->addWidget(shape, int(i) / 4, int(i) % 4);
    }

    auto *background = new QGridLayout(backgroundGroupBox);
    background->addWidget(colorLabel, 0, 0);
    background->addWidget(colorComboBox, 0, 1);
    background->addWidget(positionLabel, 1, 0, 1, 2);
    background->addLayout(positions, 2, 0, 1, 2);
    auto *pictureButtons = new QHBoxLayout;
    for (QPushButton *button : {openButton, saveButton, clearButton})
        pictureButtons->addWidget(button);
    background->addLayout(pictureButtons, 3, 0, 1, 2);
    colorComboBox->setMinimumWidth(120);

    auto *padding = new QGridLayout(paddingGroupBox);
    padding->addWidget(topLabel, 0, 0);
    padding->addWidget(topSpinEdit, 0, 1);
    padding->addWidget(leftLabel, 0, 2);
    padding->addWidget(leftSpinEdit, 0, 3);
    padding->addWidget(bottomLabel, 1, 0);
    padding->addWidget(bottomSpinEdit, 1, 1);
    padding->addWidget(rightLabel, 1, 2);
    padding->addWidget(rightSpinEdit, 1, 3);
    for (QSpinBox *box : {topSpinEdit, bottomSpinEdit, leftSpinEdit, rightSpinEdit})
        connect(box, &QSpinBox::valueChanged, this, [this] { paddingChanged(); });

    // The preview shows, it is not edited: no frame of its own, no caret.
    auto *previewFrame = Named(new QFrame(this), "Panel1");
    previewFrame->setFrameShape(QFrame::StyledPanel);
    previewFrame->setFrameShadow(QFrame::Sunken);
    auto *previewLayout = new QVBoxLayout(previewFrame);
    previewLayout->setContentsMargins(1, 1, 1, 1);
    previewLayout->addWidget(preview);
    // The preview was created without a parent, because its frame did not exist yet; from here the
    // frame owns it.
    preview->setParent(previewFrame);
    preview->setFrameShape(QFrame::NoFrame);
    preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    preview->setTextInteractionFlags(Qt::NoTextInteraction);
    preview->setFocusPolicy(Qt::NoFocus);
    preview->setFixedSize(260, 300);

    auto *controls = new QVBoxLayout;
    controls->addWidget(backgroundGroupBox);
    controls->addWidget(paddingGroupBox);
    controls->addStretch(1);
    auto *body = new QHBoxLayout;
    body->addLayout(controls);
    body->addWidget(previewFrame);
    auto *window = new QVBoxLayout(this);
    // Ties the window to its layout's size hint, so it follows when translated captions need more
    // or less room.
    window->setSizeConstraint(QLayout::SetFixedSize);
    window->addLayout(body);
    window->addLayout(DialogButtonRow({okButton, cancelButton}));

    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    connect(okButton, &QPushButton::clicked, this, &TBackgroundFrm::applyToEditor);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(openButton, &QPushButton::clicked, this, &TBackgroundFrm::openPicture);
    connect(saveButton, &QPushButton::clicked, this, &TBackgroundFrm::savePicture);
    connect(clearButton, &QPushButton::clicked, this, &TBackgroundFrm::clearPicture);

    // A folder used earlier in this run wins over the Background folder beside the program.
    PictureFolder = LastPictureFolder.isEmpty() ? vcl::ProgramDir() + QStringLiteral("/Background") : LastPictureFolder;
    // Both callbacks go through the global pointer rather than capturing this, so they reach
    // whichever dialog is current. The second one dereferences it and relies on being called only
    // while a dialog exists; the destructor removes the registration.
    RegisterFormColor(
        QStringLiteral("TBackgroundFrm"), [] { return static_cast<QWidget *>(BackgroundFrm); },
        [] { BackgroundFrm->ApplyFormColor(); });
    // This and the next two calls walk the position arrays, so they have to come after the loop
    // that fills them.
    ApplyFormColor();
    ApplyLanguage();
    DrawPositionFrames();
    adjustSize();
}

// The check keeps a dialog that is no longer the current one from clearing the pointer and the
// colour registration of its successor.
TBackgroundFrm::~TBackgroundFrm()
{
    if (BackgroundFrm == this) {
        BackgroundFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TBackgroundFrm"));
    }
}

void TBackgroundFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    m_shapeColor = vcl::ToQColor(SchemeColors.ShapeColor);
    for (widgets::PaintBox *shape : positionShapes)
        shape->update();
}

void TBackgroundFrm::ApplyLanguage()
{
    // Without a language file the English texts set in the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Text Editor Toolbars", "Background"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
    openButton->setText(caption("Buttons", "Open"));
    saveButton->setText(caption("Text Editor Toolbars", "Save"));
    clearButton->setText(caption("Buttons", "Clear"));
    backgroundGroupBox->setTitle(caption("Text Editor Toolbars", "Background"));
    colorLabel->setText(AddColon(caption("Options", "Background Color")));
    positionLabel->setText(AddColon(caption("Text Editor Miscellaneous", "Picture Position")));
    for (size_t i = 0; i < positionPictures.size(); ++i) {
        // The English hints double as lookup keys in the Options section, so rewording an entry of
        // PositionHints also changes the key that is looked up.
        positionPictures[i]->Hint = caption("Options", PositionHints[i]);
        positionPictures[i]->setToolTip(positionPictures[i]->Hint);
    }
    paddingGroupBox->setTitle(caption("Options", "Padding"));
    topLabel->setText(AddColon(caption("Options", "Top")));
    bottomLabel->setText(AddColon(caption("Options", "Bottom")));
    leftLabel->setText(AddColon(caption("Options", "Left")));
    rightLabel->setText(AddColon(caption("Options", "Right")));
    colorMenus->ApplyLanguage();
}

void TBackgroundFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    LoadBackgroundControls();
}

// Builds a sample document with the editor's styles and layout and gives it to the preview, then
// sets the controls to match. Without a target editor it returns at once and the preview and
// controls stay as they were.
void TBackgroundFrm::LoadBackgroundControls()
{
    RichEditor *editor = TargetEditor;
    if (!editor)
        return;
    richtext::RichDocument sample(editor->styles());
    // A reference into the sample, so the assignments below change the sample's layout and not the
    // editor's. They have to be done before setRichDocument hands the sample to the preview.
    DocumentLayout &layout = sample.layout();
    layout = editor->documentLayout();
    // A page without a colour of its own shows its style sheet's, white.
    if (!layout.color.isValid())
        layout.color = QColor(Qt::white);
    // The caret's style is used so the sample resembles the text being written; style 0 stands in
    // when the index is not valid in the sample's styles.
    int textStyle = editor->currentTextStyle();
    if (!sample.styles().textStyles.isValid(textStyle))
        textStyle = 0;
    for (int i = 0; i < SampleParagraphs; ++i)
        sample.addText(QStringLiteral("Sample Text"), textStyle, 0);
    preview->setRichDocument(sample);
    preview->verticalScrollBar()->setValue(0);

    // Turns the style back into a picture index: Centered gives 2. A style that is not in the
    // list, such as NoBitmap, gives -1, which unmarks every picture.
    const auto chosen = std::find(PositionStyles.begin(), PositionStyles.end(), layout.backgroundStyle);
    markPosition(chosen == PositionStyles.end() ? -1 : int(chosen - PositionStyles.begin()));
    DrawPositionFrames();
    const bool hasPicture = !editor->documentLayout().backgroundPicture.isNull();
    saveButton->setEnabled(hasPicture);
    clearButton->setEnabled(hasPicture);
    colorComboBox->setColorValue(vcl::FromQColor(layout.color));

    // Setting a box fires valueChanged, and paddingChanged would then write all four boxes to the
    // preview while some still hold old values. The flag also keeps a value the boxes cannot show:
    // a top margin of 150 appears as 100 but stays 150 in the preview until a padding box is
    // edited.
    LoadingControls = true;
    topSpinEdit->setValue(layout.topMargin);
    bottomSpinEdit->setValue(layout.bottomMargin);
    leftSpinEdit->setValue(layout.leftMargin);
    rightSpinEdit->setValue(layout.rightMargin);
    LoadingControls = false;
}

// Paints the frame into the stored bitmap for good, instead of over it on each repaint. Unmarking
// works by painting the same rectangle in white, which matches the bitmap's margin, so the
// rectangle and pen width must be the same for both colours. A picture that is not one of the
// eight is ignored.
void TBackgroundFrm::DrawPositionFrame(widgets::PaintBox *picture)
{
    const auto at = std::find(positionPictures.begin(), positionPictures.end(), picture);
    if (at == positionPictures.end())
        return;
    QImage &bitmap = m_positionBitmaps[size_t(at - positionPictures.begin())];
    QPainter painter(&bitmap);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(picture->Tag == 1 ? vcl::ToQColor(vcl::clHighlight) : QColor(Qt::white), 2));
    painter.drawRect(QRect(QPoint(3, 3), QPoint(bitmap.width() - 2, bitmap.height() - 2)));
    painter.end();
    picture->update();
}

void TBackgroundFrm::DrawPositionFrames()
{
    for (widgets::PaintBox *picture : positionPictures)
        DrawPositionFrame(picture);
}

// Marks at most one picture; an index outside the array, such as -1, clears them all. It changes
// the Tags only, so call DrawPositionFrames afterwards to make the change visible.
void TBackgroundFrm::markPosition(int index)
{
    for (size_t i = 0; i < positionPictures.size(); ++i)
        positionPictures[i]->Tag = int(i) == index ? 1 : 0;
}

// A click on the picture already marked does nothing. A position may be chosen while there is no
// background picture: the style is kept in the preview, and openPicture later leaves it in place
// instead of falling back to Tiled.
void TBackgroundFrm::choosePosition(int index)
{
    if (index < 0 || index >= int(positionPictures.size()) || positionPictures[size_t(index)]->Tag == 1)
        return;
    markPosition(index);
    DrawPositionFrames();
    changePreview([index](DocumentLayout &layout) { layout.backgroundStyle = PositionStyles[size_t(index)]; });
}

// Starts from the preview's current layout, so a callback needs to set only its own fields and
// earlier edits survive. The result is written back in one call.
void TBackgroundFrm::changePreview(const std::function<void(DocumentLayout &layout)> &change)
{
    DocumentLayout layout = preview->documentLayout();
    change(layout);
    preview->setDocumentLayout(layout);
}

void TBackgroundFrm::enablePictureButtons()
{
    const bool hasPicture = !preview->documentLayout().backgroundPicture.isNull();
    saveButton->setEnabled(hasPicture);
    clearButton->setEnabled(hasPicture);
}

void TBackgroundFrm::openPicture()
{
    QFileDialog opd(this);
    opd.setObjectName(QStringLiteral("opd"));
    opd.setAcceptMode(QFileDialog::AcceptOpen);
    opd.setFileMode(QFileDialog::ExistingFile);
    opd.setNameFilters({
        QStringLiteral("All (*.bmp *.png *.gif *.dib *.jpeg *.jpg *.emf *.wmf)"),
        QStringLiteral("Windows bitmaps (*.bmp)"),
        QStringLiteral("Portable network graphic images (*.png)"),
        QStringLiteral("CompuServe images (*.gif)"),
        QStringLiteral("Device independant Windows bitmaps (*.dib)"),
        QStringLiteral("JPEG images (*.jpeg)"),
        QStringLiteral("JPG images (*.jpg)"),
        QStringLiteral("Windows enhanced meta files (*.emf)"),
        QStringLiteral("Windows metafiles (*.wmf)"),
    });
    opd.setDirectory(PictureFolder);
    if (opd.exec() == QDialog::Accepted && !opd.selectedFiles().isEmpty()) {
        const QString file = opd.selectedFiles().constFirst();
        // A file that gives a null picture leaves the preview, the marks and the remembered folder
        // unchanged.
        const richtext::Picture bitmap = LoadBackgroundBitmap(file);
        if (!bitmap.isNull()) {
            changePreview([&bitmap](DocumentLayout &layout) {
                layout.backgroundPicture = bitmap;
                if (layout.backgroundStyle == BackgroundStyle::NoBitmap)
                    layout.backgroundStyle = BackgroundStyle::Tiled;
            });
            // Nothing is marked when the style had no place in PositionStyles, as after Clear. The
            // change above has then turned NoBitmap into Tiled, and index 0 is the picture for
            // that style.
            if (std::none_of(positionPictures.begin(), positionPictures.end(),
                             [](const widgets::PaintBox *picture) { return picture->Tag == 1; })) {
                markPosition(0);
                DrawPositionFrames();
            }
            PictureFolder = QFileInfo(file).absolutePath() + QLatin1Char('/');
            // Remembered for the next dialog of this run, and only after a picture has really
            // loaded.
            LastPictureFolder = PictureFolder;
        }
    }
    // Runs after a cancelled or failed pick too; the state comes from the preview, so a picture
    // that was there before keeps its buttons enabled.
    enablePictureButtons();
}

// Saves the picture shown in the preview, which may be one just opened and not yet applied to the
// editor. The bmp suffix is added when the typed name has none.
void TBackgroundFrm::savePicture()
{
    const richtext::Picture picture = preview->documentLayout().backgroundPicture;
    if (picture.isNull())
        return;
    QFileDialog spd(this);
    spd.setObjectName(QStringLiteral("spd"));
    spd.setAcceptMode(QFileDialog::AcceptSave);
    spd.setDefaultSuffix(QStringLiteral("bmp"));
    spd.setNameFilter(QStringLiteral("Bitmaps (*.bmp)"));
    spd.setDirectory(PictureFolder);
    if (spd.exec() == QDialog::Accepted && !spd.selectedFiles().isEmpty())
        WritePictureAsBitmap(picture, spd.selectedFiles().constFirst());
}

// Drops the picture and its style together; colour and padding stay. Unmarking the pictures is
// what lets openPicture mark Tiled for the next picture.
void TBackgroundFrm::clearPicture()
{
    changePreview([](DocumentLayout &layout) {
        layout.backgroundPicture = richtext::Picture();
        layout.backgroundStyle = BackgroundStyle::NoBitmap;
    });
    saveButton->setEnabled(false);
    clearButton->setEnabled(false);
    markPosition(-1);
    DrawPositionFrames();
}

// Whichever box changed, all four values are written, so the boxes must already hold the current
// margins when this runs. LoadingControls holds it back until they do.
void TBackgroundFrm::paddingChanged()
{
    if (LoadingControls)
        return;
    changePreview([this](DocumentLayout &layout) {
        layout.topMargin = topSpinEdit->value();
        layout.bottomMargin = bottomSpinEdit->value();
        layout.leftMargin = leftSpinEdit->value();
        layout.rightMargin = rightSpinEdit->value();
    });
}

void TBackgroundFrm::applyToEditor()
{
    // TargetEditor is a QPointer and becomes null if the editor is destroyed; the dialog then
    // closes with mrOk without applying anything.
    if (RichEditor *editor = TargetEditor) {
        const DocumentLayout shown = preview->documentLayout();
        // Starts from the editor's own layout and replaces just the seven fields this dialog
        // edits, so any other layout settings keep the editor's values. A new field edited in the
        // preview must be copied here as well, or OK will drop it.
        DocumentLayout layout = editor->documentLayout();
        layout.color = shown.color;
        layout.backgroundStyle = shown.backgroundStyle;
        layout.backgroundPicture = shown.backgroundPicture;
        layout.topMargin = shown.topMargin;
        layout.bottomMargin = shown.bottomMargin;
        layout.leftMargin = shown.leftMargin;
        layout.rightMargin = shown.rightMargin;
        // The background and the padding are kept with the document, so
        // OK always leaves it changed, as one step that undo takes back.
        editor->changeDocumentLayout(layout);
    }
    done(mrOk);
}

void InstallBackgroundDialog(TRichTextActionsDM &module)
{
    // The opener keeps a reference to the module, so the module must outlive its registration. The
    // dialog itself is built by the inner callback, with the action's form as its parent.
    module.SetDialogOpener(QStringLiteral("rvActionBackground1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, BackgroundFrm, target, action,
                        [&module, action] { return new TBackgroundFrm(module.GetActionForm(action)); });
    });
}
