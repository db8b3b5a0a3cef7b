/*
 * Shows the characters of a font in a grid and inserts the chosen one into a rich-text editor. The
 * grid knows columns and rows only and reports through callbacks; the form turns a cell into a
 * code and the code into text. A font choice rebuilds the character sets, the set and the Unicode
 * block fix the first code and the row count, and selectCell then refreshes the status text, the
 * OK button and the zoom panel. Changes must run in that order, since each step reads what the one
 * before it stored.
 */
#include "editor/SymbolForm.h"

#include "editor/EditorDialogs.h"
#include "editor/RichTextActions.h"
#include "platform/richtext/RichEditor.h"
#include "platform/richtext/Styles.h"
#include "platform/richtext/TextDocument.h"
#include "settings/DialogSettings.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>

using richtext::RichEditor;

// The current form, or null. The constructor sets it and the destructor clears it; the callbacks
// in InstallSymbolDialog read it when they run.
TSymbolFrm *SymbolFrm = nullptr;

// Unicode 4.1, with "All" in front and "Basic Latin" from the space on.
const std::array<TUnicodeBlock, 122> UnicodeBlocks = {{
    {0x0020, 0xFFFF, "All"},
    {0x0020, 0x007F, "Basic Latin"},
    {0x0080, 0x00FF, "Latin-1 Supplement"},
    {0x0100, 0x017F, "Latin Extended-A"},
    {0x0180, 0x024F, "Latin Extended-B"},
    {0x0250, 0x02AF, "IPA Extensions"},
    {0x02B0, 0x02FF, "Spacing Modifier Letters"},
    {0x0300, 0x036F, "Combining Diacritical Marks"},
    {0x0370, 0x03FF, "Greek and Coptic"},
    {0x0400, 0x04FF, "Cyrillic"},
    {0x0500, 0x052F, "Cyrillic Supplement"},
    {0x0530, 0x058F, "Armenian"},
    {0x0590, 0x05FF, "Hebrew"},
    {0x0600, 0x06FF, "Arabic"},
    {0x0700, 0x074F, "Syriac"},
    {0x0750, 0x077F, "Arabic Supplement"},
    {0x0780, 0x07BF, "Thaana"},
    {0x0900, 0x097F, "Devanagari"},
    {0x0980, 0x09FF, "Bengali"},
    {0x0A00, 0x0A7F, "Gurmukhi"},
    {0x0A80, 0x0AFF, "Gujarati"},
    {0x0B00, 0x0B7F, "Oriya"},
    {0x0B80, 0x0BFF, "Tamil"},
    {0x0C00, 0x0C7F, "Telugu"},
    {0x0C80, 0x0CFF, "Kannada"},
    {0x0D00, 0x0D7F, "Malayalam"},
    {0x0D80, 0x0DFF, "Sinhala"},
    {0x0E00, 0x0E7F, "Thai"},
    {0x0E80, 0x0EFF, "Lao"},
    {0x0F00, 0x0FFF, "Tibetan"},
    {0x1000, 0x109F, "Myanmar"},
    {0x10A0, 0x10FF, "Georgian"},
    {0x1100, 0x11FF, "Hangul Jamo"},
    {0x1200, 0x137F, "Ethiopic"},
    {0x1380, 0x139F, "Ethiopic Supplement"},
    {0x13A0, 0x13FF, "Cherokee"},
    {0x1400, 0x167F, "Unified Canadian Aboriginal Syllabics"},
    {0x1680, 0x169F, "Ogham"},
    {0x16A0, 0x16FF, "Runic"},
    {0x1700, 0x171F, "Tagalog"},
    {0x1720, 0x173F, "Hanunoo"},
    {0x1740, 0x175F, "Buhid"},
    {0x1760, 0x177F, "Tagbanwa"},
    {0x1780, 0x17FF, "Khmer"},
    {0x1800, 0x18AF, "Mongolian"},
    {0x1900, 0x194F, "Limbu"},
    {0x1950, 0x197F, "Tai Le"},
    {0x1980, 0x19DF, "New Tai Lue"},
    {0x19E0, 0x19FF, "Khmer Symbols"},
    {0x1A00, 0x1A1F, "Buginese"},
    {0x1D00, 0x1D7F, "Phonetic Extensions"},
    {0x1D80, 0x1DBF, "Phonetic Extensions Supplement"},
    {0x1DC0, 0x1DFF, "Combining Diacritical Marks Supplement"},
    {0x1E00, 0x1EFF, "Latin Extended Additional"},
    {0x1F00, 0x1FFF, "Greek Extended"},
    {0x2000, 0x206F, "General Punctuation"},
    {0x2070, 0x209F, "Superscripts and Subscripts"},
    {0x20A0, 0x20CF, "Currency Symbols"},
    {0x20D0, 0x20FF, "Combining Diacritical Marks for Symbols"},
    {0x2100, 0x214F, "Letterlike Symbols"},
    {0x2150, 0x218F, "Number Forms"},
    {0x2190, 0x21FF, "Arrows"},
    {0x2200, 0x22FF, "Mathematical Operators"},
    {0x2300, 0x23FF, "Miscellaneous Technical"},
    {0x2400, 0x243F, "Control Pictures"},
    {0x2440, 0x245F, "Optical Character Recognition"},
    {0x2460, 0x24FF, "Enclosed Alphanumerics"},
    {0x2500, 0x257F, "Box Drawing"},
    {0x2580, 0x259F, "Block Elements"},
    {0x25A0, 0x25FF, "Geometric Shapes"},
    {0x2600, 0x26FF, "Miscellaneous Symbols"},
    {0x2700, 0x27BF, "Dingbats"},
    {0x27C0, 0x27EF, "Miscellaneous Mathematical Symbols-A"},
    {0x27F0, 0x27FF, "Supplemental Arrows-A"},
    {0x2800, 0x28FF, "Braille Patterns"},
    {0x2900, 0x297F, "Supplemental Arrows-B"},
    {0x2980, 0x29FF, "Miscellaneous Mathematical Symbols-B"},
    {0x2A00, 0x2AFF, "Supplemental Mathematical Operators"},
    {0x2B00, 0x2BFF, "Miscellaneous Symbols and Arrows"},
    {0x2C00, 0x2C5F, "Glagolitic"},
    {0x2C80, 0x2CFF, "Coptic"},
    {0x2D00, 0x2D2F, "Georgian Supplement"},
    {0x2D30, 0x2D7F, "Tifinagh"},
    {0x2D80, 0x2DDF, "Ethiopic Extended"},
    {0x2E00, 0x2E7F, "Supplemental Punctuation"},
    {0x2E80, 0x2EFF, "CJK Radicals Supplement"},
    {0x2F00, 0x2FDF, "Kangxi Radicals"},
    {0x2FF0, 0x2FFF, "Ideographic Description Characters"},
    {0x3000, 0x303F, "CJK Symbols and Punctuation"},
    {0x3040, 0x309F, "Hiragana"},
    {0x30A0, 0x30FF, "Katakana"},
    {0x3100, 0x312F, "Bopomofo"},
    {0x3130, 0x318F, "Hangul Compatibility Jamo"},
    {0x3190, 0x319F, "Kanbun"},
    {0x31A0, 0x31BF, "Bopomofo Extended"},
    {0x31C0, 0x31EF, "CJK Strokes"},
    {0x31F0, 0x31FF, "Katakana Phonetic Extensions"},
    {0x3200, 0x32FF, "Enclosed CJK Letters and Months"},
    {0x3300, 0x33FF, "CJK Compatibility"},
    {0x3400, 0x4DBF, "CJK Unified Ideographs Extension A"},
    {0x4DC0, 0x4DFF, "Yijing Hexagram Symbols"},
    {0x4E00, 0x9FFF, "CJK Unified Ideographs"},
    {0xA000, 0xA48F, "Yi Syllables"},
    {0xA490, 0xA4CF, "Yi Radicals"},
    {0xA700, 0xA71F, "Modifier Tone Letters"},
    {0xA800, 0xA82F, "Syloti Nagri"},
    {0xAC00, 0xD7AF, "Hangul Syllables"},
    {0xD800, 0xDB7F, "High Surrogates"},
    {0xDB80, 0xDBFF, "High Private Use Surrogates"},
    {0xDC00, 0xDFFF, "Low Surrogates"},
    {0xE000, 0xF8FF, "Private Use Area"},
    {0xF900, 0xFAFF, "CJK Compatibility Ideographs"},
    {0xFB00, 0xFB4F, "Alphabetic Presentation Forms"},
    {0xFB50, 0xFDFF, "Arabic Presentation Forms-A"},
    {0xFE00, 0xFE0F, "Variation Selectors"},
    {0xFE10, 0xFE1F, "Vertical Forms"},
    {0xFE20, 0xFE2F, "Combining Half Marks"},
    {0xFE30, 0xFE4F, "CJK Compatibility Forms"},
    {0xFE50, 0xFE6F, "Small Form Variants"},
    {0xFE70, 0xFEFF, "Arabic Presentation Forms-B"},
    {0xFF00, 0xFFEF, "Halfwidth and Fullwidth Forms"},
    {0xFFF0, 0xFFFF, "Specials"},
}};

