/*
 * Builds and runs the owner-drawn panels that popup menus show: text colours, table size, folder
 * pictures and category colours. buildPanels creates paint boxes and draw grids and routes their
 * paint and mouse events to the handlers here, while ArrangePopupPanels sizes them from the
 * current scale and skin. The handlers turn a mouse position into a cell, the cell into an index,
 * and pass choices out through optional callbacks that are tested before use. Hovered cells are
 * kept per grid in m_hover, and the table selection in the global TableCellMarks. The form also
 * owns the receiver that hands paths to OpenDatabaseFile.
 */
#include "shell/PopupMenuControlsForm.h"

#include "platform/vcl/MessageBox.h"
#include "platform/widgets/DrawGrid.h"
#include "platform/widgets/DrawPanel.h"
#include "platform/widgets/Skins.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"
#include "shell/SecondStartReceiver.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>

TPopupMenuControlsFrm *PopupMenuControlsFrm = nullptr;

// Laid out for a grid of 8 columns and 5 rows, indexed by row * 8 + column. Changing the order
// moves the swatches, and changing the count also needs a change to the grid's dimensions.
const std::array<vcl::TColor, 40> PopupColors = {
    WebColor(0x000000), WebColor(0x993300), WebColor(0x333300), WebColor(0x003300), WebColor(0x003366),
    WebColor(0x000080), WebColor(0x333399), WebColor(0x333333), WebColor(0x800000), WebColor(0xFF6600),
    WebColor(0x808000), WebColor(0x008000), WebColor(0x008080), WebColor(0x0000FF), WebColor(0x666699),
    WebColor(0x808080), WebColor(0xFF0000), WebColor(0xFF9900), WebColor(0x99CC00), WebColor(0x339966),
    WebColor(0x33CCCC), WebColor(0x3366FF), WebColor(0x800080), WebColor(0x999999), WebColor(0xFF00FF),
    WebColor(0xFFCC00), WebColor(0xFAFA00), WebColor(0x00FF00), WebColor(0x00FFFF), WebColor(0x00CCFF),
    WebColor(0x993366), WebColor(0xC0C0C0), WebColor(0xFF99CC), WebColor(0xFFCC99), WebColor(0xFFFF99),
    WebColor(0xCCFFCC), WebColor(0xCCFFFF), WebColor(0x99CCFF), WebColor(0xCC99FF), WebColor(0xFFFFFF),
};

// One row of 8 cells, indexed by column alone.
const std::array<vcl::TColor, 8> StandardColors = {
    WebColor(0xC00000), WebColor(0xFFC000), WebColor(0xFFFF00), WebColor(0x92D050),
    WebColor(0x00B050), WebColor(0x00B0F0), WebColor(0x0070C0), WebColor(0x7030A0),
};

// Five rows of 5 cells, indexed by row * 5 + column.
const std::array<vcl::TColor, 25> CategoryColors = {
    WebColor(0xE7A1A2), WebColor(0xF9BA89), WebColor(0xF7DD8F), WebColor(0xFCFA90), WebColor(0x78D168),
    WebColor(0x9FDCC9), WebColor(0xC6D2B0), WebColor(0x9DB7E8), WebColor(0xB5A1E2), WebColor(0xDAAEC2),
    WebColor(0xDAD9DC), WebColor(0x6B7994), WebColor(0xBFBFBF), WebColor(0x6F6F6F), WebColor(0x4F4F4F),
    WebColor(0xC11A25), WebColor(0xE2620D), WebColor(0xC79930), WebColor(0xB9B300), WebColor(0x368F2B),
    WebColor(0x329B7A), WebColor(0x778B45), WebColor(0x2858A5), WebColor(0x5C3FA3), WebColor(0x93446B),
};

// Indexed by row first, then column: 8 rows of 10. A cell holds 1 inside the marked rectangle and
// 0 outside. MarkTableSelection writes the marks and TableDrawGridDrawCell reads them.
std::array<std::array<qint32, 10>, 8> TableCellMarks{};

