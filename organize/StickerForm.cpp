/*
 * Shows a sticker as a frameless window that draws its own title strip and handles its own moving,
 * sizing, menus and printing. Mouse events of the child widgets arrive in eventFilter: those of
 * the panel go through StickerCursorAt, StickerEdgeAt and ApplyResizeEdge, those of the caption to
 * the code that moves the window. Changes such as a new color or size set StickerChanged, and the
 * state is saved when the sticker loses activation or is closed. UpdateStickerMenus brings check
 * marks, window title and caption in line with that state. m_released marks a window on its way
 * out, which no longer saves when deactivated.
 */
#include "organize/StickerForm.h"

#include "printing/ReportFill.h"

#include "editor/RichTextActions.h"
#include "editor/ViewerCommands.h"
#include "organize/CategoryForm.h"
#include "organize/Stickers.h"
#include "platform/richtext/DocumentViewer.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Rtf.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/PictureBox.h"
#include "records/Navigation.h"
#include "settings/ColorDialog.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>

namespace {

QString productName()
{
    return QLatin1String(vcl::MessageBox::Caption);
}

// The pin: upright and red while the window stays on top (image 0), lying
// and grey otherwise (image 1).
QImage pinImage(bool onTop)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!onTop) {
        // Turns about the middle of the image: the origin goes to (8, 8), the rotation applies,
        // and the origin goes back. The drawing below is then the same for both states.
        painter.translate(8, 8);
        painter.rotate(-45);
        painter.translate(-8, -8);
    }
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
    painter.drawLine(QPointF(8, 8), QPointF(8, 15));
    painter.setBrush(onTop ? QColor(0xD0, 0x20, 0x20) : QColor(0x90, 0x90, 0x90));
    painter.drawEllipse(QRectF(3.5, 1.5, 9, 7));
    return image;
}

QImage menuIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Three bars two pixels high, on rows 3 and 4, 7 and 8, 11 and 12.
    for (int y : {4, 8, 12})
        painter.fillRect(QRect(3, y - 1, 10, 2), QColor(0x40, 0x40, 0x40));
    return image;
}

QImage closeIcon()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    painter.drawLine(QPointF(4, 4), QPointF(12, 12));
    painter.drawLine(QPointF(12, 4), QPointF(4, 12));
    return image;
}

QIcon colorIcon(vcl::TColor color)
{
    QList<QPixmap> images;
    // The helper appends to a list; first() relies on it having added an image.
    AddColorSquareImage(images, QSize(16, 16), color);
    return QIcon(images.first());
}

// The window owns the action, not a menu, so one action can stand in both sticker menus.
QAction *stickerButton(QWidget *window, const char *name, const QString &caption, bool checkable = false)
{
    auto *action = new QAction(caption, window);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(checkable);
    return action;
}

} // namespace

// The tests run from weak to strong, each overriding the one before: sides, then top and bottom,
// then the corners, which reach 10 pixels in. In a window of 261 by 166 the point (2, 2) is first
// LeftRight, then UpDown because y is below 4, and ends as UpperLeftLowerRight because both are
// below 10.
StickerCursor StickerCursorAt(int x, int y, int width, int height)
{
    StickerCursor cursor = StickerCursor::Normal;
    if ((x >= 0 && x <= 4) || (x >= width - 4 && x <= width))
        cursor = StickerCursor::LeftRight;
    if (y < 4 || (y >= height - 4 && y <= height))
        cursor = StickerCursor::UpDown;
    if ((y > height - 10 && x < 10) || (y < 10 && x > width - 10))
        cursor = StickerCursor::LowerLeftUpperRight;
    if ((x > width - 10 && y > height - 10) || (x < 10 && y < 10))
        cursor = StickerCursor::UpperLeftLowerRight;
    return cursor;
}

