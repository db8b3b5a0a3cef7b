#pragma once

#include "shell/DialogForms.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// One block of the Basic Multilingual Plane: its first and last code point
// and its name as the Unicode standard gives it (never translated).
struct TUnicodeBlock
{
    qint32 first;
    qint32 last;
    const char *name;
};

// "All" first, then the blocks of the plane in code-point order.
extern const std::array<TUnicodeBlock, 122> UnicodeBlocks;

// The characters of a font, 28 to a row: a grid of equal cells that share
// its area, drawn by its owner, one cell selected, scrolled a row at a time.
class TSymbolGrid final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int ColCount = 28;
    static constexpr int VisibleRowCount = 8;

    explicit TSymbolGrid(QWidget *parent = nullptr);

    [[nodiscard]] int RowCount() const { return m_rowCount; }
    // Keeps the selection inside the new rows.
    void SetRowCount(int rows);
    [[nodiscard]] int Col() const { return m_col; }
    [[nodiscard]] int Row() const { return m_row; }
    // Selects the cell and scrolls it into view.
    void SelectCell(int col, int row);
    [[nodiscard]] int TopRow() const;
    // The cell's rectangle in the viewport as the grid is scrolled now.
    [[nodiscard]] QRect CellRect(int col, int row) const;

    std::function<void(QPainter &painter, int col, int row, const QRect &rect, bool selected)> OnDrawCell;
    // After every change of the selected cell.
    std::function<void()> OnSelectCell;
    // After every scroll.
    std::function<void()> OnTopLeftChanged;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateScrollRange();

    int m_rowCount = VisibleRowCount;
    int m_col = 0;
    int m_row = 0;
};

// The enlarged copy of the selected character that floats over its cell.
class TZoomPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit TZoomPanel(QWidget *parent);

    QString FontName;
    int Charset = 1;
    // At most one character; empty for none.
    QString CharacterText;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The "Symbol" dialog: a font, one of its character sets and, for Unicode,
// a block; OK inserts the selected character at the caret of the target
// editor in a style made for that font and character set, and keeps the
// choices for the next time.
class TSymbolFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TSymbolFrm(QWidget *parent = nullptr);
    ~TSymbolFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    // Selects the font (entry 0 when it is not installed), the character
    // set when the font offers it, and the cell of the code (0: the first).
    void SelectSymbolFont(int code, const QString &fontName, int charset);
    void RestoreSymbolSettings();
    // The code of a cell of the grid, counted from its first row; past the
    // block's last code for the cells after its end.
    [[nodiscard]] int CellCode(int col, int row) const;

    QString FontName;
    int Charset = 1;
    qint32 FirstCode = 32;
    qint32 LastCode = 0xFFFF;
    QString CharacterCodeText;
    QString NoCharacterText;
    QString UnicodeCodeText;
    TZoomPanel *ZoomPanel = nullptr;
    QPointer<richtext::RichEditor> TargetEditor;
    QString SavedFontName;
    QString SavedCharsetName;
    int SavedCharsetIndex = -1;
    int SavedBlockIndex = -1;
    int SavedColumn = -1;
    int SavedRow = -1;

    QLabel *fontLabel;
    QComboBox *fontComboBox;
    QLabel *charsetLabel;
    QComboBox *charsetComboBox;
    QLabel *blockLabel;
    QComboBox *blockComboBox;
    // The character sets of the font with their codes, never shown.
    QComboBox *cmbCharset;
    QFrame *gridShape;
    TSymbolGrid *dg;
    QLabel *statusLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;

private:
    void fontChanged();
    void hiddenCharsetChanged();
    void charsetChanged(bool fromVisibleList);
    void blockChanged();
    void drawCell(QPainter &painter, int col, int row, const QRect &rect, bool selected);
    void selectCell();
    void insertSymbol();
    // The character of a code as the font in the character set shows it.
    [[nodiscard]] QString characterText(int code) const;
    void fillFontList();
    void fillCharsets(const QString &fontName);

    // Outside Unicode mode: the characters of the codes 32 to 255.
    QStringList m_charsetCharacters;
};

// The open dialog, null while there is none.
extern TSymbolFrm *SymbolFrm;

// The Symbol action opens the dialog.
void InstallSymbolDialog(TRichTextActionsDM &module);