namespace {

const QColor SelectionFrame(0x37, 0x9B, 0xCD);
const QColor SelectionFill(0xD2, 0xE7, 0xFF);
const QColor PlainFrame(0x80, 0x80, 0x80);
const QColor HoverFrame(0xC0, 0xC0, 0xC0);
// The value for "no cell is hovered". It equals the point made from -1, -1, so setHover clears a
// grid through the same path as a move.
const QPoint NoCell(-1, -1);

// A filled rectangle with a one-pixel frame inside `rect`.
void frameRect(QPainter &painter, const QRect &rect, const QColor &frame, const QColor &fill)
{
    painter.setPen(frame);
    painter.setBrush(fill);
    // With a one-pixel pen QPainter draws one pixel beyond the given width and height. Taking 1
    // off both keeps a 17x17 cell's frame within its 17x17 pixels.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

// Draws no fill, so drawHover can lay a frame over a finished cell without hiding its content.
void outlineRect(QPainter &painter, const QRect &rect, const QColor &frame)
{
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
}

void setHeight(QWidget *widget, int height)
{
    if (widget->height() != height)
        widget->resize(widget->width(), height);
}

// Grid cells and the grid's size from them, each assigned only when it changes.
void sizeGrid(widgets::DrawGrid *grid, int cellWidth, int cellHeight)
{
    grid->SetDefaultColWidth(cellWidth);
    grid->SetDefaultRowHeight(cellHeight);
    // The grid is exactly as large as its cells: 8 columns and 5 rows of 17 pixels give 136x85.
    const QSize size(cellWidth * grid->ColCount(), cellHeight * grid->RowCount());
    if (grid->size() != size)
        grid->resize(size);
}

// Children stacked from the top, each as wide as the panel's content.
int stack(const QList<QWidget *> &children, int left, int width)
{
    // Child heights are kept, so they must be set before the call. Heights of 22, 85, 24, 17 and 4
    // place the children at 0, 22, 107, 131 and 148, and the returned total is 152.
    int y = 0;
    for (QWidget *child : children) {
        const QRect place(left, y, width, child->height());
        if (child->geometry() != place)
            child->setGeometry(place);
        y += child->height();
    }
    return y;
}

void setPanelSize(QWidget *panel, const QSize &size)
{
    if (panel->size() != size)
        panel->setFixedSize(size);
}

// No current skin means native drawing: colours then come from SchemeColors instead of skin
// elements.
bool nativeStyle()
{
    return widgets::CurrentSkin() == nullptr;
}

} // namespace

TPopupMenuControlsFrm::TPopupMenuControlsFrm(QWidget *parent)
    : QWidget(parent)
    , m_receiver(new TSecondStartReceiver(QString::fromLatin1(PopupMenuControlsCaption), this))
{
    PopupMenuControlsFrm = this;
    setObjectName(QStringLiteral("PopupMenuControlsFrm"));
    setWindowTitle(QString::fromLatin1(PopupMenuControlsCaption));
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(11);
    setFont(tahoma);
    // Set before listen(), so the receiver has its handler from the start. OpenDatabaseFile is
    // looked up when a path arrives and may therefore be assigned after construction.
    m_receiver->OpenPath = [this](const QString &path) {
        if (OpenDatabaseFile)
            OpenDatabaseFile(path);
    };
    m_receiver->listen();
    // The panels must exist before the language registration and FormCreate, because ApplyLanguage
    // writes to their header boxes without testing the pointers.
    buildPanels();
    RegisterLanguageClient(LanguageSlot::PopupMenuControlsFrm, this, [this] { ApplyLanguage(); });
    FormCreate();
}

TPopupMenuControlsFrm::~TPopupMenuControlsFrm()
{
    // Another instance may have taken over the global since; it is then left alone.
    if (PopupMenuControlsFrm == this)
        PopupMenuControlsFrm = nullptr;
}

bool TPopupMenuControlsFrm::isReceiving() const
{
    return m_receiver->isReceiving();
}

qint64 TPopupMenuControlsFrm::ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data)
{
    return m_receiver->ReceiveCopyData(senderWParam, data);
}

// Reports every message as not handled.
bool TPopupMenuControlsFrm::handleMessage(vcl::TMessage &message)
{
    Q_UNUSED(message);
    return false;
}

