#pragma once

#include "shell/DialogForms.h"

#include <QString>

#include <functional>

class QCheckBox;
class QImage;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

// What the dialog changes on the main window besides the program-wide look
// and feel and the skin palette: whether the skin paints the window frames,
// and the repaint of every window in the new colours (saving the main
// window's settings when asked).
struct ColorSchemeHost
{
    std::function<bool()> skinWindowFrame;
    std::function<void(bool on)> setSkinWindowFrame;
    std::function<void(bool save)> setWindowColor;
};

// The choice of the program's colour scheme: the desktop's native colours,
// or a skin with, for the vector skins, one of its palettes. Every choice is
// shown at once on all windows; OK keeps and saves it, any other way out puts
// back the scheme that was in force when the dialog opened.
class TColorSchemeFrm final : public TDialogForm
{
    Q_OBJECT

public:
    TColorSchemeFrm(const ColorSchemeHost &host, QWidget *parent = nullptr);
    ~TColorSchemeFrm() override;

    void ApplyFormColor();
    void ApplyLanguage();
    void FillSkinGallery();
    void FillPaletteGallery();
    // Four bands of equal height (a quarter of the bitmap's, rounded down)
    // across the full width, the palette's colours from the top; false for
    // an empty name, no bitmap or a skin and palette the program does not know.
    static bool PaintPalettePreview(const QString &skinName, const QString &paletteName, QImage *bitmap);
    void ApplyColorScheme(bool nativeStyle, const QString &skinName, bool skinWindowFrame, const QString &paletteName);

    // Both radio buttons.
    void schemeRadioButtonClick();
    void dxGallerySkinsItemClick();
    void dxGalleryPalettesItemClick(QListWidgetItem *item);
    void windowFrameCheckBoxChange();
    void okButtonClick();
    void cancelButtonClick();

    QLabel *introLabel;
    QRadioButton *nativeRadioButton;
    QRadioButton *skinRadioButton;
    QTreeWidget *skinGallery;
    QListWidget *paletteGallery;
    QLabel *paletteHintLabel;
    QCheckBox *windowFrameCheckBox;
    QPushButton *okButton;
    QPushButton *cancelButton;

    int DesignClientWidth = 0;
    int DesignClientHeight = 0;
    bool OkPressed = false;
    bool InitialNativeStyle = false;
    bool InitialSkinWindowFrame = false;
    QString InitialSkinName;
    QString InitialPaletteName;

    // The checked items, or null.
    [[nodiscard]] QTreeWidgetItem *checkedSkinItem() const;
    [[nodiscard]] QListWidgetItem *checkedPaletteItem() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // The choice the dialog shows, applied.
    void applyChoice();
    void restoreClientSize();
    [[nodiscard]] bool shown() const;

    ColorSchemeHost m_host;
    // Set while the galleries are filled or checked by the dialog itself, so
    // that only the user's choices run the click handlers.
    bool m_filling = false;
    bool m_closed = false;
    // The skin whose palettes the palette gallery holds.
    QString m_paletteSkin;
};

extern TColorSchemeFrm *ColorSchemeFrm;

// The Color Scheme command: the dialog over `over`, modal, released when it closes.
void ShowColorSchemeDialog(const ColorSchemeHost &host, QWidget *over);