// Names the grabbed edge by letters: L, R, U and D, or two of them for a corner. An empty string
// means that nothing is to be sized.
QString StickerEdgeAt(StickerCursor cursor, int x, int y, int viewerRight)
{
    // Near and far sides are told apart by the minimum size, not the actual one. At the minimum
    // height the bottom margin begins at height - 4, which is exactly h, so it is still told from
    // the top.
    const int w = TStickerFrm::MinWidth - 4;
    const int h = TStickerFrm::MinHeight - 4;
    switch (cursor) {
    case StickerCursor::LeftRight:
        // The text frame ends at the column width - 5, so in a window 261 wide x from 257 on is
        // the right margin.
        if (x > viewerRight)
            return QStringLiteral("R");
        return x < 4 ? QStringLiteral("L") : QString();
    case StickerCursor::UpDown:
        return y >= h ? QStringLiteral("D") : QStringLiteral("U");
    case StickerCursor::UpperLeftLowerRight:
        if (y >= h && x >= w)
            return QStringLiteral("RD");
        return y < h && x < w ? QStringLiteral("LU") : QString();
    case StickerCursor::LowerLeftUpperRight:
        if (y >= h && x < w)
            return QStringLiteral("LD");
        return x >= w && y < h ? QStringLiteral("RU") : QString();
    case StickerCursor::Normal:
        break;
    }
    return {};
}

// The point is relative to the window's top left corner, so for the right and bottom edges it is
// the new size itself, while for the left and top edges it is the distance the edge moves.
QRect ApplyResizeEdge(const QString &edge, const QRect &frame, int x, int y, int minWidth, int minHeight)
{
    QRect r = frame;
    // QRect::setLeft keeps the right edge in place. With left 200, width 261 and x -10 the left
    // becomes 190 and the width 271. A step that would go below the minimum is dropped whole: if
    // only the size were held back later, the left edge would still move and push the window to
    // the right.
    const auto moveLeft = [&] {
        if (r.width() - x >= minWidth) {
            r.setLeft(r.left() + x);
        }
    };
    const auto moveTop = [&] {
        if (r.height() - y >= minHeight)
            r.setTop(r.top() + y);
    };
    // In a corner the top edge also ignores a pointer that is minHeight or more below it.
    const auto moveTopCorner = [&] {
        if (y < minHeight)
            moveTop();
    };
    // A single right or bottom edge needs no check here, as setGeometry keeps to the minimum size
    // set in the constructor.
    if (edge == QLatin1String("R")) {
        r.setWidth(x);
    } else if (edge == QLatin1String("D")) {
        r.setHeight(y);
    } else if (edge == QLatin1String("L")) {
        moveLeft();
    } else if (edge == QLatin1String("U")) {
        moveTop();
    } else if (edge == QLatin1String("RD")) {
        // Width and height are checked apart, so one of them at its limit does not block the
        // other.
        if (x >= minWidth)
            r.setWidth(x);
        if (y >= minHeight)
            r.setHeight(y);
    } else if (edge == QLatin1String("LU")) {
        if (x < minWidth)
            moveLeft();
        moveTopCorner();
    } else if (edge == QLatin1String("LD")) {
        if (y >= minHeight)
            r.setHeight(y);
        moveLeft();
    } else if (edge == QLatin1String("RU")) {
        if (x >= minWidth)
            r.setWidth(x);
        moveTopCorner();
    }
    return r;
}