// Creates the four panels hidden and connects their events. Each widget gets a parent, so Qt
// deletes them together with the form. Positions and sizes are left to ArrangePopupPanels, and the
// English header texts are replaced by ApplyLanguage.
void TPopupMenuControlsFrm::buildPanels()
{
    using widgets::DrawGrid;
    using widgets::PaintBox;
    auto makePanel = [this](const char *name) {
        auto *panel = new QWidget(this);
        panel->setObjectName(QLatin1String(name));
        // A child widget does not paint its own background unless told to; the white palette set
        // below depends on this.
        panel->setAutoFillBackground(true);
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, Qt::white);
        panel->setPalette(palette);
        panel->hide();
        return panel;
    };
    auto header = [this](QWidget *parent, const char *name, const char *text) {
        auto *box = new PaintBox(parent);
        box->setObjectName(QLatin1String(name));
        // Hint doubles as the caption: HeaderPBPaint draws it as the header's text.
        box->Hint = QLatin1String(text);
        box->OnPaint = [this](PaintBox *sender, QPainter &painter) { HeaderPBPaint(sender, painter); };
        return box;
    };
    auto separator = [this](QWidget *parent, const char *name) {
        auto *box = new PaintBox(parent);
        box->setObjectName(QLatin1String(name));
        box->OnPaint = [this](PaintBox *sender, QPainter &painter) { SeparatorPBPaint(sender, painter); };
        return box;
    };
    auto grid = [](QWidget *parent, const char *name, int cols, int rows) {
        auto *g = new DrawGrid(cols, rows, parent);
        g->setObjectName(QLatin1String(name));
        return g;
    };

    ColorsPopupPanel = makePanel("ColorsPopupPanel");
    ColorsHeaderPB = header(ColorsPopupPanel, "ColorsHeaderPB", "Colors");
    ColorsDrawGrid = grid(ColorsPopupPanel, "ColorsDrawGrid", 8, 5);
    StandardColorsHeaderPB = header(ColorsPopupPanel, "StandardColorsHeaderPB", "Standard Colors");
    StandardColorsDrawGrid = grid(ColorsPopupPanel, "StandardColorsDrawGrid", 8, 1);
    SeparatorPB = separator(ColorsPopupPanel, "SeparatorPB");
    // Both colour grids share their handlers, which tell the two apart by the row count.
    for (DrawGrid *g : {ColorsDrawGrid, StandardColorsDrawGrid}) {
        g->OnDrawCell = [this](DrawGrid *s, QPainter &p, int c, int r, const QRect &rect) {
            ColorsDrawGridDrawCell(s, p, c, r, rect);
        };
        // The overlay draws the hover frame separately from the cells, so the cell handlers need
        // not know which cell is hovered.
        g->OnDrawOverlay = [this](DrawGrid *s, QPainter &p) { drawHover(s, p); };
        g->OnMouseMove = [this](DrawGrid *s, const QPoint &pos) { ColorsDrawGridMouseMove(s, pos); };
        g->OnMouseLeave = [this](DrawGrid *s) { ClearColorHover(s); };
    }
    // The header between the grids and the separator below border on them, so leaving any of these
    // boxes clears the hover frame of both.
    auto clearBoth = [this](PaintBox *) {
        ClearColorHover(ColorsDrawGrid);
        ClearColorHover(StandardColorsDrawGrid);
    };
    ColorsHeaderPB->OnMouseLeave = clearBoth;
    StandardColorsHeaderPB->OnMouseLeave = clearBoth;
    SeparatorPB->OnMouseLeave = clearBoth;

    TablePopupPanel = makePanel("TablePopupPanel");
    TableHeaderPB = header(TablePopupPanel, "TableHeaderPB", "Insert Table");
    TableDrawGrid = grid(TablePopupPanel, "TableDrawGrid", 10, 8);
    TableDrawGrid->OnDrawCell = [this](DrawGrid *s, QPainter &p, int c, int r, const QRect &rect) {
        TableDrawGridDrawCell(s, p, c, r, rect);
    };
    TableDrawGrid->OnMouseMove = [this](DrawGrid *s, const QPoint &pos) { TableDrawGridMouseMove(s, pos); };
    TableDrawGrid->OnMouseUp
        = [this](DrawGrid *s, Qt::MouseButton b, const QPoint &pos) { TableDrawGridMouseUp(s, b, pos); };
    // Moving from the grid up to the header drops the marked size and brings back the plain
    // caption.
    TableHeaderPB->OnMouseEnter = [this](PaintBox *s) { TableHeaderPBMouseEnter(s); };

    FolderPopupPanel = makePanel("FolderPopupPanel");
    FolderPicturesPB = header(FolderPopupPanel, "FolderPicturesPB", "Folder Pictures");
    FoldersDrawGrid = grid(FolderPopupPanel, "FoldersDrawGrid", 7, 6);
    FoldersSeparatorPB = separator(FolderPopupPanel, "FoldersSeparatorPB");
    FoldersDrawGrid->OnDrawCell = [this](DrawGrid *s, QPainter &p, int c, int r, const QRect &rect) {
        FoldersDrawGridDrawCell(s, p, c, r, rect);
    };
    FoldersDrawGrid->OnDrawOverlay = [this](DrawGrid *s, QPainter &p) { drawHover(s, p); };
    FoldersDrawGrid->OnMouseMove = [this](DrawGrid *s, const QPoint &pos) { FoldersDrawGridMouseMove(s, pos); };
    FoldersDrawGrid->OnMouseLeave = [this](DrawGrid *s) { FoldersDrawGridMouseLeave(s); };
    FoldersDrawGrid->OnMouseUp
        = [this](DrawGrid *s, Qt::MouseButton b, const QPoint &pos) { FoldersDrawGridMouseUp(s, b, pos); };
    FolderPicturesPB->OnMouseLeave = [this](PaintBox *) { FoldersDrawGridMouseLeave(FoldersDrawGrid); };
    FoldersSeparatorPB->OnMouseLeave = FolderPicturesPB->OnMouseLeave;

    CategoryPopupPanel = makePanel("CategoryPopupPanel");
    categoryDrawPanel = new TMyDrawPanel(CategoryPopupPanel);
    categoryDrawPanel->setObjectName(QStringLiteral("MyDrawPanel1"));
    categoryDrawPanel->SetColor(vcl::clWhite);
    categoryDrawPanel->SetBorderColor(vcl::clBtnShadow);
    // The draw panel fills the category panel completely, and header, grid and separator are its
    // children, not the panel's.
    categoryDrawPanel->SetBorders(false);
    CategoryPB = header(categoryDrawPanel, "CategoryPB", "Colors");
    CategoryDrawGrid = grid(categoryDrawPanel, "CategoryDrawGrid", 5, 5);
    CategorySeparatorPB = separator(categoryDrawPanel, "CategorySeparatorPB");
    CategoryDrawGrid->OnDrawCell = [this](DrawGrid *s, QPainter &p, int c, int r, const QRect &rect) {
        CategoryDrawGridDrawCell(s, p, c, r, rect);
    };
    CategoryDrawGrid->OnDrawOverlay = [this](DrawGrid *s, QPainter &p) { drawHover(s, p); };
    CategoryDrawGrid->OnMouseMove = [this](DrawGrid *s, const QPoint &pos) { CategoryDrawGridMouseMove(s, pos); };
    CategoryDrawGrid->OnMouseLeave = [this](DrawGrid *s) { CategoryDrawGridMouseLeave(s); };
    CategoryDrawGrid->OnMouseUp
        = [this](DrawGrid *s, Qt::MouseButton b, const QPoint &pos) { CategoryDrawGridMouseUp(s, b, pos); };
    CategoryPB->OnMouseLeave = [this](PaintBox *) { CategoryDrawGridMouseLeave(CategoryDrawGrid); };
    CategorySeparatorPB->OnMouseLeave = CategoryPB->OnMouseLeave;
}