namespace {

constexpr int HelpTopicSymbol = 5;
// Doubles as the mark of Unicode mode: the form compares Charset with it to choose between the
// code blocks and a decoded code page.
constexpr int UnicodeCharset = richtext::DefaultCharset;
const QString DefaultFontName = QStringLiteral("Default");

// A Windows character set, the script name the font list shows for it, the
// code page its single-byte codes are read in, and the writing system a font
// must support to offer it.
struct CharsetInfo
{
    int code;
    // Also the text insertSymbol saves and RestoreSymbolSettings looks up, so a renamed entry no
    // longer matches settings saved under the old name.
    const char *name;
    // Null for a set whose codes are used as they are, without decoding.
    const char *codePage;
    QFontDatabase::WritingSystem system;
};

// Several sets may share one writing system: a font that supports Latin gets Western, Central
// European, Turkish and Baltic together.
const CharsetInfo Charsets[] = {
    {0, "Western", "windows-1252", QFontDatabase::Latin},
    {238, "Central European", "windows-1250", QFontDatabase::Latin},
    {162, "Turkish", "windows-1254", QFontDatabase::Latin},
    {186, "Baltic", "windows-1257", QFontDatabase::Latin},
    {163, "Vietnamese", "windows-1258", QFontDatabase::Vietnamese},
    {161, "Greek", "windows-1253", QFontDatabase::Greek},
    {204, "Cyrillic", "windows-1251", QFontDatabase::Cyrillic},
    {177, "Hebrew", "windows-1255", QFontDatabase::Hebrew},
    {178, "Arabic", "windows-1256", QFontDatabase::Arabic},
    {222, "Thai", "windows-874", QFontDatabase::Thai},
    {128, "Japanese", "Shift_JIS", QFontDatabase::Japanese},
    {129, "Hangul", "windows-949", QFontDatabase::Korean},
    {134, "Chinese Simplified", "GBK", QFontDatabase::SimplifiedChinese},
    {136, "Chinese Traditional", "Big5", QFontDatabase::TraditionalChinese},
    {richtext::SymbolCharset, "Symbol", nullptr, QFontDatabase::Symbol},
};

// Null for a code the table doesn't list, so a caller must test the result before it reads the
// code page.
const CharsetInfo *charsetInfo(int code)
{
    for (const CharsetInfo &info : Charsets)
        if (info.code == code)
            return &info;
    return nullptr;
}

// The family that stands for a name of the font list: "Default" is the
// application's font.
QString familyOf(const QString &fontName)
{
    // An empty name counts as "Default" too, so text can be measured and painted before a font is
    // chosen. QFontInfo gives the family really matched, which may differ from the one requested.
    return fontName == DefaultFontName || fontName.isEmpty() ? QFontInfo(QApplication::font()).family() : fontName;
}

QLabel *label(QWidget *parent, const char *name, const char *text)
{
    return Named(new QLabel(QLatin1String(text), parent), name);
}

QComboBox *listBox(QWidget *parent, const char *name)
{
    auto *box = Named(new QComboBox(parent), name);
    box->setEditable(false);
    box->setMaxVisibleItems(20);
    return box;
}

// The pixel size that gives the font's lines about that height.
QFont fontOfHeight(const QString &family, int height)
{
    QFont font(family);
    // A pixel size must be above zero, and callers pass a widget height less 10, which can fall
    // below that.
    font.setPixelSize(qMax(1, height));
    // A font's line is often taller than its pixel size, so the size is scaled down by the
    // measured ratio. For height 40 and a measured line of 50, the size becomes 40 * 40 / 50 = 32.
    // A line that already fits is left alone.
    const int shown = QFontMetrics(font).height();
    if (shown > height && shown > 0)
        font.setPixelSize(qMax(1, height * height / shown));
    return font;
}

// The characters of the codes 32 to 255 in a character set; empty for a
// lead byte or a code the code page leaves unassigned. Symbol fonts keep
// their codes as they are.
QStringList charsetCharacters(int charset)
{
    const CharsetInfo *info = charsetInfo(charset);
    // Without a code page, or when Qt has no converter for it, each code stands for the Unicode
    // character of the same number.
    const bool decodes = info && info->codePage && QStringDecoder(info->codePage).isValid();
    QStringList characters;
    // One entry is appended per code, empty or not, so the list has 224 entries and code c sits at
    // index c - 32. characterText relies on that.
    for (int code = 32; code <= 255; ++code) {
        if (!decodes || code < 0x80) {
            characters.append(QString(QChar(char16_t(code))));
            continue;
        }
        const char byte = char(code);
        // A fresh decoder for each byte: a shared one would hold a lead byte back and join it to
        // the next code.
        QStringDecoder single(info->codePage);
        const QString text = single.decode(QByteArrayView(&byte, 1));
        // In windows-1252 the byte 0xE9 yields one character and is kept. A lead byte of Shift_JIS
        // yields no complete character on its own, so its entry is left empty.
        const bool one = !single.hasError() && text.size() == 1 && text.at(0) != QChar::ReplacementCharacter;
        characters.append(one ? text : QString());
    }
    return characters;
}

} // namespace