TStickerFrm::TStickerFrm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , stickerDrawPanel(new TMyDrawPanel(this))
    , pinPaintBox(new widgets::PaintBox(stickerDrawPanel))
    , menuImage(new widgets::PictureBox(stickerDrawPanel))
    , captionPaintBox(new widgets::PaintBox(stickerDrawPanel))
    , closeImage(new widgets::PictureBox(stickerDrawPanel))
    , textShape(new QFrame(stickerDrawPanel))
    , titleLabel(new QLabel(textShape))
    , titleLinePaintBox(new widgets::PaintBox(textShape))
    , stickerRichView(new richtext::DocumentViewer(textShape))
    , viewerCommands(nullptr)
{
    setObjectName(QStringLiteral("StickerFrm"));
    // An accepted close deletes the window later, from the event loop, so a handler that called
    // close() can still return. Nothing may keep using the sticker after that.
    setAttribute(Qt::WA_DeleteOnClose);
    // Closing the last sticker while the main window sits in the tray does not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // ApplyResizeEdge counts on this minimum for the right and bottom edges.
    setMinimumSize(MinWidth, MinHeight);
    setGeometry(200, 200, 261, 166);

    stickerDrawPanel->setObjectName(QStringLiteral("MyDrawPanel1"));
    stickerDrawPanel->SetBorderColor(0x606060);
    stickerDrawPanel->SetBorders(true);
    // Without tracking, moves would arrive only while a button is down and the sizing cursors
    // would not show beforehand.
    stickerDrawPanel->setMouseTracking(true);
    stickerDrawPanel->installEventFilter(this);

    // The pin is drawn from the window's current flag at each paint, so an update() is enough
    // after the flag changes.
    pinPaintBox->setObjectName(QStringLiteral("PaintBox3"));
    pinPaintBox->OnPaint
        = [this](widgets::PaintBox *, QPainter &painter) { painter.drawImage(0, 0, pinImage(StaysOnTop())); };
    pinPaintBox->OnClick = [this](widgets::PaintBox *) { AlwaysOnTopClick(); };
    menuImage->setObjectName(QStringLiteral("Image1"));
    menuImage->SetPicture(menuIcon());
    menuImage->installEventFilter(this);
    captionPaintBox->setObjectName(QStringLiteral("PaintBox2"));
    captionPaintBox->OnPaint = [](widgets::PaintBox *sender, QPainter &painter) {
        QFont font(QStringLiteral("Tahoma"));
        font.setBold(true);
        painter.setFont(font);
        PaintStickerCaption(sender, painter);
    };
    captionPaintBox->installEventFilter(this);
    closeImage->setObjectName(QStringLiteral("Image7"));
    closeImage->SetPicture(closeIcon());
    closeImage->OnClick = [this](widgets::PictureBox *) { close(); };

    textShape->setObjectName(QStringLiteral("Shape5"));
    textShape->setFrameStyle(QFrame::Box | QFrame::Plain);
    textShape->setLineWidth(1);
    QPalette framePalette = textShape->palette();
    framePalette.setColor(QPalette::WindowText, QColor(0x60, 0x60, 0x60));
    textShape->setPalette(framePalette);
    auto *textLayout = new QVBoxLayout(textShape);
    textLayout->setContentsMargins(1, 1, 1, 1);
    textLayout->setSpacing(0);
    titleLabel->setObjectName(QStringLiteral("Label2"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setContentsMargins(3, 1, 3, 1);
    // Frees the label's width from the length of its text: the title is fitted to the width
    // instead, in ShowStickerTitle.
    titleLabel->setMinimumWidth(1);
    titleLabel->installEventFilter(this);
    SetHandCursor(titleLabel);
    titleLinePaintBox->setObjectName(QStringLiteral("PaintBox1"));
    titleLinePaintBox->setFixedHeight(1);
    titleLinePaintBox->OnPaint
        = [](widgets::PaintBox *sender, QPainter &painter) { PaintStickerGradient(sender, painter); };
    stickerRichView->setObjectName(QStringLiteral("cxRichView1"));
    stickerRichView->setFrameShape(QFrame::NoFrame);
    stickerRichView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    stickerRichView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    stickerRichView->setFont(QFont(QStringLiteral("Arial"), 8));
    textLayout->addWidget(titleLabel);
    textLayout->addWidget(titleLinePaintBox);
    textLayout->addWidget(stickerRichView, 1);
    // The strip, the icons and the frame show the normal cursor; only the
    // margins of the panel show the sizing ones.
    for (QWidget *part : {static_cast<QWidget *>(pinPaintBox), static_cast<QWidget *>(menuImage),
                          static_cast<QWidget *>(captionPaintBox), static_cast<QWidget *>(closeImage),
                          static_cast<QWidget *>(textShape), static_cast<QWidget *>(titleLinePaintBox)})
        part->setCursor(Qt::ArrowCursor);
    ensureViewerCommands();

    // The menus come before ApplyLanguage, which sets texts on their actions without testing for
    // null.
    createMenus();
    layoutControls();
    ApplyLanguage();
    RegisterLanguageClient(LanguageSlot::Sticker, this, [this] { ApplyLanguage(); });
    // Every sticker follows the application's deactivation itself.
    m_applicationState
        = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
              if (state != Qt::ApplicationActive)
                  FormDeactivate();
          });
}

