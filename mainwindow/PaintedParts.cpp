/*
 * Creates the window's self-drawn parts, puts them into the entry area and redraws them when
 * asked. CreatePaintedParts must run before PlacePaintedParts, which fills the pages, fits the
 * page buttons and selects the first one. A page button is a pair: a picture box with the
 * background and, above it, a paint box with icon, caption and mouse handling. The picture box's
 * Tag holds the state that painting, hovering and clicking share: 0 at rest, 1 selected, 2 hot.
 * Pictures drawn ahead have to be renewed by PaintWindowParts, while the other parts only need an
 * update.
 */
#include "mainwindow/MainForm.h"
#include "mainwindow/VoicePage.h"

#include "database/Databases.h"
#include "mainwindow/AttachmentsPage.h"
#include "mainwindow/EntryEditorPage.h"
#include "mainwindow/MainWindowPainting.h"
#include "mainwindow/NavigationPanel.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/PictureBox.h"
#include "platform/widgets/Skins.h"
#include "settings/OptionsForm.h"

#include <QListWidget>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Without a parent the box belongs to nobody until a layout or a parent widget takes it over.
widgets::PaintBox *paintBox(const char *name, QWidget *parent = nullptr)
{
    auto *box = new widgets::PaintBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

widgets::PictureBox *pictureBox(const char *name, QWidget *parent = nullptr)
{
    auto *box = new widgets::PictureBox(parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QWidget *page(const char *name)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QLatin1String(name));
    return sheet;
}

// The buttons in the strip are 2 less, 24 high, which leaves one pixel free above and below them.
constexpr int PageStripHeight = 26;

} // namespace

void TMainFrm::CreatePaintedParts()
{
    dateHeaderPaintBox = paintBox("PaintBox3");
    dateHeaderPaintBox->setFixedHeight(30);
    // The callback reads EntryDate when it paints, so after a change of date an update of the box
    // is enough.
    dateHeaderPaintBox->OnPaint = [this](widgets::PaintBox *box, QPainter &painter) {
        PaintCalendarHeader(painter, box->rect(), EntryDate.date());
    };
    gradientBarPaintBox = paintBox("PaintBox4");
    gradientBarPaintBox->setFixedHeight(1);
    gradientBarPaintBox->OnPaint
        = [](widgets::PaintBox *box, QPainter &painter) { PaintGradientBar(painter, box->rect()); };
    CategoriesImage = pictureBox("CategoriesImage");
    CategoriesImage->Hint = QStringLiteral("Click here to add a category");
    CategoriesImage->setFixedHeight(22);
    CategoriesImage->setMinimumWidth(120);
    // The category picture is drawn ahead for one exact size, so each resize needs a new one.
    CategoriesImage->OnResize = [this](widgets::PictureBox *) { PaintEntryCategories(); };

    entryPageControl = new QStackedWidget;
    entryPageControl->setObjectName(QStringLiteral("cxPageControl1"));
    generalTabSheet = page("cxTabSheet1");
    attachmentsTabSheet = page("cxTabSheet2");
    voiceTabSheet = page("cxTabSheet3");
    attachmentDetailsPaintBox = paintBox("PaintBox5");
    attachmentDetailsPaintBox->Hint = QStringLiteral("Attachment Details");
    attachmentDetailsPaintBox->setFixedHeight(20);
    // Tag holds whether the details are unfolded; any value but 0 draws the header as open.
    attachmentDetailsPaintBox->OnPaint = [](widgets::PaintBox *box, QPainter &painter) {
        PaintCollapsibleHeader(painter, box->rect(), box->underMouse(), false, box->Hint, false, box->Tag != 0);
    };
    // The painter asks underMouse() itself, so entering and leaving only have to request a
    // repaint.
    attachmentDetailsPaintBox->OnMouseEnter = [](widgets::PaintBox *box) { box->update(); };
    attachmentDetailsPaintBox->OnMouseLeave = [](widgets::PaintBox *box) { box->update(); };
    SoundPB = paintBox("SoundPB");
    SoundPB->setFixedHeight(20);
    // The status is gathered anew for each paint, so nothing has to be kept in step between
    // paints.
    SoundPB->OnPaint = [this](widgets::PaintBox *box, QPainter &painter) {
        PaintMediaStatus(painter, box->rect(), CurrentMediaStatus());
    };
    (void)new QVBoxLayout(voiceTabSheet);

    CreatePageStrip();
}

