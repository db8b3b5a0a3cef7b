#pragma once

#include "platform/vcl/Application.h"
#include "platform/vcl/Color.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QMenu;
class TMyDrawPanel;
class TSecondStartReceiver;

namespace ipc {
struct CopyData;
}
namespace widgets {
class DrawGrid;
class PaintBox;
} // namespace widgets

// #RRGGBB as the program keeps colours (red in the low byte).
[[nodiscard]] constexpr vcl::TColor WebColor(quint32 rrggbb)
{
    return vcl::RGB(int(rrggbb >> 16), int(rrggbb >> 8), int(rrggbb));
}

extern const std::array<vcl::TColor, 40> PopupColors;
extern const std::array<vcl::TColor, 8> StandardColors;
extern const std::array<vcl::TColor, 25> CategoryColors;

// 1 for the cells of the insert-table grid inside the size now hovered.
extern std::array<std::array<qint32, 10>, 8> TableCellMarks;

// The hidden form that holds the shared drop-down panels. Its fixed caption is
// how a second start finds the running copy; it receives that start's path.
class TPopupMenuControlsFrm final
    : public QWidget
    , public vcl::MessageHandler
{
    Q_OBJECT

public:
    explicit TPopupMenuControlsFrm(QWidget *parent = nullptr);
    ~TPopupMenuControlsFrm() override;

    // False when another copy already listens under the caption.
    [[nodiscard]] bool isReceiving() const;

    // A path received from a second start; returns the message result.
    qint64 ReceiveCopyData(quint64 senderWParam, const ipc::CopyData &data);

    bool handleMessage(vcl::TMessage &message) override;

    // Where a received path goes: the data module's OpenDatabaseFile.
    std::function<void(const QString &path)> OpenDatabaseFile;

    void FormCreate();
    void ApplyLanguage();
    // Sizes the chosen panels for the form's pixels per inch and the scheme.
    void ArrangePopupPanels(bool colours, bool table, bool folders, bool categories);
    // S(n) of the layout: a size at 96 dpi scaled to PixelsPerInch.
    [[nodiscard]] int Scaled(int n) const { return PixelsPerInch * n / 96; }
    int PixelsPerInch = 96;

    QString InsertTableCaption;
    QString TableSizePrefix;
    // Set by the borrowers (see the borrowing steps of each panel).
    vcl::TColor CurrentColor = vcl::clNone;
    QPointer<QMenu> OwnerMenu;
    QPointer<QWidget> TableTargetEditor;

    // The colour under a point of one of the colour grids.
    [[nodiscard]] std::optional<vcl::TColor> ColorAt(widgets::DrawGrid *grid, const QPoint &pos) const;
    // Closes the borrowing menu and every menu above it.
    void CloseOwnerMenu();

    // The editing actions insert a picked table.
    std::function<int()> DefaultTableType;
    std::function<void(QWidget *editor, int cols, int rows, int tableType, int width)> InsertDefaultTable;

    // The main window's diary tree as the folder panel sees it.
    struct FolderNode
    {
        qint64 ID = 0;
        int Kind = 0; // 0 folder, 1 entry
        int ImageIndex = 0;
        int AbsoluteIndex = 0; // 0 is the root
    };
    std::function<std::optional<FolderNode>()> FocusedFolderNode;
    // Sets the focused node's image index and repaints the tree.
    std::function<void(int imageIndex)> SetFocusedImageIndex;
    // The tree's picture list (TreeImageListPNG).
    std::function<QList<QPixmap>()> TreeImages;
    std::function<void()> CloseChangeIconMenus;
    std::function<bool(const QString &id)> RecordExists;
    // Writes the folder's picture number; throws when the write fails.
    std::function<void(qint64 id, int imageIndex)> SaveFolderImageIndex;

    // The category dialog: its colour box's chosen colour, and the pick
    // (store it, close the dialog's menus, repaint the box).
    std::function<vcl::TColor()> ChosenCategoryColor;
    std::function<void(vcl::TColor color)> PickCategoryColor;

    QWidget *ColorsPopupPanel;
    widgets::PaintBox *ColorsHeaderPB;
    widgets::DrawGrid *ColorsDrawGrid;
    widgets::PaintBox *StandardColorsHeaderPB;
    widgets::DrawGrid *StandardColorsDrawGrid;
    widgets::PaintBox *SeparatorPB;

    QWidget *TablePopupPanel;
    widgets::PaintBox *TableHeaderPB;
    widgets::DrawGrid *TableDrawGrid;

    QWidget *FolderPopupPanel;
    widgets::PaintBox *FolderPicturesPB;
    widgets::DrawGrid *FoldersDrawGrid;
    widgets::PaintBox *FoldersSeparatorPB;

    QWidget *CategoryPopupPanel;
    TMyDrawPanel *categoryDrawPanel;
    widgets::PaintBox *CategoryPB;
    widgets::DrawGrid *CategoryDrawGrid;
    widgets::PaintBox *CategorySeparatorPB;

    // Handlers of the layout.
    void HeaderPBPaint(widgets::PaintBox *sender, QPainter &painter);
    void SeparatorPBPaint(widgets::PaintBox *sender, QPainter &painter);
    void ColorsDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row, const QRect &rect);
    void ColorsDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos);
    void ClearColorHover(widgets::DrawGrid *grid);
    void MarkTableSelection(int lastColumn, int lastRow);
    void TableDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row, const QRect &rect);
    void TableDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos);
    void TableDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button, const QPoint &pos);
    void TableHeaderPBMouseEnter(widgets::PaintBox *sender);
    void FoldersDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row, const QRect &rect);
    void FoldersDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos);
    void FoldersDrawGridMouseLeave(widgets::DrawGrid *sender);
    void FoldersDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button, const QPoint &pos);
    void CategoryDrawGridDrawCell(widgets::DrawGrid *sender, QPainter &painter, int col, int row, const QRect &rect);
    void CategoryDrawGridMouseMove(widgets::DrawGrid *sender, const QPoint &pos);
    void CategoryDrawGridMouseLeave(widgets::DrawGrid *sender);
    void CategoryDrawGridMouseUp(widgets::DrawGrid *sender, Qt::MouseButton button, const QPoint &pos);

    // The square of a category cell: as high as the cell, centred across it.
    [[nodiscard]] static QRect CategorySquare(const QRect &cell);

private:
    void buildPanels();
    [[nodiscard]] int separatorHeight() const;
    [[nodiscard]] int currentFolderPicture() const;
    [[nodiscard]] vcl::TColor chosenCategoryColor() const;
    void setHover(widgets::DrawGrid *grid, int col, int row);
    void drawHover(widgets::DrawGrid *grid, QPainter &painter);

    TSecondStartReceiver *m_receiver;
    // The cell with a hover frame, per grid; -1 when none.
    QHash<widgets::DrawGrid *, QPoint> m_hover;
};

extern TPopupMenuControlsFrm *PopupMenuControlsFrm;
