#pragma once

#include "organize/CategoryColorBox.h"
#include "shell/DialogForms.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace widgets {
class ControlContainerItem;
}

// Edits the name and colour of one category (CategoryID 0: a new one).
class TCategoryFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TCategoryFrm(QWidget *parent = nullptr);
    ~TCategoryFrm() override;

    void ApplyLanguage();

    void cxTextEdit1PropertiesChange();
    // The colour menu below the colour box, of the main window's bar style.
    void cxComboBox1DropDown();
    void PopupMenuPopup(QMenu *menu);
    void PopupMenuCloseUp();
    void dxBarButtonColorNoneClick();
    void dxBarButtonMoreColorsClick();
    void SetChosenColor(qint32 color);
    void cxButton1Click();

    int CategoryID = 0;

    QLabel *propertiesLabel;
    QLabel *nameLabel;
    QLineEdit *nameEdit;
    QLabel *colorLabel;
    TCategoryColorBox *colorComboBox;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QMenu *dxBarPopupMenuCategories;
    widgets::ControlContainerItem *dxBarControlContainerCategoriesPanel;
    QAction *dxBarButtonColorNone;
    QAction *dxBarButtonMoreColors;
    QMenu *dxRibbonPopupMenuCategories;
    widgets::ControlContainerItem *dxRibbonControlContainerCategoriesPanel;
    QAction *dxRibbonButtonColorNone;

protected:
    void showEvent(QShowEvent *event) override;

private:
    widgets::ControlContainerItem *m_lending = nullptr;
};

extern TCategoryFrm *CategoryFrm;

// Whether the main window shows its classic bars (its "Standard Style" is down).
[[nodiscard]] bool MainWindowStandardStyle();
