/*
 * Shows one hint at a time from a fixed table, in English or in the wording of a loaded language
 * file. The constructor builds the widgets and registers for language and colour changes; the
 * first showing then loads the stored index, paging moves it, and the first close stores its
 * successor. TipNumber is the state they share: showTip, the help link and the saving all read it.
 * The texts must be filled by ApplyLanguage before showTip has anything to display. Outside
 * callers go through ShowTipOfTheDay, which keeps to a single window through the global pointer.
 */
#include "shell/TipOfTheDayForm.h"

#include "platform/widgets/DrawGrid.h"
#include "settings/ProgramOptions.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/LinkLabels.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

// Set by the constructor and cleared by the destructor; null means that no window exists and the
// next command has to create one.
TTipOfTheDayFrm *TipOfTheDayFrm = nullptr;

namespace {

// The children keep a margin of 8 on both sides: 8 + 394 + 8 = 410.
constexpr int ClientWidth = 410;
constexpr int ClientHeight = 299;
const QString ProductName = QStringLiteral("Quillora");
// Section of the language file that holds this window's captions and the tips; it is a lookup key,
// so it must not be translated or reworded.
const QString TipSection = QStringLiteral("Tip of the Day");

// One row of the tip table. A row whose productName is false is shown as it stands, so a "%s"
// added to such a text would reach the screen.
struct Tip
{
    // Entry name in the language file's tip section; it is independent of the row's position.
    const char *key;
    const char *text;
    // Every "%s" of the text takes the product name.
    bool productName;
    // Number handed to ShowHelpTopic for the "More info..." link and F1.
    int helpTopic;
};

// The row order is the paging order, and the stored TipNumber is a position in it, not the number
// in the key: index 1 is "Tip15". Inserting or moving a row therefore changes which tip a stored
// index brings up. The row count has to match TipCount, since the loops run over that many keys
// and texts.
const Tip TipTable[TTipOfTheDayFrm::TipCount] = {
    {"Tip1",
     "%s supports various interface types and color schemes. To change the interface type, use the \"View\" main "
     "menu item and to change the color, \"View \u2013 Color Scheme\" main menu item.",
     true, 30},
    {"Tip15",
     "You can send any entry by email. Use the \"Records - Send by Email\" main menucommand or click an appropriate "
     "button on the program toolbar.",
     false, 28},
    {"Tip16",
     "You can place any entry as an electronic sticker on your monitor screen. Just click the \"Records - Show as "
     "sticker\" main menu item or an appropriate button on the program toolbar.",
     false, 29},
    {"Tip4",
     "%s can work with multiple databases. You can create new databases on your own and switch between them while "
     "you are working. See the \"File - Database manager\" program main menu item.",
     true, 20},
    {"Tip5",
     "To optimize the size of %s database that has undergone considerable changes, compress the database, using an "
     "appropriate function in the \"Database manager\" window.",
     true, 20},
    {"Tip8",
     "Using the Auto Backup feature, you can create the backup copies of %s databases automatically. See the "
     "\"Backup\" item in the %s \"Options\" window.",
     true, 14},
    {"Tip10",
     "All description areas support rich text formatting (RTF), images, tables and hyperlink insertion. You can add "
     "a link to any URL, external file or any entry in the %s database.",
     true, 5},
    {"Tip11",
     "You can paste contents of the clipboard into a description area in various ways using the \"Paste Special\" "
     "popup menu item. Also you can simply drag and drop text from other programs into the description.",
     false, 5},
    {"Tip17",
     "If you would like to change an entry date, simply drag it onto the program's calendar, and the entry date "
     "will be changed.",
     false, 2},
    {"Tip18",
     "Quillora can save text as a template. Then you can insert a text from the created templates into your "
     "entries. See the \"File - Templates\" program main menu item. To insert a template text into each new entry "
     "automatically, please configure the program Options.",
     false, 27},
    {"Tip14",
     "If you are interested in %s updates, you can subscribe to a special newsletter using \"Help - Information "
     "about updates\" main menu item.",
     true, 13},
};

// Every "%s", one at a time from the left.
QString spliceProductName(QString text)
{
    // The search restarts at the beginning after each replacement and ends when no marker is left.
    // It relies on the product name not containing "%s" itself, or it would never end. The "Tip8"
    // text takes two passes.
    for (qsizetype at = text.indexOf(QStringLiteral("%s")); at >= 0; at = text.indexOf(QStringLiteral("%s")))
        text.replace(at, 2, ProductName);
    return text;
}

// The size is in pixels, like the window's fixed geometry, so the text keeps its proportion to the
// boxes laid out for it.
QFont arial(bool bold)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    font.setBold(bold);
    return font;
}