// ---------------------------------------------------------------- the grid

TSymbolGrid::TSymbolGrid(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The bar stays even when all rows fit, so the cells keep their width when the row count
    // changes.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    // The scroll value counts rows, not pixels, so a step of 1 moves the grid by one row.
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(VisibleRowCount);
    updateScrollRange();
    // Scrolling moves the cells under the zoom panel, so the owner is told after each change and
    // can place the panel again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        viewport()->update();
        if (OnTopLeftChanged)
            OnTopLeftChanged();
    });
}

// Keeps at least one row and pulls the selected row back into range; the column stays.
// OnSelectCell isn't called, so the caller has to refresh whatever depends on the selection, as
// charsetChanged does.
void TSymbolGrid::SetRowCount(int rows)
{
    m_rowCount = qMax(1, rows);
    m_row = qMin(m_row, m_rowCount - 1);
    updateScrollRange();
    viewport()->update();
}

void TSymbolGrid::updateScrollRange()
{
    // The highest top row puts the last row at the bottom of the view. When all rows fit, the
    // range is 0 to 0 and nothing scrolls.
    verticalScrollBar()->setRange(0, qMax(0, m_rowCount - VisibleRowCount));
}

int TSymbolGrid::TopRow() const
{
    return verticalScrollBar()->value();
}