// The strip below the pages: the page buttons over their images at the
// left, the record buttons at the right.
void TMainFrm::CreatePageStrip()
{
    pageStripDrawPanel = new TMyDrawPanel;
    pageStripDrawPanel->setObjectName(QStringLiteral("MyDrawPanel9"));
    pageStripDrawPanel->SetBorders(false);
    pageStripDrawPanel->setFixedHeight(PageStripHeight);
    pageStripDrawPanel->OnDraw
        = [](TMyDrawPanel *panel, QPainter &painter) { PaintDockHeaderBackground(painter, panel->rect()); };
    QStyle *style = QApplication::style();
    // The order must match the page buttons below, because FitPageButtonWidth picks the icon by
    // the button's index.
    for (const QStyle::StandardPixmap icon : {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_MediaVolume})
        ImageListTabs.append(style->standardIcon(icon).pixmap(PageButtonIconSize, PageButtonIconSize));
    // The last two fields are references to the window's own pointers, so the loop can create the
    // widgets and store them in the members.
    const struct
    {
        const char *image;
        const char *button;
        const char *caption;
        widgets::PictureBox *&imageMember;
        widgets::PaintBox *&buttonMember;
    } pageButtons[] = {
        {"ImTextButton", "PBTextButton", "General", ImTextButton, PBTextButton},
        {"ImAttachmentsButton", "PBAttachmentsButton", "Attachments", ImAttachmentsButton, PBAttachmentsButton},
        {"ImVoiceButton", "PBVoiceButton", "Voice Diary", ImVoiceButton, PBVoiceButton},
    };
    // The width of 80 is provisional and puts the buttons at 4, 84 and 164. FitPageButtonWidth
    // later gives them their real widths and closes the gaps.
    int left = 4;
    for (const auto &b : pageButtons) {
        b.imageMember = pictureBox(b.image, pageStripDrawPanel);
        b.buttonMember = paintBox(b.button, pageStripDrawPanel);
        b.buttonMember->Hint = QLatin1String(b.caption);
        const QRect place(left, 1, 80, PageStripHeight - 2);
        b.imageMember->setGeometry(place);
        b.buttonMember->setGeometry(place);
        // The paint box has to lie above its image, both to draw over it and to receive the mouse.
        b.buttonMember->raise();
        b.buttonMember->OnPaint
            = [this](widgets::PaintBox *box, QPainter &painter) { FitPageButtonWidth(box, painter); };
        b.buttonMember->OnMouseEnter = [this](widgets::PaintBox *box) { PBTextButtonMouseEnter(box); };
        b.buttonMember->OnMouseLeave = [this](widgets::PaintBox *box) { PBTextButtonMouseLeave(box); };
        b.buttonMember->OnClick = [this](widgets::PaintBox *box) { PBTextButtonClick(box); };
        left += place.width();
    }
    // The layout manages only the record buttons, which the stretch pushes to the right. The page
    // buttons keep the geometry set by hand.
    auto *strip = new QHBoxLayout(pageStripDrawPanel);
    strip->setContentsMargins(0, 1, 4, 1);
    strip->setSpacing(0);
    strip->addStretch();
    const struct
    {
        const char *name;
        QToolButton *&member;
    } recordButtons[] = {
        {"cxButtonFirst", cxButtonFirst},
        {"cxButtonPrev", cxButtonPrev},
        {"cxButtonNext", cxButtonNext},
        {"cxButtonLast", cxButtonLast},
    };
    for (const auto &b : recordButtons) {
        QAction *command = Command(QLatin1String(b.name));
        auto *button = new QToolButton(pageStripDrawPanel);
        button->setObjectName(QLatin1String(b.name));
        button->setAutoRaise(true);
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(24, PageStripHeight - 2);
        // If no command has this name, the button is still created and stored, but a click does
        // nothing.
        if (command) {
            button->setToolTip(command->text());
            button->setEnabled(command->isEnabled());
            connect(button, &QToolButton::clicked, command, &QAction::trigger);
            // The button follows the command's enabled state. Using the button as the context ends
            // the connection when the button is destroyed.
            connect(command, &QAction::changed, button,
                    [button, command] { button->setEnabled(command->isEnabled()); });
        }
        strip->addWidget(button);
        b.member = button;
    }
}