TStickerFrm::~TStickerFrm()
{
    // Set first, so a deactivation during the teardown saves nothing. The connection is cut by
    // hand because Qt would drop it only in the base class destructor, when this class's members
    // are gone. Removing a sticker that closeEvent or Release has already taken out changes
    // nothing.
    m_released = true;
    disconnect(m_applicationState);
    StickerWindows.removeOne(this);
    UnregisterLanguageClient(this);
}

// Stickers reopened while the program starts come before the editing
// module; their text menu, links and keys join once it is there.
void TStickerFrm::ensureViewerCommands()
{
    // Attaches once, and only when the editing module exists; otherwise a later call tries again.
    if (viewerCommands || !RichTextActionsDM)
        return;
    viewerCommands = new TViewerCommands(*RichTextActionsDM, stickerRichView, this);
    // In the constructor's own call the menus do not exist yet and the texts follow there. A later
    // call has to translate the newly added viewer commands here.
    if (closeButton)
        ApplyLanguage();
}

bool TStickerFrm::event(QEvent *event)
{
    const QEvent::Type type = event->type();
    // No signal announces the editing module, so the sticker looks for it when the pointer enters
    // and when it is activated or shown. Once attached, the call returns at once.
    if (type == QEvent::Enter || type == QEvent::WindowActivate || type == QEvent::Show)
        ensureViewerCommands();
    return QWidget::event(event);
}

// Both sticker menus share the same actions, so a check mark or caption is set once for the two.
// The submenus are separate objects, so they are collected in lists for ApplyLanguage to retitle.
// The actions must exist before this runs.
QMenu *TStickerFrm::makeStickerMenu(const char *name)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QLatin1String(name));
    QMenu *colors = menu->addMenu(QStringLiteral("Color"));
    for (QAction *item : colorButtons)
        colors->addAction(item);
    colors->addSeparator();
    colors->addAction(moreColorsButton);
    colorSubMenus.append(colors);
    QMenu *transparency = menu->addMenu(QStringLiteral("Transparency"));
    transparency->addAction(transparencyNoneButton);
    for (QAction *item : transparencyLevelButtons)
        transparency->addAction(item);
    transparencySubMenus.append(transparency);
    menu->addAction(alwaysOnTopButton);
    menu->addSeparator();
    menu->addActions({goToButton, printButton});
    menu->addSeparator();
    menu->addAction(closeButton);
    return menu;
}

void TStickerFrm::createMenus()
{
    auto *colorGroup = new QActionGroup(this);
    // The optional policy allows for no mark at all, as with a chosen color that is not in
    // StickerColors. It also lets a click take the mark off the checked item; UpdateStickerMenus,
    // run by ColorItemClick, puts it back.
    colorGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int i = 0; i < int(colorButtons.size()); ++i) {
        // Names, captions and tags count from 1 while the arrays count from 0: i = 0 gives
        // "dxBarButtonColor1", "Color #1" and the tag 1.
        const QByteArray name = "dxBarButtonColor" + QByteArray::number(i + 1);
        QAction *item = stickerButton(this, name.constData(), QStringLiteral("Color #%1").arg(i + 1), true);
        item->setData(i + 1);
        item->setIcon(colorIcon(StickerColors[size_t(i)]));
        colorGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { ColorItemClick(i + 1); });
        colorButtons[size_t(i)] = item;
    }
    moreColorsButton = stickerButton(this, "dxBarButtonMoreColors", QStringLiteral("More Colors..."));
    connect(moreColorsButton, &QAction::triggered, this, &TStickerFrm::MoreColorsClick);

    auto *transparencyGroup = new QActionGroup(this);
    transparencyGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    transparencyNoneButton = stickerButton(this, "dxBarButtonTransparencyNone", QStringLiteral("None"), true);
    transparencyGroup->addAction(transparencyNoneButton);
    connect(transparencyNoneButton, &QAction::triggered, this, [this] {
        SetAlphaBlend(false, 255);
        UpdateStickerMenus();
    });
    for (int i = 0; i < int(transparencyLevelButtons.size()); ++i) {
        // The name and caption come from the position, i = 0 giving 20 and i = 1 giving 40; the
        // opacity itself is taken from StickerTransparency.
        const QByteArray name = "dxBarButtonTransparency" + QByteArray::number((i + 1) * 20);
        QAction *item = stickerButton(this, name.constData(), QStringLiteral("Level %1%").arg((i + 1) * 20), true);
        transparencyGroup->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] {
            // Stored with the next store; a level alone does not mark a change.
            SetAlphaBlend(true, StickerTransparency[size_t(i)]);
            UpdateStickerMenus();
        });
        transparencyLevelButtons[size_t(i)] = item;
    }
    alwaysOnTopButton = stickerButton(this, "dxBarButtonAlwaysOnTop", QStringLiteral("Always on top"), true);
    connect(alwaysOnTopButton, &QAction::triggered, this, &TStickerFrm::AlwaysOnTopClick);
    goToButton = stickerButton(this, "dxBarButtonGoTo", QStringLiteral("Go To"));
    connect(goToButton, &QAction::triggered, this, &TStickerFrm::GoToClick);
    printButton = stickerButton(this, "dxBarButtonPrint", QStringLiteral("Print..."));
    connect(printButton, &QAction::triggered, this, &TStickerFrm::PrintClick);
    closeButton = stickerButton(this, "dxBarButtonClose", QStringLiteral("Close"));
    connect(closeButton, &QAction::triggered, this, &QWidget::close);

    // Built last, because makeStickerMenu adds the actions made above.
    stickerBarMenu = makeStickerMenu("dxBarPopupMenuSticker");
    stickerRibbonMenu = makeStickerMenu("dxRibbonPopupMenuSticker");
}