// Every selection by mouse, key or code passes through here. A cell outside the grid is ignored
// and the old selection stays, which is why callers may pass a column or row one step too far.
void TSymbolGrid::SelectCell(int col, int row)
{
    if (col < 0 || col >= ColCount || row < 0 || row >= m_rowCount)
        return;
    // Stored before any scrolling: setValue can call OnTopLeftChanged at once, and its handler
    // reads the selected cell.
    m_col = col;
    m_row = row;
    // Scrolls no further than needed: a row above the view becomes the top row, a row below it the
    // bottom row.
    if (row < TopRow())
        verticalScrollBar()->setValue(row);
    else if (row >= TopRow() + VisibleRowCount)
        verticalScrollBar()->setValue(row - VisibleRowCount + 1);
    viewport()->update();
    if (OnSelectCell)
        OnSelectCell();
}

// The cell in viewport coordinates. A row scrolled out of view still gets a rectangle, above or
// below the viewport, and selectCell uses that to hide the zoom panel.
QRect TSymbolGrid::CellRect(int col, int row) const
{
    const int w = viewport()->width();
    const int h = viewport()->height();
    const int shown = row - TopRow();
    // Both edges come from the full width, not from a rounded cell width. The right edge of column
    // 3 and the left edge of column 4 are both 4 * w / ColCount, so no gaps build up and the last
    // column ends at the viewport's edge.
    const int left = col * w / ColCount;
    const int right = (col + 1) * w / ColCount;
    const int top = shown * h / VisibleRowCount;
    const int bottom = (shown + 1) * h / VisibleRowCount;
    // The last pixel of each side belongs to the grid line.
    return {left, top, right - left - 1, bottom - top - 1};
}

void TSymbolGrid::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    // The silver shows through the pixel each cell leaves free at its right and bottom, which
    // draws the grid lines. It also fills the space below the last row.
    painter.fillRect(viewport()->rect(), vcl::ToQColor(vcl::clSilver));
    const int top = TopRow();
    for (int row = top; row < qMin(m_rowCount, top + VisibleRowCount); ++row) {
        for (int col = 0; col < ColCount; ++col) {
            const QRect rect = CellRect(col, row);
            painter.save();
            // Keeps a wide glyph inside its own cell; restoring the painter afterwards stops the
            // clip, pen and font from reaching the next cell.
            painter.setClipRect(rect);
            if (OnDrawCell)
                OnDrawCell(painter, col, row, rect, col == m_col && row == m_row);
            painter.restore();
        }
    }
}

void TSymbolGrid::mousePressEvent(QMouseEvent *event)
{
    // Any button gives the grid the focus, but only the left one selects.
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // At least 1, as the sizes are divisors below.
    const int w = qMax(1, viewport()->width());
    const int h = qMax(1, viewport()->height());
    const int col = pos.x() * ColCount / w;
    // Below the last row of a short block this gives a row that SelectCell rejects, so such a
    // click changes nothing.
    const int row = TopRow() + pos.y() * VisibleRowCount / h;
    if (event->button() == Qt::LeftButton)
        SelectCell(col, row);
}

void TSymbolGrid::keyPressEvent(QKeyEvent *event)
{
    int col = m_col;
    int row = m_row;
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_Left:
        // The arrows don't wrap: at column 0 this gives -1, which SelectCell ignores.
        --col;
        break;
    case Qt::Key_Right:
        ++col;
        break;
    case Qt::Key_Up:
        --row;
        break;
    case Qt::Key_Down:
        ++row;
        break;
    case Qt::Key_PageUp:
        // The page keys are clamped, unlike the arrows, so a page move near either end still
        // reaches the first or last row.
        row = qMax(0, row - VisibleRowCount);
        break;
    case Qt::Key_PageDown:
        row = qMin(m_rowCount - 1, row + VisibleRowCount);
        break;
    case Qt::Key_Home:
        // Home and End move within the row; with Ctrl they go to the first or last cell of the
        // whole grid.
        col = 0;
        if (control)
            row = 0;
        break;
    case Qt::Key_End:
        col = ColCount - 1;
        if (control)
            row = m_rowCount - 1;
        break;
    default:
        // Leaves other keys to the base class, so that Enter and Escape can reach the dialog.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    SelectCell(col, row);
}

void TSymbolGrid::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Cell rectangles follow the viewport's size, so a resize moves the selected cell just as
    // scrolling does.
    if (OnTopLeftChanged)
        OnTopLeftChanged();
}

// ---------------------------------------------------------- the zoom panel

TZoomPanel::TZoomPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZoomPanel"));
    // Clicks go through to the cells below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TZoomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor fill(210, 231, 255);
    painter.fillRect(rect(), fill);
    painter.setPen(QColor(55, 155, 205));
    painter.setBrush(fill);
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // made a pixel smaller to stay visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // selectCell measures the text with this same font, the panel's height less 10, to set the
    // panel's width. Change both together, or wide characters get cut off.
    const QFont font = fontOfHeight(familyOf(FontName), height() - 10);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(CharacterText);
    // drawText takes the baseline, not the top. With a panel 40 high, a line height of 30 and an
    // ascent of 24, the baseline is (40 - 30) / 2 + 24 = 29.
    painter.drawText((this->width() - width) / 2, (height() - metrics.height()) / 2 + metrics.ascent(), CharacterText);
}