void TPopupMenuControlsFrm::FormCreate()
{
    // Qt widgets paint into a back buffer already; the panels need nothing more.
    ApplyLanguage();
    ArrangePopupPanels(true, true, true, true);
}

// Runs from FormCreate and again whenever the language registration calls it. The last argument of
// each lookup is the English text. A size shown in the table header is overwritten by the plain
// caption.
void TPopupMenuControlsFrm::ApplyLanguage()
{
    const QString editorBars = QStringLiteral("Text Editor Toolbars");
    InsertTableCaption = GetLanguageString(editorBars, QStringLiteral("Insert Table"), QStringLiteral("Insert Table"));
    TableSizePrefix = GetLanguageString(editorBars, QStringLiteral("Table"), QStringLiteral("Table"));
    ColorsHeaderPB->Hint = GetLanguageString(editorBars, QStringLiteral("Colors"), QStringLiteral("Colors"));
    CategoryPB->Hint = GetLanguageString(editorBars, QStringLiteral("Colors"), QStringLiteral("Colors"));
    StandardColorsHeaderPB->Hint
        = GetLanguageString(editorBars, QStringLiteral("Standard Colors"), QStringLiteral("Standard Colors"));
    FolderPicturesPB->Hint = GetLanguageString(QStringLiteral("Toolbars"), QStringLiteral("Folder Pictures"),
                                               QStringLiteral("Folder Pictures"));
    TableHeaderPB->Hint = InsertTableCaption;
    // Changing Hint does not by itself request a repaint here, so each header is updated
    // explicitly.
    for (QWidget *header : {static_cast<QWidget *>(ColorsHeaderPB), static_cast<QWidget *>(CategoryPB),
                            static_cast<QWidget *>(StandardColorsHeaderPB), static_cast<QWidget *>(FolderPicturesPB),
                            static_cast<QWidget *>(TableHeaderPB)})
        header->update();
}

int TPopupMenuControlsFrm::separatorHeight() const
{
    if (nativeStyle())
        return 4;
    const widgets::SkinElement *element = FindSkinElement(widgets::RootLookAndFeel().SkinName, QStringLiteral("Bars"),
                                                          QStringLiteral("PopupMenuSeparator"));
    // The 2 added pixels are the white gap above the line that SeparatorPBPaint leaves. A skin
    // without the element gives 2 + 2 = 4, the same as the native height.
    return (element ? element->height : 2) + 2;
}