void TStickerFrm::ApplyLanguage()
{
    // Without a language file the texts given at creation stay.
    if (!LanguageFile())
        return;
    const QString closeText = GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Close"));
    closeImage->setToolTip(closeText);
    closeButton->setText(closeText);
    const QString color = GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Color"));
    for (QMenu *menu : std::as_const(colorSubMenus))
        menu->setTitle(color);
    for (int i = 0; i < int(colorButtons.size()); ++i)
        colorButtons[size_t(i)]->setText(color + QStringLiteral(" #%1").arg(i + 1));
    const QString editor = QStringLiteral("Text Editor Toolbars");
    moreColorsButton->setText(AddEllipsis(GetLanguageCaption(editor, QStringLiteral("More Colors"))));
    const QString misc = QStringLiteral("Miscellaneous");
    for (QMenu *menu : std::as_const(transparencySubMenus))
        menu->setTitle(GetLanguageCaption(misc, QStringLiteral("Transparency")));
    transparencyNoneButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("None")));
    const QString level = GetLanguageCaption(misc, QStringLiteral("Level"));
    for (int i = 0; i < int(transparencyLevelButtons.size()); ++i)
        transparencyLevelButtons[size_t(i)]->setText(level + QStringLiteral(" %1%").arg((i + 1) * 20));
    alwaysOnTopButton->setText(GetLanguageCaption(misc, QStringLiteral("Always on top")));
    const QString toolbars = QStringLiteral("Toolbars");
    goToButton->setText(GetLanguageCaption(toolbars, QStringLiteral("Go To")));
    printButton->setText(AddEllipsis(GetLanguageCaption(toolbars, QStringLiteral("Print"))));
    // The viewer commands may not be attached yet; ensureViewerCommands calls this method again
    // once they are.
    if (viewerCommands) {
        viewerCommands->copyButton->setText(GetLanguageCaption(editor, QStringLiteral("Copy")));
        viewerCommands->saveToFileButton->setText(
            AddEllipsis(GetLanguageCaption(editor, QStringLiteral("Save To File"))));
        viewerCommands->savePictureButton->setText(
            AddEllipsis(GetLanguageCaption(editor, QStringLiteral("Save Picture As"))));
        viewerCommands->saveBackgroundButton->setText(
            AddEllipsis(GetLanguageCaption(editor, QStringLiteral("Save Background As"))));
        viewerCommands->selectAllButton->setText(GetLanguageCaption(editor, QStringLiteral("Select All")));
    }
}

vcl::TColor TStickerFrm::Color() const
{
    return stickerDrawPanel->Color();
}

void TStickerFrm::SetColor(vcl::TColor color)
{
    stickerDrawPanel->SetColor(color);
}