// ------------------------------------------------------------- the dialog

TSymbolFrm::TSymbolFrm(QWidget *parent)
    : TDialogForm(parent, HelpTopicSymbol, false)
    , fontLabel(label(this, "Label1", "Font:"))
    , fontComboBox(listBox(this, "cxComboBox1"))
    , charsetLabel(label(this, "Label2", "Character Set:"))
    , charsetComboBox(listBox(this, "cxComboBox2"))
    , blockLabel(label(this, "Label3", "Block:"))
    , blockComboBox(listBox(this, "cxComboBox3"))
    , cmbCharset(listBox(this, "cmbCharset"))
    , gridShape(Named(new QFrame(this), "Shape1"))
    , dg(Named(new TSymbolGrid(gridShape), "dg"))
    , statusLabel(label(this, "Label4", ""))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    SymbolFrm = this;
    setObjectName(QStringLiteral("SymbolFrm"));
    setWindowTitle(QStringLiteral("Symbol"));
    fontLabel->setBuddy(fontComboBox);
    charsetLabel->setBuddy(charsetComboBox);
    blockLabel->setBuddy(blockComboBox);
    // The hidden list holds the character set the code works with; charsetComboBox is a copy in
    // the same order, so an index means the same set in both. hiddenCharsetChanged copies it out,
    // and charsetChanged(true) brings the user's choice back.
    cmbCharset->hide();
    QFont bold = statusLabel->font();
    bold.setBold(true);
    statusLabel->setFont(bold);
    okButton->setDefault(true);
    fontComboBox->setMinimumWidth(200);
    blockComboBox->setMinimumWidth(240);

    auto *shapeLayout = new QVBoxLayout(gridShape);
    shapeLayout->setContentsMargins(1, 1, 1, 1);
    shapeLayout->addWidget(dg);
    // The grid's cells get 643 by 225 pixels; the 2 covers the one-pixel margin on both sides, and
    // the scroll bar's width is added on top.
    gridShape->setFixedSize(643 + 2 + dg->verticalScrollBar()->sizeHint().width(), 225 + 2);

    auto *lists = new QGridLayout;
    lists->addWidget(fontLabel, 0, 0);
    lists->addWidget(fontComboBox, 0, 1);
    lists->addWidget(charsetLabel, 0, 2);
    lists->addWidget(charsetComboBox, 0, 3);
    lists->addWidget(blockLabel, 1, 0);
    lists->addWidget(blockComboBox, 1, 1);
    lists->setColumnStretch(4, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addWidget(gridShape);
    layout->addWidget(statusLabel);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    // Ties the dialog to its layout's size hint, so the user can't resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected before the lists are filled. The filling code therefore blocks signals, while
    // RestoreSymbolSettings counts on these connections for its index changes to take effect.
    connect(fontComboBox, &QComboBox::currentIndexChanged, this, &TSymbolFrm::fontChanged);
    connect(charsetComboBox, &QComboBox::currentIndexChanged, this, [this] { charsetChanged(true); });
    connect(blockComboBox, &QComboBox::currentIndexChanged, this, &TSymbolFrm::blockChanged);
    dg->OnDrawCell = [this](QPainter &painter, int col, int row, const QRect &rect, bool selected) {
        drawCell(painter, col, row, rect, selected);
    };
    dg->OnSelectCell = [this] { selectCell(); };
    // Scrolling or resizing leaves the selected cell as it is but moves it on screen, and
    // selectCell also places the zoom panel.
    dg->OnTopLeftChanged = [this] { selectCell(); };
    connect(okButton, &QPushButton::clicked, this, &TSymbolFrm::insertSymbol);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // FormCreate
    ApplyFormColor();
    // Must come before the settings are restored, since selectCell already shows these status
    // texts then.
    ApplyLanguage();
    // fontChanged and selectCell use the panel without a null test, so it has to exist before a
    // font is chosen. Its parent is the form, not the grid, so it can reach past the grid's edge.
    ZoomPanel = new TZoomPanel(this);
    ZoomPanel->hide();
    FirstCode = 32;
    LastCode = 0xFFFF;
    {
        const QSignalBlocker blocker(blockComboBox);
        // Added in table order: charsetChanged uses the combo's index directly as an index into
        // UnicodeBlocks, and the same index is saved in the settings.
        for (const TUnicodeBlock &block : UnicodeBlocks)
            blockComboBox->addItem(QLatin1String(block.name));
        blockComboBox->setCurrentIndex(0);
    }
    fillFontList();
    RestoreSymbolSettings();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    adjustSize();
}

TSymbolFrm::~TSymbolFrm()
{
    // If another form has taken the pointer since, it must stay.
    if (SymbolFrm == this)
        SymbolFrm = nullptr;
}

void TSymbolFrm::ApplyFormColor()
{
    TDialogForm::ApplyFormColor();
    // The rule names Shape1 because the grid inside is a QFrame as well and would otherwise get a
    // border of its own.
    gridShape->setStyleSheet(
        QStringLiteral("QFrame#Shape1 { border: 1px solid %1; }").arg(vcl::ToQColor(SchemeColors.ShapeColor).name()));
}