// Recomputes only the panels asked for, taking scale and skin as they are at the call. In each
// block the heights and grid sizes come first, since the panel's width is the grid's width and
// stack() adds up the heights.
void TPopupMenuControlsFrm::ArrangePopupPanels(bool colours, bool table, bool folders, bool categories)
{
    const int separator = separatorHeight();
    if (colours) {
        setHeight(ColorsHeaderPB, Scaled(22));
        setHeight(StandardColorsHeaderPB, Scaled(24));
        setHeight(SeparatorPB, separator);
        sizeGrid(ColorsDrawGrid, Scaled(17), Scaled(17));
        sizeGrid(StandardColorsDrawGrid, Scaled(17), Scaled(17));
        // With Scaled returning its argument unchanged and a separator of 4, the panel becomes 136
        // wide and 22 + 85 + 24 + 17 + 4 = 152 high.
        const int width = ColorsDrawGrid->width();
        const int height = stack(
            {ColorsHeaderPB, ColorsDrawGrid, StandardColorsHeaderPB, StandardColorsDrawGrid, SeparatorPB}, 0, width);
        setPanelSize(ColorsPopupPanel, QSize(width, height));
    }
    if (table) {
        setHeight(TableHeaderPB, Scaled(22));
        sizeGrid(TableDrawGrid, Scaled(18), Scaled(18));
        const int width = TableDrawGrid->width();
        // Unscaled, 10 columns and 8 rows of 18 give a width of 180 and a height of 22 + 144 =
        // 166.
        setPanelSize(TablePopupPanel, QSize(width, stack({TableHeaderPB, TableDrawGrid}, 0, width)));
    }
    if (folders) {
        setHeight(FolderPicturesPB, Scaled(22));
        setHeight(FoldersSeparatorPB, separator);
        sizeGrid(FoldersDrawGrid, Scaled(24), Scaled(24));
        const int width = FoldersDrawGrid->width();
        setPanelSize(FolderPopupPanel,
                     QSize(width, stack({FolderPicturesPB, FoldersDrawGrid, FoldersSeparatorPB}, 0, width)));
    }
    if (categories) {
        constexpr int Margin = 10;
        setHeight(CategoryPB, Scaled(22));
        setHeight(CategorySeparatorPB, separator);
        sizeGrid(CategoryDrawGrid, Scaled(24), Scaled(20));
        // Read before stack() widens the grid to the full panel. Unscaled this is 5 * 24 = 120,
        // and the panel is 120 + 2 * 10 = 140 wide.
        const int gridWidth = CategoryDrawGrid->width();
        const int width = gridWidth + 2 * Margin;
        const int height = stack({CategoryPB, CategoryDrawGrid, CategorySeparatorPB}, 0, width);
        // The grid keeps its margins; header and separator run the full width.
        CategoryDrawGrid->move(Margin, CategoryDrawGrid->y());
        // stack() has stretched the grid to the panel's width; this restores the width that
        // matches its cells, leaving 10 pixels on either side.
        CategoryDrawGrid->resize(gridWidth, CategoryDrawGrid->height());
        setPanelSize(CategoryPopupPanel, QSize(width, height));
        categoryDrawPanel->setGeometry(0, 0, width, height);
    }
}

void TPopupMenuControlsFrm::HeaderPBPaint(widgets::PaintBox *sender, QPainter &painter)
{
    const QRect r = sender->rect();
    // bottom() is the last row inside the rectangle, so this paints the last two rows: 20 and 21
    // in a header of 22. The coloured area stops just above them.
    painter.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), Qt::white);
    QRect area(r.left(), r.top(), r.width(), r.height() - 2);
    // The height identifies the standard colours header, which has a second white gap above. Its
    // area covers rows 2 to 21 of 24, so both kinds of header show a band of 20 rows. This must
    // match the heights set in ArrangePopupPanels.
    if (r.height() == Scaled(24)) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 2), Qt::white);
        area.setTop(r.top() + 2);
    }
    QFont font = painter.font();
    font.setBold(true);
    painter.setFont(font);
    // The painter's own pen colour remains in use when a skin is active but has no element for
    // this header; the band is then not filled either.
    QColor text = painter.pen().color();
    const widgets::SkinElement *element = nativeStyle()
        ? nullptr
        : FindSkinElement(widgets::RootLookAndFeel().SkinName, QStringLiteral("Ribbon"),
                          QStringLiteral("DropDownGalleryGroupHeader"));
    if (nativeStyle()) {
        painter.fillRect(area, vcl::ToQColor(SchemeColors.LightFillColor));
        text = vcl::ToQColor(SchemeColors.HeaderTextColor);
    } else if (element) {
        painter.fillRect(area, vcl::ToQColor(element->color));
        text = vcl::ToQColor(element->textColor);
    }
    painter.setPen(text);
    painter.setBrush(Qt::NoBrush);
    painter.drawText(r.adjusted(10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sender->Hint);
}