// Gives the size only; the caller moves the button into place. With a width of 34, the Next button
// at x 368 ends at 402, flush with the memo's right edge.
QToolButton *arrowButton(QWidget *parent, const char *name, QStyle::StandardPixmap picture)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setIcon(parent->style()->standardIcon(picture));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setGeometry(0, 0, 34, 22);
    return button;
}

// One colour channel at column x of w: it starts at b, gets halfway to a in the middle and returns
// to b. With a = 100, b = 200 and w = 394, x = 0 gives 200, x = 197 gives 150 and x = 393 gives
// 199. The product comes before the division because x / w alone would be 0 in integers. w must
// not be 0.
int channel(int a, int b, int x, int w)
{
    // Integer arithmetic that truncates toward zero, as the design has it.
    return x <= w / 2 ? b - (b - a) * x / w : a - (a - b) * x / w;
}

} // namespace

// The children have this window as parent, which deletes them with it. Tips gets its full length
// here because ApplyLanguage assigns by index and does not append.
TTipOfTheDayFrm::TTipOfTheDayFrm()
    : QWidget(nullptr,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , Tips(TipCount)
    , ShowHelpTopic(&ShowHelp)
    , pictureImage(Named(new QLabel(this), "Image1"))
    , headingLabel(Named(new QLabel(QStringLiteral("Did you know..."), this), "Label2"))
    , gradientLinePaintBox(Named(new widgets::PaintBox(this), "PaintBox1"))
    , tipMemo(Named(new QPlainTextEdit(this), "Memo1"))
    , BtnPrev(arrowButton(this, "BtnPrev", QStyle::SP_ArrowBack))
    , BtnNext(arrowButton(this, "BtnNext", QStyle::SP_ArrowForward))
    , moreInfoLabel(Named(new QLabel(QStringLiteral("More info..."), this), "Label1"))
    , buttonsBevel(DialogBevel(this, "dxBevel1"))
    , showAtStartupCheckBox(Named(new QCheckBox(QStringLiteral("Show tips at startup"), this), "cxCheckBox42"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
{
    // Set ahead of the registrations below, whose colour callbacks find the window through this
    // pointer.
    TipOfTheDayFrm = this;
    setObjectName(QStringLiteral("TipOfTheDayFrm"));
    // An accepted close deletes the object, so it has to be created with new, and a pointer kept
    // elsewhere goes stale after a close.
    setAttribute(Qt::WA_DeleteOnClose);
    // The main window's end, not this window's, ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Tip of the day"));
    setFixedSize(ClientWidth, ClientHeight);

    const QIcon picture = style()->standardIcon(QStyle::SP_MessageBoxInformation);
    pictureImage->setPixmap(picture.pixmap(32, 32));
    pictureImage->setGeometry(8, 8, 32, 32);
    headingLabel->setFont(arial(true));
    headingLabel->setTextFormat(Qt::PlainText);
    // Only the y counts here; placeCentredTexts works out the x once the caption's width is known
    // and keeps this y.
    headingLabel->move(0, 16);
    gradientLinePaintBox->setGeometry(8, 48, 394, 1);
    gradientLinePaintBox->OnPaint
        = [this](widgets::PaintBox *sender, QPainter &painter) { PaintBox1Paint(sender, painter); };
    tipMemo->setReadOnly(true);
    tipMemo->setFont(arial(false));
    tipMemo->setGeometry(8, 56, 394, 151);
    BtnPrev->move(8, 215);
    BtnNext->move(368, 215);
    BtnPrev->setToolTip(QStringLiteral("Previous Tip"));
    BtnNext->setToolTip(QStringLiteral("Next Tip"));
    MakeLinkLabel(moreInfoLabel, false);
    // A QLabel has no clicked signal; eventFilter turns its mouse events into link behaviour.
    moreInfoLabel->installEventFilter(this);
    buttonsBevel->setGeometry(8, 245, 394, 2);
    // Checked until the settings are loaded.
    showAtStartupCheckBox->setChecked(true);
    showAtStartupCheckBox->move(8, 262);
    showAtStartupCheckBox->adjustSize();
    okButton->setGeometry(310, 258, 92, 25);
    okButton->setDefault(true);
    okButton->setAutoDefault(true);

    connect(BtnPrev, &QToolButton::clicked, this, &TTipOfTheDayFrm::BtnPrevClick);
    connect(BtnNext, &QToolButton::clicked, this, &TTipOfTheDayFrm::BtnNextClick);
    connect(okButton, &QPushButton::clicked, this, &TTipOfTheDayFrm::cxButton1Click);
    // The window's keys, wherever the focus is in it.
    for (const Qt::Key key : {Qt::Key_F1, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // A plain QWidget does not close on Escape as a QDialog does, so the keys are bound here.
        // Return and Enter are separate key codes, the latter on the keypad. The result of
        // FormKeyDown is not needed on this path.
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this, key] { FormKeyDown(key); });
    }

    // The callback holds this, so the destructor has to unregister it before the object is gone.
    RegisterLanguageClient(LanguageSlot::TipOfTheDayFrm, this, [this] { ApplyLanguage(); });
    RegisterFormColor(
        QStringLiteral("TTipOfTheDayFrm"), [] { return static_cast<QWidget *>(TipOfTheDayFrm); },
        [] {
            // The callback captures nothing and asks the global pointer at the time of the call,
            // which may be null by then.
            if (TipOfTheDayFrm)
                TipOfTheDayFrm->ApplyFormColor();
        });
    // Comes last because it takes the window icon from the picture set above and colours finished
    // widgets.
    FormCreate();
}

TTipOfTheDayFrm::~TTipOfTheDayFrm()
{
    UnregisterLanguageClient(this);
    // Only the window that the global names clears it and drops the colour registration; another
    // instance going away leaves both to the current one.
    if (TipOfTheDayFrm == this) {
        TipOfTheDayFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TTipOfTheDayFrm"));
    }
}

void TTipOfTheDayFrm::FormCreate()
{
    setWindowIcon(QIcon(pictureImage->pixmap()));
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
}

void TTipOfTheDayFrm::ApplyFormColor()
{
    ApplyWindowColor(this);
    // The line's colours are computed while painting, so a new scheme shows only after a repaint.
    gradientLinePaintBox->update();
}

// Starts again from the built-in texts on each call, so neither an earlier language nor an already
// spliced name carries over. The order is built-in text, then language file, then product name;
// splicing before the lookup would leave the markers of translated texts in place.
void TTipOfTheDayFrm::ApplyLanguage()
{
    for (int i = 0; i < TipCount; ++i)
        Tips[i] = QString::fromUtf8(TipTable[i].text);
    if (LanguageFile()) {
        setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Tip of the day")));
        okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
        headingLabel->setText(AddEllipsis(GetLanguageCaption(TipSection, QStringLiteral("Did you know"))));
        moreInfoLabel->setText(AddEllipsis(GetLanguageCaption(TipSection, QStringLiteral("More info"))));
        BtnPrev->setToolTip(GetLanguageCaption(TipSection, QStringLiteral("Previous Tip")));
        BtnNext->setToolTip(GetLanguageCaption(TipSection, QStringLiteral("Next Tip")));
        showAtStartupCheckBox->setText(GetLanguageCaption(TipSection, QStringLiteral("Show tips at startup")));
        showAtStartupCheckBox->adjustSize();
        for (int i = 0; i < TipCount; ++i)
            Tips[i] = GetLanguageString(TipSection, QLatin1String(TipTable[i].key), Tips.at(i));
    } else {
        setWindowTitle(QStringLiteral("Tip of the day"));
    }
    // The built-in texts carry the marker as well, so the name goes in either way.
    for (int i = 0; i < TipCount; ++i)
        if (TipTable[i].productName)
            Tips[i] = spliceProductName(Tips.at(i));
    // Has to follow the caption changes, since the centring depends on the new text widths.
    placeCentredTexts();
    // TipNumber is public, so it is checked here; an index outside the table leaves the memo as it
    // was.
    if (TipNumber >= 0 && TipNumber < TipCount)
        showTip();
}

// Centres the heading over the bevel and the link between the arrow buttons. A heading 100 wide
// goes to 8 + (394 - 100) / 2 = 155; a link 80 wide goes to 42 + (326 - 80) / 2 = 165.
void TTipOfTheDayFrm::placeCentredTexts()
{
    headingLabel->adjustSize();
    headingLabel->move(buttonsBevel->x() + (buttonsBevel->width() - headingLabel->width()) / 2, headingLabel->y());
    moreInfoLabel->adjustSize();
    // QRect::right() is the last pixel inside, x + width - 1, hence the + 1: 41 becomes 42, the
    // first free column.
    const int gapLeft = BtnPrev->geometry().right() + 1;
    const int gap = BtnNext->x() - gapLeft;
    moreInfoLabel->move(gapLeft + (gap - moreInfoLabel->width()) / 2,
                        BtnPrev->y() + (BtnPrev->height() - moreInfoLabel->height()) / 2);
}

// Runs once, from the first showEvent. The texts are filled before the stored index is read, so
// the closing showTip finds them ready.
void TTipOfTheDayFrm::FormShow()
{
    ApplyLanguage();
    const settings::TipsSettings tips = LoadTipsSettings(SettingsInRegistry());
    showAtStartupCheckBox->setChecked(tips.ShowTips);
    TipNumber = TipIndexFromSetting(tips.TipNumber);
    showTip();
}

// Steps on before saving, so the next opening begins with a fresh tip: closing on index 3 stores
// 4, closing on 10 stores 0. It changes TipNumber, so a second run would skip a tip; closeEvent
// guards against that.
void TTipOfTheDayFrm::FormClose()
{
    TipNumber = NextTipIndex(TipNumber);
    const bool showTips = showAtStartupCheckBox->isChecked();
    SaveTipsSettings(SettingsInRegistry(), {showTips, TipNumber});
    // The options of the run follow, so that the Options dialog's next OK
    // does not write the old choice back.
    settings::Options().showTips = showTips;
}

// value() gives an empty string for an index outside the list, where at() would assert. The
// replacement works on a copy, so Tips keeps the text as loaded.
void TTipOfTheDayFrm::showTip()
{
    // A line break of a language file is "\r\n"; the memo wants one character.
    tipMemo->setPlainText(QString(Tips.value(TipNumber)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void TTipOfTheDayFrm::BtnNextClick()
{
    TipNumber = NextTipIndex(TipNumber);
    showTip();
}

void TTipOfTheDayFrm::BtnPrevClick()
{
    TipNumber = PreviousTipIndex(TipNumber);
    showTip();
}

// Closing goes through closeEvent, so OK, Esc and the title bar button store the same things.
void TTipOfTheDayFrm::cxButton1Click()
{
    close();
}

// Also reached by F1. The test is needed because calling an empty std::function throws.
void TTipOfTheDayFrm::Label1Click()
{
    if (ShowHelpTopic)
        ShowHelpTopic(TipHelpTopic(TipNumber));
}

void TTipOfTheDayFrm::Label1MouseEnter()
{
    SetLinkLabelHot(moreInfoLabel, true, false);
}

void TTipOfTheDayFrm::Label1MouseLeave()
{
    SetLinkLabelHot(moreInfoLabel, false, false);
}

void TTipOfTheDayFrm::Label1MouseMove()
{
    SetHandCursor(moreInfoLabel);
}

void TTipOfTheDayFrm::Label1MouseDown()
{
    SetHandCursor(moreInfoLabel);
}

// Paints column by column, one pixel wide each, reading SchemeColors afresh at every paint.
void TTipOfTheDayFrm::PaintBox1Paint(widgets::PaintBox *sender, QPainter &painter)
{
    const int w = sender->width();
    for (int x = 0; x < w; ++x)
        painter.fillRect(x, 0, 1, sender->height(),
                         vcl::ToQColor(GradientLineColor(SchemeColors.ShapeColor, SchemeColors.WindowColor, x, w)));
}

// Handles the keys bound in the constructor; an unknown key changes nothing and returns false.
bool TTipOfTheDayFrm::FormKeyDown(int key)
{
    switch (key) {
    case Qt::Key_F1:
        Label1Click();
        return true;
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is the default button's, wherever the focus is.
        okButton->click();
        return true;
    default:
        return false;
    }
}

// Index 0 gives 30 and index 10 gives 13; an index outside the table gives 0 and is not used to
// read it.
int TTipOfTheDayFrm::TipHelpTopic(int index)
{
    return index >= 0 && index < TipCount ? TipTable[index].helpTopic : 0;
}

// A setting may hold a number outside the table: 10 is kept, while 11 and -1 become 0.
int TTipOfTheDayFrm::TipIndexFromSetting(int storedNumber)
{
    return storedNumber >= 0 && storedNumber < TipCount ? storedNumber : 0;
}

// From 10 on it returns 0, so an index that is too large comes back into range as well.
int TTipOfTheDayFrm::NextTipIndex(int index)
{
    return index >= TipCount - 1 ? 0 : index + 1;
}

// 0 and anything below it give 10, the last tip.
int TTipOfTheDayFrm::PreviousTipIndex(int index)
{
    return index <= 0 ? TipCount - 1 : index - 1;
}

// System-colour codes are resolved first, since a code is an index and has no red, green and blue
// parts to blend.
vcl::TColor TTipOfTheDayFrm::GradientLineColor(vcl::TColor shapeColor, vcl::TColor windowColor, int x, int w)
{
    const vcl::TColor a = vcl::ColorToRGB(shapeColor);
    const vcl::TColor b = vcl::ColorToRGB(windowColor);
    // Keeps channel from dividing by zero when the line has no width.
    if (w <= 0)
        return b;
    return vcl::RGB(channel(vcl::GetRValue(a), vcl::GetRValue(b), x, w),
                    channel(vcl::GetGValue(a), vcl::GetGValue(b), x, w),
                    channel(vcl::GetBValue(a), vcl::GetBValue(b), x, w));
}

// Watches the link only and swallows nothing: the event goes on to the base class, so the label
// still handles it.
bool TTipOfTheDayFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == moreInfoLabel) {
        switch (event->type()) {
        case QEvent::Enter:
            Label1MouseEnter();
            break;
        case QEvent::Leave:
            Label1MouseLeave();
            break;
        case QEvent::MouseMove:
            Label1MouseMove();
            break;
        case QEvent::MouseButtonPress:
            Label1MouseDown();
            break;
        case QEvent::MouseButtonRelease:
            // Help opens on release, and only with the pointer still on the label, so a press can
            // be called off by dragging away. Both the position and rect() are in the label's own
            // coordinates.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
                && moreInfoLabel->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                Label1Click();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TTipOfTheDayFrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing loads; a window brought up again keeps its tip.
    if (!m_shown) {
        // Set before the loading starts, so a show event arriving meanwhile does not load again.
        m_shown = true;
        FormShow();
    }
}

void TTipOfTheDayFrm::closeEvent(QCloseEvent *event)
{
    // close() may be called more than once before the object is deleted; the flag lets only the
    // first call advance and store the tip.
    if (!m_closed) {
        m_closed = true;
        FormClose();
    }
    QWidget::closeEvent(event);
}

// The constructor puts the new window into the global, so the result of new needs no variable. An
// open window is placed again too.
void ShowTipOfTheDay(QWidget *over)
{
    if (!TipOfTheDayFrm)
        new TTipOfTheDayFrm;
    PlaceDialog(TipOfTheDayFrm, over);
    TipOfTheDayFrm->show();
    // Clears only the minimised bit; other window state stays. Without this, raising would not
    // bring back a minimised window.
    TipOfTheDayFrm->setWindowState(TipOfTheDayFrm->windowState() & ~Qt::WindowMinimized);
    TipOfTheDayFrm->raise();
    TipOfTheDayFrm->activateWindow();
}