void TSymbolFrm::ApplyLanguage()
{
    // English defaults, which stay in place when there is no language file; the captions set in
    // the constructor stay then too.
    CharacterCodeText = QStringLiteral("Character Code: ");
    NoCharacterText = QStringLiteral("No Character");
    UnicodeCodeText = QStringLiteral("Character Unicode Code: ");
    if (!LanguageFile())
        return;
    const QString toolbars = QStringLiteral("Text Editor Toolbars");
    const QString misc = QStringLiteral("Text Editor Miscellaneous");
    const QString buttons = QStringLiteral("Buttons");
    setWindowTitle(GetLanguageCaption(toolbars, QStringLiteral("Symbol")));
    okButton->setText(GetLanguageCaption(buttons, QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(buttons, QStringLiteral("Cancel")));
    fontLabel->setText(AddColon(GetLanguageCaption(toolbars, QStringLiteral("Font"))));
    charsetLabel->setText(AddColon(GetLanguageCaption(misc, QStringLiteral("Character Set"))));
    blockLabel->setText(AddColon(GetLanguageCaption(misc, QStringLiteral("Block"))));
    // The code number is appended straight to this text, hence the space at the end.
    CharacterCodeText = AddColon(GetLanguageCaption(misc, QStringLiteral("Character Code"))) + u' ';
    NoCharacterText = GetLanguageCaption(misc, QStringLiteral("No Character"));
    UnicodeCodeText = AddColon(GetLanguageCaption(misc, QStringLiteral("Character Unicode Code"))) + u' ';
}

void TSymbolFrm::fillFontList()
{
    QStringList names;
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families)
        if (!QFontDatabase::isPrivateFamily(family))
            names.append(family);
    // Added before the duplicates go, so an installed family of the same name is not listed twice.
    names.append(DefaultFontName);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker blocker(fontComboBox);
    fontComboBox->addItems(names);
    // Adding items to an empty combo selects the first one. Without this reset, choosing that
    // first font later would be no change and fontChanged would not run.
    fontComboBox->setCurrentIndex(-1);
}

// The order matters: the font rebuilds the character sets, the set decides whether blocks are
// shown, and a block change moves the selection to the first cell. The saved cell therefore comes
// last.
void TSymbolFrm::RestoreSymbolSettings()
{
    const settings::SymbolSettings saved = LoadSymbolSettings(SettingsInRegistry());
    SavedFontName = saved.FontName;
    SavedCharsetName = saved.CharsetName;
    SavedCharsetIndex = saved.CharsetIndex;
    SavedBlockIndex = saved.BlockIndex;
    SavedColumn = saved.Symbol_C;
    SavedRow = saved.Symbol_R;
    // With no saved font, or neither a name nor an index for the set, the form starts at code 183
    // of the Symbol font.
    if (SavedFontName.isEmpty() || (SavedCharsetName.isEmpty() && SavedCharsetIndex < 0)) {
        SelectSymbolFont(183, QStringLiteral("Symbol"), richtext::SymbolCharset);
        return;
    }
    // A font that is no longer installed gives way to "Default".
    int font = fontComboBox->findText(SavedFontName);
    if (font < 0)
        font = fontComboBox->findText(DefaultFontName);
    fontComboBox->setCurrentIndex(font);
    // A set the font no longer offers leaves the one its list chose.
    const int charset = SavedCharsetName.isEmpty() ? SavedCharsetIndex : charsetComboBox->findText(SavedCharsetName);
    // insertSymbol saves the set by name with the index -1, so the index counts only in settings
    // without a name. findText returns -1 for a name that isn't in the list.
    if (charset >= 0 && charset < charsetComboBox->count())
        charsetComboBox->setCurrentIndex(charset);
    // Tests isHidden, not isVisible: the form itself isn't shown yet during construction, so
    // isVisible would be false even for a list in use.
    if (SavedBlockIndex >= 0 && SavedBlockIndex < blockComboBox->count() && !blockComboBox->isHidden())
        blockComboBox->setCurrentIndex(SavedBlockIndex);
    if (SavedColumn >= 0 && SavedRow >= 0)
        dg->SelectCell(SavedColumn, SavedRow);
}

void TSymbolFrm::SelectSymbolFont(int code, const QString &fontName, int charset)
{
    // A font that isn't in the list gives way to the first entry.
    const int font = qMax(0, fontComboBox->findText(fontName));
    // Setting the index the combo already has emits no signal, so the update is run by hand in
    // that case.
    if (fontComboBox->currentIndex() == font)
        fontChanged();
    else
        fontComboBox->setCurrentIndex(font);
    for (int i = 0; i < cmbCharset->count(); ++i)
        if (cmbCharset->itemData(i).toInt() == charset)
            cmbCharset->setCurrentIndex(i);
    // No signal of the hidden list is connected, so its new choice must be passed on explicitly.
    hiddenCharsetChanged();
    // Read only now, because the call above may change FirstCode. Code 183 with FirstCode 32 gives
    // the offset 151, which is split into column and row below; code 0 stands for the first cell.
    const int d = quint16((code != 0 ? code : FirstCode) - FirstCode);
    dg->SelectCell(d % TSymbolGrid::ColCount, d / TSymbolGrid::ColCount);
}