void TPopupMenuControlsFrm::SeparatorPBPaint(widgets::PaintBox *sender, QPainter &painter)
{
    QRect r = sender->rect();
    painter.fillRect(r, Qt::white);
    // The line goes in the third row. At a height of 4 that leaves two white rows above it and one
    // below.
    r.setTop(r.top() + 2);
    const widgets::SkinElement *element = nativeStyle()
        ? nullptr
        : FindSkinElement(widgets::RootLookAndFeel().SkinName, QStringLiteral("Bars"),
                          QStringLiteral("PopupMenuSeparator"));
    if (nativeStyle()) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), vcl::ToQColor(SchemeColors.ShapeColor));
    } else if (element) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), vcl::ToQColor(element->color));
    }
}

// The row count alone chooses the colour table, so only the two text colour grids may be passed:
// the category grid also has 5 rows but its own colours. Column 2 in row 1 gives index 1 * 8 + 2 =
// 10. A null grid, or a point on no cell, gives no colour.
std::optional<vcl::TColor> TPopupMenuControlsFrm::ColorAt(widgets::DrawGrid *grid, const QPoint &pos) const
{
    int c = -1, r = -1;
    if (!grid || !grid->MouseToCell(pos, c, r))
        return std::nullopt;
    if (grid->RowCount() == 5)
        return PopupColors[size_t(r * 8 + c)];
    if (grid->RowCount() == 1)
        return StandardColors[size_t(c)];
    return std::nullopt;
}

void TPopupMenuControlsFrm::CloseOwnerMenu()
{
    if (OwnerMenu)
        OwnerMenu->hide();
    // Nested menus are closed one after another, as hiding the active popup makes the one below it
    // active. The loop stops at the first popup that is not a QMenu and leaves it open.
    while (QWidget *popup = QApplication::activePopupWidget()) {
        if (!qobject_cast<QMenu *>(popup))
            break;
        popup->hide();
    }
}

void TPopupMenuControlsFrm::setHover(widgets::DrawGrid *grid, int col, int row)
{
    // A grid that was never hovered has no entry and reads as NoCell, so clearing it returns early
    // without a repaint.
    const QPoint old = m_hover.value(grid, NoCell);
    const QPoint now(col, row);
    if (old == now)
        return;
    // Stored before the updates below, because drawHover takes the cell to frame from the map.
    m_hover.insert(grid, now);
    // Only the frames change: repaint the two cells, not the grid.
    if (old != NoCell)
        grid->update(grid->CellRect(old.x(), old.y()));
    if (now != NoCell)
        grid->update(grid->CellRect(now.x(), now.y()));
}

void TPopupMenuControlsFrm::drawHover(widgets::DrawGrid *grid, QPainter &painter)
{
    const QPoint cell = m_hover.value(grid, NoCell);
    if (cell == NoCell)
        return;
    const QRect rect = grid->CellRect(cell.x(), cell.y());
    // Category cells are framed around their square only.
    outlineRect(painter, grid == CategoryDrawGrid ? CategorySquare(rect) : rect, HoverFrame);
}

void TPopupMenuControlsFrm::ColorsDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row,
                                                   const QRect &rect)
{
    // Must select the colour in the same way as ColorAt, or the cell shown and the colour returned
    // for it would differ.
    const vcl::TColor color
        = sender->RowCount() == 5 ? PopupColors[size_t(row * 8 + col)] : StandardColors[size_t(col)];
    if (color == CurrentColor)
        frameRect(painter, rect, SelectionFrame, SelectionFill);
    else
        frameRect(painter, rect, Qt::white, Qt::white);
    // The swatch sits 2 pixels inside the cell, so the selection frame and fill stay visible
    // around it: 13x13 in a cell of 17x17.
    frameRect(painter, rect.adjusted(2, 2, -2, -2), PlainFrame, vcl::ToQColor(color));
}

void TPopupMenuControlsFrm::ClearColorHover(widgets::DrawGrid *grid)
{
    setHover(grid, -1, -1);
}

void TPopupMenuControlsFrm::ColorsDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos)
{
    const std::optional<vcl::TColor> color = ColorAt(sender, pos);
    int c = -1, r = -1;
    sender->MouseToCell(pos, c, r);
    // The cell of the current colour already carries the selection frame, so it gets no hover
    // frame.
    if (color && *color != CurrentColor)
        setHover(sender, c, r);
    else
        ClearColorHover(sender);
}