void TMainFrm::PlacePaintedParts(QLayout *entryLayout)
{
    auto *general = new QVBoxLayout(generalTabSheet);
    general->setContentsMargins(0, 0, 0, 0);
    general->setSpacing(0);
    general->addWidget(EntryEditorPage, 1);
    general->addWidget(gradientBarPaintBox);
    // The pages must be added in the order of the page buttons, because PBTextButtonClick uses the
    // button's index as the page index.
    entryPageControl->addWidget(generalTabSheet);
    AttachmentsPage = new TAttachmentsPage(*this);
    entryPageControl->addWidget(attachmentsTabSheet);
    entryPageControl->addWidget(voiceTabSheet);
    // Only a box layout takes a stretch factor, which gives the pages the spare room above the
    // strip.
    if (auto *box = qobject_cast<QBoxLayout *>(entryLayout))
        box->addWidget(entryPageControl, 1);
    else
        entryLayout->addWidget(entryPageControl);
    entryLayout->addWidget(pageStripDrawPanel);
    // The buttons take their widths before they are first shown.
    QImage scratch(1, 1, QImage::Format_RGB32);
    // Fitting also paints, so it needs a painter. This one draws on a one-pixel image that is
    // thrown away.
    QPainter painter(&scratch);
    for (widgets::PaintBox *button : {PBTextButton, PBAttachmentsButton, PBVoiceButton})
        FitPageButtonWidth(button, painter);
    // Goes through the normal click path, so the button's state, its picture and the visible page
    // start out in agreement.
    PBTextButtonClick(PBTextButton);
}

void TMainFrm::PaintWindowParts()
{
    // The pin's place depends on the current style, so it is worked out again before the repaint.
    NavigationPanel->PlaceNavPanePinButton();
    for (widgets::PictureBox *image : {ImTextButton, ImAttachmentsButton, ImVoiceButton})
        PaintPageButtonImage(image);
    PaintRecordNavigatorGlyphs();
    PaintEntryCategories();
    for (QWidget *part :
         {static_cast<QWidget *>(NavigationPanel->captionPaintBox), NavigationPanel->todayPaintBox,
          static_cast<QWidget *>(NavigationPanel->MyDrawPanelButton), static_cast<QWidget *>(dateHeaderPaintBox),
          static_cast<QWidget *>(gradientBarPaintBox), static_cast<QWidget *>(attachmentDetailsPaintBox),
          static_cast<QWidget *>(SoundPB), static_cast<QWidget *>(pageStripDrawPanel)})
        part->update();
}

void TMainFrm::PaintEntryCategories()
{
    const QSize size = CategoriesImage->size();
    QList<CategoryBox> boxes;
    // Without a database there are no boxes and the painter gets an empty list. Without the
    // options form the common order is used.
    if (DatabasesDM)
        boxes = EntryCategoryBoxes(QRect(QPoint(0, 0), size), EntryCategories, DatabasesDM->categories.ids,
                                   DatabasesDM->categories.records, !OptionsFrm || OptionsFrm->CommonCategoriesOrder);
    // The leading `::` is needed: the member function of the same name would otherwise hide the
    // free one that draws the picture.
    CategoriesImage->SetPicture(::PaintEntryCategories(size, boxes, CategoriesImage->Hint, CategoriesImage->font()));
}

void TMainFrm::PaintRecordNavigatorGlyphs()
{
    // The numbers are the image indexes RecordNavigatorGlyph draws from. They are not consecutive,
    // so they cannot be replaced by the button's position.
    const std::pair<QToolButton *, int> glyphs[]
        = {{cxButtonFirst, 0}, {cxButtonPrev, 2}, {cxButtonNext, 3}, {cxButtonLast, 5}};
    for (const auto &[button, imageIndex] : glyphs)
        button->setIcon(QPixmap::fromImage(RecordNavigatorGlyph(button->iconSize(), imageIndex)));
}

void TMainFrm::PaintPageButtonImage(widgets::PictureBox *image)
{
    // Size and Tag decide the picture, so this has to run after each change of either.
    image->SetPicture(::PaintPageButtonImage(image->size(), image->Tag));
}

// Gives a page button the width its caption needs, moves the buttons to its right by the same
// amount, then paints it. If the first one is 80 wide and needs 62, d is 18 and the others move
// from 84 and 164 to 66 and 146. If the second then needs 90, d is -10 and the third moves back to
// 156.
void TMainFrm::FitPageButtonWidth(widgets::PaintBox *pageButton, QPainter &painter)
{
    const QList<widgets::PaintBox *> buttons = {PBTextButton, PBAttachmentsButton, PBVoiceButton};
    const QList<widgets::PictureBox *> images = {ImTextButton, ImAttachmentsButton, ImVoiceButton};
    const qsizetype index = buttons.indexOf(pageButton);
    if (index < 0)
        return;
    widgets::PictureBox *image = images.at(index);
    const QRect r = pageButton->rect();
    const int d = r.width() - PageButtonWidth(CategoriesImage->fontMetrics(), pageButton->Hint);
    // The wanted width depends only on the font and the caption, so after the resize d is 0 at the
    // next paint and the resizing ends.
    if (d != 0) {
        pageButton->resize(pageButton->width() - d, pageButton->height());
        image->resize(pageButton->width(), image->height());
        PaintPageButtonImage(image);
        for (qsizetype i = index + 1; i < buttons.size(); ++i) {
            buttons.at(i)->move(buttons.at(i)->x() - d, buttons.at(i)->y());
            images.at(i)->move(images.at(i)->x() - d, images.at(i)->y());
        }
        // Keeps the page buttons clear of the four record buttons. With the last image at 156 and
        // 80 wide, the minimum is 156 + 80 + 4 * 24 + 20 = 352.
        entryPageControl->setMinimumWidth(ImVoiceButton->x() + ImVoiceButton->width() + 4 * cxButtonFirst->width()
                                          + 20);
    }
    PaintPageButton(painter, r, ImageListTabs.value(index), pageButton->Hint, image->Tag);
}