// The character sets the font supports, by name, and "Unicode" last.
void TSymbolFrm::fillCharsets(const QString &fontName)
{
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(familyOf(fontName));
    QList<const CharsetInfo *> offered;
    for (const CharsetInfo &info : Charsets)
        if (systems.contains(info.system))
            offered.append(&info);
    std::sort(offered.begin(), offered.end(),
              [](const CharsetInfo *a, const CharsetInfo *b) { return qstrcmp(a->name, b->name) < 0; });
    // The set is remembered by its code, since its position differs from font to font.
    const int before = cmbCharset->currentIndex() >= 0 ? cmbCharset->currentData().toInt() : -1;
    cmbCharset->clear();
    for (const CharsetInfo *info : std::as_const(offered))
        cmbCharset->addItem(QLatin1String(info->name), info->code);
    cmbCharset->addItem(QStringLiteral("Unicode"), UnicodeCharset);
    const int kept = cmbCharset->findData(before);
    // Keeps the earlier set if the new font offers it; otherwise, or when nothing was selected,
    // takes the last entry, Unicode.
    cmbCharset->setCurrentIndex(kept >= 0 ? kept : cmbCharset->count() - 1);
}

void TSymbolFrm::fontChanged()
{
    // No font is selected between filling the list and the first choice.
    if (fontComboBox->currentIndex() < 0)
        return;
    FontName = fontComboBox->currentText();
    ZoomPanel->FontName = FontName;
    ZoomPanel->update();
    fillCharsets(FontName);
    hiddenCharsetChanged();
    dg->viewport()->update();
}

void TSymbolFrm::hiddenCharsetChanged()
{
    {
        // Without it, clearing and refilling would run charsetChanged(true), which would overwrite
        // the hidden list's choice with a passing index.
        const QSignalBlocker blocker(charsetComboBox);
        charsetComboBox->clear();
        for (int i = 0; i < cmbCharset->count(); ++i)
            charsetComboBox->addItem(cmbCharset->itemText(i), cmbCharset->itemData(i));
        charsetComboBox->setCurrentIndex(cmbCharset->currentIndex());
    }
    charsetChanged(false);
}

// Works out the code range, row count and characters for the current set. True means the user
// chose in the visible list, whose index is first copied to the hidden one; false means the hidden
// list already holds the choice.
void TSymbolFrm::charsetChanged(bool fromVisibleList)
{
    if (fromVisibleList)
        cmbCharset->setCurrentIndex(charsetComboBox->currentIndex());
    Charset = cmbCharset->currentIndex() >= 0 ? cmbCharset->currentData().toInt() : UnicodeCharset;
    ZoomPanel->Charset = Charset;
    const bool unicode = Charset == UnicodeCharset;
    if (unicode) {
        // With no block selected, the first entry, "All", is used.
        const TUnicodeBlock &block = UnicodeBlocks.at(size_t(qMax(0, blockComboBox->currentIndex())));
        FirstCode = block.first;
        LastCode = block.last;
        // Rounds up so that a partly filled last row is kept: a block of exactly ColCount codes
        // gives 1 row, and one code more gives 2.
        dg->SetRowCount((LastCode - FirstCode + TSymbolGrid::ColCount) / TSymbolGrid::ColCount);
    } else {
        FirstCode = 32;
        LastCode = 0xFFFF;
        // The list made by charsetCharacters ends at code 255; a cell beyond that has no entry and
        // reads as no character.
        dg->SetRowCount(8);
    }
    // Left empty in Unicode mode, where characterText builds the character from the code itself.
    m_charsetCharacters = unicode ? QStringList() : charsetCharacters(Charset);
    blockComboBox->setVisible(unicode);
    blockLabel->setVisible(unicode);
    dg->viewport()->update();
    // Has to come last: SetRowCount may already have scrolled the grid and so run selectCell while
    // the character list was still the old one.
    selectCell();
}

void TSymbolFrm::blockChanged()
{
    // Also scrolls back to the top. The code shown at this point still counts from the old block's
    // start; the call below sets the new FirstCode and refreshes the display.
    if (Charset == UnicodeCharset)
        dg->SelectCell(0, 0);
    hiddenCharsetChanged();
}

// Codes run from left to right, then down: with FirstCode 0x0400, column 5 of row 0 is 0x0405.
int TSymbolFrm::CellCode(int col, int row) const
{
    // Not cut to 16 bits: a cell past 0xFFFF is past the block's end.
    return FirstCode + row * TSymbolGrid::ColCount + col;
}

// An empty result means the cell has no character. drawCell then paints the background alone,
// selectCell disables OK and insertSymbol does nothing.
QString TSymbolFrm::characterText(int code) const
{
    if (Charset == UnicodeCharset) {
        // A lone half of a surrogate pair is no character of its own.
        if (code > LastCode || code > 0xFFFF || QChar::isSurrogate(char32_t(code)))
            return {};
        return QString(QChar(char16_t(code)));
    }
    // Code 233 reads index 201. Outside the list, value() returns an empty string instead of
    // failing.
    return m_charsetCharacters.value(code - 32);
}