// Marks the rectangle from the top left cell to the given one. Column 2 and row 1 mark 3 columns
// in 2 rows, 6 cells. A value of -1 for either marks nothing, since every index is greater.
void TPopupMenuControlsFrm::MarkTableSelection(int lastColumn, int lastRow)
{
    bool changed = false;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 10; ++c) {
            const qint32 mark = (c > lastColumn || r > lastRow) ? 0 : 1;
            // Compared before the mark is overwritten on the next line. The whole grid is
            // repainted once at the end, and only if some cell differs.
            changed = changed || TableCellMarks[size_t(r)][size_t(c)] != mark;
            TableCellMarks[size_t(r)][size_t(c)] = mark;
        }
    if (changed)
        TableDrawGrid->update();
}

void TPopupMenuControlsFrm::TableDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row,
                                                  const QRect &rect)
{
    Q_UNUSED(sender);
    painter.fillRect(rect, Qt::white);
    // Marked and plain cells keep a white rim of one pixel, so neighbouring boxes do not touch.
    if (TableCellMarks[size_t(row)][size_t(col)] != 0)
        frameRect(painter, rect.adjusted(1, 1, -1, -1), SelectionFrame, SelectionFill);
    else
        frameRect(painter, rect.adjusted(1, 1, -1, -1), PlainFrame, Qt::white);
}

void TPopupMenuControlsFrm::TableDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos)
{
    int c = -1, r = -1;
    sender->MouseToCell(pos, c, r);
    MarkTableSelection(c, r);
    if (c < 0 || r < 0)
        return;
    // Cells count from 0 and sizes from 1: column 2 and row 1 with the prefix "Table" give "Table
    // 3x2".
    const QString text
        = TableSizePrefix + QLatin1Char(' ') + QString::number(c + 1) + QLatin1Char('x') + QString::number(r + 1);
    if (text != TableHeaderPB->Hint) {
        TableHeaderPB->Hint = text;
        // repaint() draws at once instead of waiting for the event loop, so the size keeps up with
        // the mouse. The comparison above avoids this while the pointer stays within one cell.
        TableHeaderPB->repaint();
    }
}

void TPopupMenuControlsFrm::TableHeaderPBMouseEnter(widgets::PaintBox *sender)
{
    Q_UNUSED(sender);
    MarkTableSelection(-1, -1);
    TableHeaderPB->Hint = InsertTableCaption;
    TableHeaderPB->repaint();
}

void TPopupMenuControlsFrm::TableDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button, const QPoint &pos)
{
    Q_UNUSED(button);
    int c = -1, r = -1;
    if (!sender->MouseToCell(pos, c, r))
        return;
    // The menus are closed before the insert callback runs, so whatever it shows or focuses does
    // not compete with an open popup.
    CloseOwnerMenu();
    // Without a callback the type is 0. The last argument of the insertion depends on it: -100 for
    // type 1 and 0 for any other.
    const int type = DefaultTableType ? DefaultTableType() : 0;
    if (InsertDefaultTable)
        InsertDefaultTable(TableTargetEditor, c + 1, r + 1, type, type == 1 ? -100 : 0);
}

// Gives -1 when there is no callback or no focused node. Picture numbers in the grid start at 1,
// so -1 matches no cell.
int TPopupMenuControlsFrm::currentFolderPicture() const
{
    const std::optional<FolderNode> node = FocusedFolderNode ? FocusedFolderNode() : std::nullopt;
    return node ? node->ImageIndex : -1;
}

void TPopupMenuControlsFrm::FoldersDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row,
                                                    const QRect &rect)
{
    Q_UNUSED(sender);
    // Pictures are numbered from 1, so image 0 of the list is not offered. The first cell is 1 and
    // the last, row 5 and column 6, is 5 * 7 + 6 + 1 = 42.
    const int n = row * 7 + col + 1;
    if (n == currentFolderPicture())
        frameRect(painter, rect, SelectionFrame, SelectionFill);
    else
        frameRect(painter, rect, Qt::white, Qt::white);
    const QList<QPixmap> images = TreeImages ? TreeImages() : QList<QPixmap>();
    // A cell beyond the end of the list stays white.
    if (n < images.size()) {
        const QPixmap &picture = images.at(n);
        // The size in device-independent pixels keeps the picture centred on high-density screens
        // too. A 16x16 picture in a 24x24 cell is drawn 4 pixels from the left and the top.
        const QSize size = picture.deviceIndependentSize().toSize();
        painter.drawPixmap(rect.left() + (rect.width() - size.width()) / 2,
                           rect.top() + (rect.height() - size.height()) / 2, picture);
    }
}

void TPopupMenuControlsFrm::FoldersDrawGridMouseLeave(widgets::DrawGrid *sender)
{
    setHover(sender, -1, -1);
}

void TPopupMenuControlsFrm::FoldersDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos)
{
    int c = -1, r = -1;
    // The focused folder's present picture is already framed as selected, so it gets no hover
    // frame.
    if (sender->MouseToCell(pos, c, r) && r * 7 + c + 1 != currentFolderPicture())
        setHover(sender, c, r);
    else
        setHover(sender, -1, -1);
}