bool TStickerFrm::StaysOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void TStickerFrm::SetStaysOnTop(bool onTop)
{
    if (StaysOnTop() == onTop)
        return;
    // Changing a window flag hides the window and may give it a new native one. Visibility and
    // place are therefore noted first and restored after, and a sticker that was hidden stays
    // hidden.
    const bool visible = isVisible();
    const QRect frame = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible) {
        setGeometry(frame);
        show();
    }
    pinPaintBox->update();
}

void TStickerFrm::SetAlphaBlend(bool on, int value)
{
    m_alphaBlend = on;
    m_alphaBlendValue = value;
    // The value runs from 0 to 255, so 204 gives an opacity of 0.8. With blending off the window
    // is opaque whatever the value, which is still kept.
    setWindowOpacity(on ? value / 255.0 : 1.0);
}

void TStickerFrm::UpdateStickerMenus()
{
    for (QAction *item : colorButtons)
        item->setChecked(false);
    // Stops at the first match, so one item at most is checked; a color outside StickerColors
    // checks none.
    for (size_t i = 0; i < StickerColors.size(); ++i)
        if (StickerColors[i] == Color()) {
            colorButtons[i]->setChecked(true);
            break;
        }
    alwaysOnTopButton->setChecked(StaysOnTop());
    if (StaysOnTop() && isVisible())
        raise();
    transparencyNoneButton->setChecked(false);
    for (QAction *item : transparencyLevelButtons)
        item->setChecked(false);
    // While blending is on with a value that StickerTransparency does not hold, neither a level
    // nor None is checked.
    if (m_alphaBlend) {
        for (size_t i = 0; i < StickerTransparency.size(); ++i)
            if (StickerTransparency[i] == m_alphaBlendValue)
                transparencyLevelButtons[i]->setChecked(true);
    } else {
        transparencyNoneButton->setChecked(true);
    }
    setWindowTitle(ShownTitle(StickerTitle) + QStringLiteral(" - ") + productName());
    captionPaintBox->Hint = productName();
    captionPaintBox->setToolTip(productName());
    captionPaintBox->update();
    ShowStickerTitle();
}

void TStickerFrm::ShowStickerTitle()
{
    titleLabel->setToolTip(ShownTitle(StickerTitle));
    // The text is fitted from the whole StickerTitle, not from what the label shows now, so a
    // widened window brings back what was cut. The tool tip carries the title at full length.
    const int width = titleLabel->contentsRect().width();
    titleLabel->setText(ShownTitle(FitTextToWidth(StickerTitle, titleLabel->fontMetrics(), width)));
}

// Unlike closing, this saves nothing and destroys the sticker at once, so no member may be touched
// after the call.
void TStickerFrm::Release()
{
    m_released = true;
    StickerWindows.removeOne(this);
    delete this;
}

void TStickerFrm::FormDeactivate()
{
    // Losing activation can arrive both from the application's state and from changeEvent. A
    // window that is already closed or released must not be saved from here, and an unchanged one
    // is not written.
    if (m_released)
        return;
    if (StickerChanged)
        SaveStickerState(this, false);
}

void TStickerFrm::GoToClick()
{
    GoToRecord(StickerRecordID);
}

void TStickerFrm::PrintClick()
{
    // The document is built only when the report window is free; while it is busy the click does
    // nothing.
    if (!ReportWindowBusy())
        FillReportWindow(StickerPrintDocument(*this));
}

void TStickerFrm::MoreColorsClick()
{
    StickerChanged = true;
    QColor chosen;
    {
        // The braces end the guard as soon as the dialog is closed, before the color is applied.
        const vcl::GuardedMessageShowing showing;
        chosen = ChooseColor(vcl::ToQColor(Color()), this);
    }
    // A cancelled dialog returns an invalid color and the old one stays. The mask keeps the three
    // color bytes, the form in which UpdateStickerMenus compares with StickerColors.
    if (chosen.isValid())
        SetColor(vcl::FromQColor(chosen) & 0xFFFFFF);
    UpdateStickerMenus();
}