void TMainFrm::PBTextButtonMouseEnter(widgets::PaintBox *sender)
{
    setPageButtonHot(sender, true);
}

void TMainFrm::PBTextButtonMouseLeave(widgets::PaintBox *sender)
{
    setPageButtonHot(sender, false);
}

// Skin style only: a button at rest turns hot under the mouse and back when it leaves.
void TMainFrm::setPageButtonHot(widgets::PaintBox *sender, bool hot)
{
    const QList<widgets::PaintBox *> buttons = {PBTextButton, PBAttachmentsButton, PBVoiceButton};
    const QList<widgets::PictureBox *> images = {ImTextButton, ImAttachmentsButton, ImVoiceButton};
    // An unknown sender has index -1, for which value() returns a null pointer that the next test
    // catches.
    widgets::PictureBox *image = images.value(buttons.indexOf(sender));
    // Only 0 may turn to 2, and only 2 back to 0. A hot button that is clicked becomes 1, and the
    // mouse leaving it afterwards does not take its selection away.
    if (!image || widgets::RootLookAndFeel().NativeStyle || image->Tag != (hot ? 0 : 2))
        return;
    image->Tag = hot ? 2 : 0;
    PaintPageButtonImage(image);
    sender->update();
}

void TMainFrm::PBTextButtonClick(widgets::PaintBox *sender)
{
    const QList<widgets::PaintBox *> buttons = {PBTextButton, PBAttachmentsButton, PBVoiceButton};
    const QList<widgets::PictureBox *> images = {ImTextButton, ImAttachmentsButton, ImVoiceButton};
    const qsizetype index = buttons.indexOf(sender);
    // Clicking the selected page again does nothing, so the voice page is not told of a change
    // that does not happen.
    if (index < 0 || images.at(index)->Tag == 1)
        return;
    images.at(index)->Tag = 1;
    PaintPageButtonImage(images.at(index));
    sender->update();
    // The voice page is told before the switch, while the old page is still the current one.
    if (VoicePage)
        VoicePage->PageChanging(sender == PBVoiceButton);
    entryPageControl->setCurrentIndex(int(index));
    // Puts the previously selected button back to rest. Only Tag 1 is reset; a hot button is left
    // to its own leave event.
    for (qsizetype i = 0; i < images.size(); ++i)
        if (i != index && images.at(i)->Tag == 1) {
            images.at(i)->Tag = 0;
            PaintPageButtonImage(images.at(i));
            buttons.at(i)->update();
        }
}

// Collects what the status line shows into one value. It is called from painting, so it only
// reads, and without a voice page the preview counts as off and the times as 0.
MediaStatus TMainFrm::CurrentMediaStatus() const
{
    MediaStatus status;
    status.VideoPreviewOn = VoicePage && VoicePage->VideoPreviewOn;
    status.IsRecording = IsRecording;
    status.MediaTime = VoicePage ? VoicePage->MediaElapsedMs : 0;
    status.RecordTimerTag = VoicePage ? VoicePage->RecordTimerTag : 0;
    status.RecordingText = RecordingText;
    status.FileText = FileLabelText;
    // The preview button's tool tip replaces the default text of MediaStatus only if the button
    // exists and the tip is not empty.
    if (const auto *preview = findChild<QWidget *>(QStringLiteral("BtnPreview"));
        preview && !preview->toolTip().isEmpty())
        status.PreviewText = preview->toolTip();
    if (const QAbstractItemView *recordings = recordingsListView) {
        const QModelIndex current = recordings->currentIndex();
        // A list can have a current item that is not selected, so the name is taken only when the
        // item is both.
        if (current.isValid() && recordings->selectionModel() && recordings->selectionModel()->isSelected(current))
            status.SelectedRecording = current.data().toString();
    }
    return status;
}