void TPopupMenuControlsFrm::FoldersDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button, const QPoint &pos)
{
    Q_UNUSED(button);
    int c = -1, r = -1;
    const bool onCell = sender->MouseToCell(pos, c, r);
    // Called before the cell test, so releasing the button outside the cells closes the menus too.
    if (CloseChangeIconMenus)
        CloseChangeIconMenus();
    if (!onCell)
        return;
    const int n = r * 7 + c + 1;
    // Repeats the bound used for drawing, so a click on an empty cell has no effect.
    const int count = TreeImages ? int(TreeImages().size()) : 0;
    if (n < 0 || n >= count)
        return;
    const std::optional<FolderNode> node = FocusedFolderNode ? FocusedFolderNode() : std::nullopt;
    // Only a node of kind 0 with a nonzero AbsoluteIndex can change its picture, and choosing the
    // picture it already has saves nothing.
    if (!node || node->Kind != 0 || node->AbsoluteIndex == 0 || node->ImageIndex == n)
        return;
    const QString id = QString::number(node->ID);
    // Both the existence test and the save are covered, so a std::exception from either shows the
    // same message and leaves the focused node's picture as it was.
    try {
        if (RecordExists && !RecordExists(id)) {
            vcl::MessageBox::show(GetMessageString(QStringLiteral("Records message1"),
                                                   QStringLiteral("This record has been deleted by another user.")),
                                  vcl::MsgIcon::Warning);
            return;
        }
        if (SaveFolderImageIndex)
            SaveFolderImageIndex(node->ID, n);
    } catch (const std::exception &) {
        vcl::MessageBox::show(GetMessageString(QStringLiteral("Records message3"),
                                               QStringLiteral("Cannot save entry. Database has been blocked by another "
                                                              "user. Please retry this operation in few seconds.")),
                              vcl::MsgIcon::Warning);
        return;
    }
    // Done only after the save has returned, so the displayed picture does not run ahead of the
    // stored one.
    if (SetFocusedImageIndex)
        SetFocusedImageIndex(n);
    sender->update();
}

// The square takes the cell's height and is centred across its width. A cell 24 wide and 20 high
// gives d = 2 and a 20x20 square starting 2 pixels from the left. Cells are expected to be at
// least as wide as they are high.
QRect TPopupMenuControlsFrm::CategorySquare(const QRect &cell)
{
    const int d = (cell.width() - cell.height()) / 2;
    return QRect(cell.left() + d, cell.top(), cell.height(), cell.height());
}

vcl::TColor TPopupMenuControlsFrm::chosenCategoryColor() const
{
    // clNone stands for no choice when the callback is not set.
    return ChosenCategoryColor ? ChosenCategoryColor() : vcl::clNone;
}

void TPopupMenuControlsFrm::CategoryDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row,
                                                     const QRect &rect)
{
    Q_UNUSED(sender);
    const vcl::TColor color = CategoryColors[size_t(row * 5 + col)];
    painter.fillRect(rect, Qt::white);
    const QRect square = CategorySquare(rect);
    if (color == chosenCategoryColor())
        frameRect(painter, square, SelectionFrame, SelectionFill);
    // The side margin of the square also serves as the inset of the swatch. In a 24x20 cell it is
    // 2, so the swatch is 16x16 and a rim of 2 pixels shows the selection behind it.
    const int d = (rect.width() - rect.height()) / 2;
    frameRect(painter, square.adjusted(d, d, -d, -d), vcl::ToQColor(DarkenColor(color)), vcl::ToQColor(color));
}

void TPopupMenuControlsFrm::CategoryDrawGridMouseLeave(widgets::DrawGrid *sender)
{
    setHover(sender, -1, -1);
}

void TPopupMenuControlsFrm::CategoryDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos)
{
    int c = -1, r = -1;
    // The chosen category is already highlighted, so only the other cells get a hover frame.
    if (sender->MouseToCell(pos, c, r) && CategoryColors[size_t(r * 5 + c)] != chosenCategoryColor())
        setHover(sender, c, r);
    else
        setHover(sender, -1, -1);
}

void TPopupMenuControlsFrm::CategoryDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button,
                                                    const QPoint &pos)
{
    Q_UNUSED(button);
    int c = -1, r = -1;
    if (!sender->MouseToCell(pos, c, r))
        return;
    // The colour goes to the callback, and this handler closes no menu itself.
    if (PickCategoryColor)
        PickCategoryColor(CategoryColors[size_t(r * 5 + c)]);
    // The chosen colour is asked for again while painting, so the repaint moves the highlight if
    // the callback changed it.
    sender->update();
}