void TStickerFrm::ColorItemClick(int tag)
{
    // Tag 1 takes StickerColors[0]; a tag outside 1 to the number of colors is ignored.
    if (tag < 1 || tag > int(StickerColors.size()))
        return;
    SetColor(StickerColors[size_t(tag - 1)]);
    StickerChanged = true;
    UpdateStickerMenus();
}

void TStickerFrm::AlwaysOnTopClick()
{
    SetStaysOnTop(!StaysOnTop());
    StickerChanged = true;
    // This runs for the pin as well as for the menu item. A menu click has already flipped the
    // item's mark and a pin click has not, so the mark is set from the window's real state.
    alwaysOnTopButton->setChecked(StaysOnTop());
    if (StaysOnTop())
        raise();
}

void TStickerFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // SetStaysOnTop shows the window again and so comes through here too, which refreshes the
    // marks after the flag has changed.
    UpdateStickerMenus();
    ApplySavedShortcuts(this, SettingsInRegistry());
}

void TStickerFrm::closeEvent(QCloseEvent *event)
{
    // Ending the program closes every window: a sticker then goes as when
    // released, its row still saying visible, so it comes back next time.
    if (const vcl::TApplication *app = vcl::Application(); app && app->terminated()) {
        // Set before the window goes, so the deactivation that follows does not write the row
        // either.
        m_released = true;
        event->accept();
        return;
    }
    // Saved first, while the sticker is still listed. It leaves StickerWindows before
    // UpdateStickerCommands runs, so the commands are updated against a list without it. With
    // m_released set, the deactivation caused by closing does not save once more with false.
    SaveStickerState(this, true);
    StickerWindows.removeOne(this);
    UpdateStickerCommands();
    m_released = true;
    event->accept();
}

void TStickerFrm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutControls();
    // The window system confirming the size it was shown with is no change.
    if (isVisible() && event->oldSize().isValid() && event->oldSize() != event->size())
        StickerChanged = true;
    // Comes after layoutControls, since the title is fitted to the label's new width.
    ShowStickerTitle();
}

void TStickerFrm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The event comes on gaining activation as well as on losing it; only the loss saves.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        FormDeactivate();
}

void TStickerFrm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(29);
        return;
    }
    QWidget::keyPressEvent(event);
}

// At 261 by 166 the caption is 200 wide and ends just before the close icon at 241, and the text
// frame is 236 by 141. The 4 pixels left free at the right and bottom are the margins
// StickerCursorAt reports as sizing ones. qMax keeps widths and heights from falling to zero or
// below.
void TStickerFrm::layoutControls()
{
    const int w = width();
    const int h = height();
    stickerDrawPanel->setGeometry(0, 0, w, h);
    pinPaintBox->setGeometry(3, 3, 16, 16);
    menuImage->setGeometry(21, 3, 16, 16);
    captionPaintBox->setGeometry(39, 3, qMax(1, w - 39 - 22), 16);
    closeImage->setGeometry(w - 20, 3, 16, 16);
    textShape->setGeometry(21, 21, qMax(1, w - 21 - 4), qMax(1, h - 21 - 4));
}

void TStickerFrm::popupStickerMenu(const QPoint &globalPos)
{
    // The marks are refreshed first, so the menu opens with the present state.
    UpdateStickerMenus();
    (MainWindowStandardStyle() ? stickerBarMenu : stickerRibbonMenu)->popup(globalPos);
}