void TSymbolFrm::drawCell(QPainter &painter, int col, int row, const QRect &rect, bool selected)
{
    const QPalette colors = palette();
    // Filled before the test for empty text, so the selection stays visible on a cell without a
    // character.
    painter.fillRect(rect, colors.color(selected ? QPalette::Highlight : QPalette::Base));
    painter.setPen(colors.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QString text = characterText(CellCode(col, row));
    if (text.isEmpty())
        return;
    const QSize area = dg->viewport()->size();
    QFont font(familyOf(FontName));
    // The size follows the whole grid, not the single cell. For an area of 643 by 225 the smaller
    // of 643 and 450 counts, and 450 * 10 / 320 rounds to 14 points.
    font.setPointSize(qMax(1, qRound(qMin(area.width(), 2 * area.height()) * 10 / 320.0)));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text);
    painter.drawText(rect.left() + (rect.width() - width) / 2,
                     rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent(), text);
}

// Brings everything that depends on the selected cell up to date. It runs after a selection, a
// scroll, a resize and a change of character set, so it must not rely on the cell being in view.
void TSymbolFrm::selectCell()
{
    const int col = qMax(0, dg->Col());
    const int row = qMax(0, dg->Row());
    const int code = CellCode(col, row);
    const QString text = characterText(code);
    if (text.isEmpty())
        statusLabel->setText(NoCharacterText);
    else
        statusLabel->setText((Charset == UnicodeCharset ? UnicodeCodeText : CharacterCodeText) + QString::number(code));
    // insertSymbol tests the text again, so it doesn't depend on the button's state.
    okButton->setEnabled(!text.isEmpty());
    ZoomPanel->CharacterText = text;
    // Over its cell and the neighbours, while the cell is in view.
    const QRect cell = dg->CellRect(col, row);
    // Grows the cell by 6 pixels on each side, so 20 by 20 becomes 32 by 32, and converts it from
    // the viewport's coordinates to those of the form, the panel's parent.
    QRect bounds = cell.adjusted(-6, -6, 6, 6).translated(dg->viewport()->mapTo(this, QPoint(0, 0)));
    const QFontMetrics metrics(fontOfHeight(familyOf(FontName), bounds.height() - 10));
    // A character wider than the panel stretches it to the right; the left edge stays where it
    // was.
    bounds.setWidth(qMax(bounds.width(), metrics.horizontalAdvance(text)));
    ZoomPanel->setGeometry(bounds);
    ZoomPanel->setVisible(dg->viewport()->rect().intersects(cell));
    ZoomPanel->raise();
    ZoomPanel->update();
}

void TSymbolFrm::insertSymbol()
{
    const int code = CellCode(dg->Col(), dg->Row());
    const QString text = characterText(code);
    if (text.isEmpty() || !TargetEditor)
        return;
    RichEditor *editor = TargetEditor;
    auto &styles = editor->styles().textStyles;
    // A negative style number is replaced by style 0.
    const int remembered = qMax(0, editor->currentTextStyle());
    // Starts from a copy of the style at the caret, so the symbol keeps its other attributes, and
    // changing the copy leaves the style in the list untouched.
    richtext::TextStyle symbol = styles.isValid(remembered) ? styles.at(remembered) : richtext::TextStyle();
    // Stores the real family name; "Default" is an entry of the font list and not a font.
    symbol.fontName = familyOf(FontName);
    // A style of character set 1 holds Unicode text.
    symbol.charset = Charset;
    symbol.doNotAutoSwitch = true;
    symbol.standard = false;
    const int number = styles.findOrAppend(symbol);
    // Read before the insertion, so the symbol gets the tag that belongs to the text at the caret.
    const QString tag = editor->textDocument()->tagOf(editor->currentCharFormat());
    // Groups the insertion and the return to the old style into one undo step.
    editor->beginUndoGroup();
    editor->insertTextWithTag(text, number, tag);
    // Goes back to the style from before, so that text typed next doesn't continue in the symbol's
    // font.
    editor->applyTextStyle(remembered);
    editor->endUndoGroup();
    // Reached only after an insertion, so cancelling leaves the saved choice alone. The set is
    // stored by name with index -1, and the block as -1 while its list is hidden;
    // RestoreSymbolSettings skips negative values.
    SaveSymbolSettings(SettingsInRegistry(),
                       {FontName, charsetComboBox->currentText(), -1,
                        blockComboBox->isHidden() ? -1 : blockComboBox->currentIndex(), dg->Col(), dg->Row()});
    accept();
}

void InstallSymbolDialog(TRichTextActionsDM &module)
{
    // Both callbacks look SymbolFrm up when called, so one registration serves each form created
    // later, and the null test covers the time when there is none.
    RegisterFormColor(
        QStringLiteral("TSymbolFrm"), [] { return static_cast<QWidget *>(SymbolFrm); },
        [] {
            if (SymbolFrm)
                SymbolFrm->ApplyFormColor();
        });
    // The opener keeps a reference to the module, which must therefore outlive it. The form is
    // made by the factory passed on here, with the action's form as its parent.
    module.SetDialogOpener(QStringLiteral("rvActionSymbol1"), [&module](RichEditor *target, QAction *action) {
        RunEditorDialog(module, SymbolFrm, target, action,
                        [&module, action] { return new TSymbolFrm(module.GetActionForm(action)); });
    });
}