void TStickerFrm::panelMouseMove(QMouseEvent *event)
{
    const Qt::MouseButtons buttons = event->buttons();
    const QPoint p = event->position().toPoint();
    if (buttons != (Qt::LeftButton | Qt::RightButton | Qt::MiddleButton)) {
        m_cursor = StickerCursorAt(p.x(), p.y(), width(), height());
        // Indexed by the value of StickerCursor, so the shapes must stay in the order of that
        // enumeration.
        static const Qt::CursorShape shapes[]
            = {Qt::ArrowCursor, Qt::SizeHorCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
        stickerDrawPanel->setCursor(shapes[int(m_cursor)]);
    }
    // The edge is the one noted at the press, not the one under the pointer now, so a fast drag
    // that leaves the margin goes on sizing the same edge. After a step at the left or top the
    // window has moved, and the next position counts from its new corner.
    if (buttons.testFlag(Qt::LeftButton) && !ResizeEdge.isEmpty() && m_resizing)
        setGeometry(ApplyResizeEdge(ResizeEdge, geometry(), p.x(), p.y(), MinWidth, MinHeight));
}

void TStickerFrm::panelMousePress(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    m_cursor = StickerCursorAt(p.x(), p.y(), width(), height());
    const int viewerRight = textShape->geometry().right();
    const QString edge = StickerEdgeAt(m_cursor, p.x(), p.y(), viewerRight);
    // m_resizing alone tells whether a drag is sizing; ResizeEdge keeps its old letters when the
    // press hits no edge.
    m_resizing = !edge.isEmpty();
    if (m_resizing)
        ResizeEdge = edge;
}

void TStickerFrm::captionMousePress(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        popupStickerMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Marked at the press, because a move run by the window system is not followed here; a plain
    // click therefore counts as a change too.
    StickerChanged = true;
    // Where the window system cannot take over the move, startSystemMove returns false and
    // eventFilter moves the window itself from the two points noted below.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_moving = true;
    m_moveStart = event->globalPosition().toPoint();
    m_moveOrigin = pos();
}

bool TStickerFrm::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == stickerDrawPanel) {
        if (type == QEvent::MouseMove)
            panelMouseMove(static_cast<QMouseEvent *>(event));
        else if (type == QEvent::MouseButtonPress)
            panelMousePress(static_cast<QMouseEvent *>(event));
        else if (type == QEvent::MouseButtonRelease)
            m_resizing = false;
    } else if (watched == captionPaintBox) {
        if (type == QEvent::MouseButtonPress) {
            captionMousePress(static_cast<QMouseEvent *>(event));
        } else if (type == QEvent::MouseMove && m_moving) {
            // Counts from the start of the drag, so rounding or skipped moves do not add up.
            // Pressed at (300, 210) with the window at (200, 200), a pointer at (320, 215) puts
            // the window at (220, 205).
            move(m_moveOrigin + static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - m_moveStart);
        } else if (type == QEvent::MouseButtonRelease) {
            m_moving = false;
        }
    } else if (watched == menuImage && type == QEvent::MouseButtonPress) {
        popupStickerMenu(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        // Consumed, so the icon does not handle the press itself; panel and caption events go on
        // to their widgets.
        return true;
    } else if (watched == titleLabel) {
        // The title looks like a link while the pointer is on it; leaving takes the color back
        // from the window's palette, not from a saved copy.
        if (type == QEvent::Enter || type == QEvent::Leave) {
            const bool hot = type == QEvent::Enter;
            QFont font = titleLabel->font();
            font.setUnderline(hot);
            titleLabel->setFont(font);
            QPalette colors = titleLabel->palette();
            colors.setColor(QPalette::WindowText, hot ? QColor(Qt::blue) : palette().color(QPalette::WindowText));
            titleLabel->setPalette(colors);
        } else if (type == QEvent::MouseButtonRelease
                   && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Goes to the record on release, not on press, and for the left button only.
            GoToClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Builds the printed page: product name, title, a line, then the sticker's text. The sticker is
// only read, as its text goes in as a copy.
richtext::RichDocument StickerPrintDocument(const TStickerFrm &sticker)
{
    richtext::RichDocument head(richtext::StyleSheet::standard());
    head.addText(productName(), 1, 0, false);
    head.addText(sticker.StickerTitle, 0, 0, true);
    head.addItem(richtext::Item::makeLine(QColor(0x80, 0x80, 0x80), 1), true);
    // The copy starts in a paragraph of its own below the line.
    head.addText(QString(), 0, 0, true);
    // This editor is never shown; it serves to join the heading and the copied text into one
    // document.
    richtext::RichEditor report;
    report.setRichDocument(head);
    // The text is inserted at the cursor, which must therefore stand in the empty last paragraph,
    // below the line.
    report.moveCursor(QTextCursor::End);
    // The copy goes through RTF, as a copy to another program would.
    const QByteArray rtf
        = richtext::Rtf::write(sticker.stickerRichView->richDocument(), sticker.stickerRichView->rtfWriteOptions());
    report.insertDocument(richtext::Rtf::read(rtf, report.rtfReadOptions()));
    return report.richDocument();
}
