/*
 * Edits one category's name and colour and saves them through the database module. The chosen
 * colour lives in the colour box's Tag: the None actions, the colour dialog and the shared colour
 * panel all write it through SetChosenColor, and saving reads it from there. The panel belongs to
 * another form and is lent to one of two menus while that menu is open. Opening a menu sets up the
 * loan and its callbacks, and closing it, or destroying the dialog, undoes them. CategoryID and
 * the starting values are public, for the caller to set before the dialog is shown.
 */
#include "organize/CategoryForm.h"

#include "database/Databases.h"
#include "organize/CategoriesForm.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/widgets/ControlContainerItem.h"
#include "settings/ColorDialog.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>

TCategoryFrm *CategoryFrm = nullptr;

// Without an application, a main window or the style action the answer is true, so the colour box
// always has a menu to open.
bool MainWindowStandardStyle()
{
    QWidget *main = vcl::Application() ? vcl::Application()->mainWindow() : nullptr;
    const QAction *standard = main ? main->findChild<QAction *>(QStringLiteral("dxBarButtonStandard")) : nullptr;
    return !standard || standard->isChecked();
}

TCategoryFrm::TCategoryFrm(QWidget *parent)
    : TDialogForm(parent, 21, false)
    , propertiesLabel(Named(new QLabel(QStringLiteral("Category properties:"), this), "cxLabel1"))
    , nameLabel(Named(new QLabel(QStringLiteral("Name:"), this), "cxLabel2"))
    , nameEdit(Named(new QLineEdit(this), "cxTextEdit1"))
    , colorLabel(Named(new QLabel(QStringLiteral("Color:"), this), "cxLabel3"))
    , colorComboBox(Named(new TCategoryColorBox(this), "cxComboBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
    , dxBarPopupMenuCategories(Named(new QMenu(this), "dxBarPopupMenuCategories"))
    , dxBarControlContainerCategoriesPanel(new widgets::ControlContainerItem(this))
    , dxBarButtonColorNone(new QAction(QStringLiteral("None"), this))
    , dxBarButtonMoreColors(new QAction(QStringLiteral("More Colors..."), this))
    , dxRibbonPopupMenuCategories(Named(new QMenu(this), "dxRibbonPopupMenuCategories"))
    , dxRibbonControlContainerCategoriesPanel(new widgets::ControlContainerItem(this))
    , dxRibbonButtonColorNone(new QAction(QStringLiteral("None"), this))
{
    // Set before the colour registration below, whose functions reach the dialog through this
    // global.
    CategoryFrm = this;
    setObjectName(QStringLiteral("CategoryFrm"));
    setWindowTitle(QStringLiteral("Category"));
    dxBarButtonColorNone->setObjectName(QStringLiteral("dxBarButtonColorNone"));
    dxBarButtonMoreColors->setObjectName(QStringLiteral("dxBarButtonMoreColors"));
    dxBarControlContainerCategoriesPanel->setObjectName(QStringLiteral("dxBarControlContainerCategoriesPanel"));
    // Checkable so that each menu can tick None when no colour is chosen.
    for (QAction *none : {dxBarButtonColorNone, dxRibbonButtonColorNone})
        none->setCheckable(true);
    dxBarPopupMenuCategories->addAction(dxBarControlContainerCategoriesPanel);
    dxBarPopupMenuCategories->addAction(dxBarButtonColorNone);
    dxBarPopupMenuCategories->addAction(dxBarButtonMoreColors);
    dxRibbonPopupMenuCategories->addAction(dxRibbonControlContainerCategoriesPanel);
    dxRibbonPopupMenuCategories->addAction(dxRibbonButtonColorNone);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    nameEdit->setMinimumWidth(220);

    auto *grid = new QGridLayout(this);
    grid->addWidget(propertiesLabel, 0, 0, 1, 2);
    grid->addWidget(nameLabel, 1, 0);
    grid->addWidget(nameEdit, 1, 1);
    grid->addWidget(colorLabel, 2, 0);
    grid->addWidget(colorComboBox, 2, 1);
    grid->addLayout(DialogButtonRow({okButton, cancelButton}), 3, 0, 1, 2);
    // The layout holds the dialog at its size hint, so it grows or shrinks with translated
    // captions and cannot be resized by hand.
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(nameEdit, &QLineEdit::textChanged, this, &TCategoryFrm::cxTextEdit1PropertiesChange);
    connect(colorComboBox, &TCategoryColorBox::dropDownRequested, this, &TCategoryFrm::cxComboBox1DropDown);
    for (QMenu *menu : {dxBarPopupMenuCategories, dxRibbonPopupMenuCategories}) {
        // The menu is captured because both share one handler, which must know which container is
        // to receive the panel.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { PopupMenuPopup(menu); });
        connect(menu, &QMenu::aboutToHide, this, &TCategoryFrm::PopupMenuCloseUp);
    }
    connect(dxBarButtonColorNone, &QAction::triggered, this, &TCategoryFrm::dxBarButtonColorNoneClick);
    connect(dxRibbonButtonColorNone, &QAction::triggered, this, &TCategoryFrm::dxBarButtonColorNoneClick);
    connect(dxBarButtonMoreColors, &QAction::triggered, this, &TCategoryFrm::dxBarButtonMoreColorsClick);
    connect(okButton, &QPushButton::clicked, this, &TCategoryFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The functions read the global instead of capturing this dialog, so the first one returns
    // null once the dialog is gone.
    RegisterFormColor(
        QStringLiteral("TCategoryFrm"), [] { return static_cast<QWidget *>(CategoryFrm); },
        [] { CategoryFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TCategoryFrm::~TCategoryFrm()
{
    // The dialog can be destroyed with a menu still open; the panel must leave the container, and
    // the callbacks that capture this dialog must go, before its members do.
    PopupMenuCloseUp();
    // A newer dialog may have taken over the global, which then must stay.
    if (CategoryFrm == this)
        CategoryFrm = nullptr;
}

void TCategoryFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Categories"), QStringLiteral("Category")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    propertiesLabel->setText(AddColon(GetLanguageString(
        QStringLiteral("Categories"), QStringLiteral("Category properties"), QStringLiteral("Category properties"))));
    nameLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Name"))));
    colorLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Color"))));
    const QString none = GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("None"));
    dxBarButtonColorNone->setText(none);
    dxRibbonButtonColorNone->setText(none);
    dxBarButtonMoreColors->setText(
        AddEllipsis(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("More Colors"))));
}

void TCategoryFrm::showEvent(QShowEvent *event)
{
    // textChanged does not fire for a name that was empty from the start, so the OK button's state
    // is worked out here too; a new category opens with OK disabled.
    cxTextEdit1PropertiesChange();
    QDialog::showEvent(event);
}

void TCategoryFrm::cxTextEdit1PropertiesChange()
{
    // A name of spaces is a name.
    okButton->setEnabled(!nameEdit->text().isEmpty());
}

// Tag is a plain field that repaints nothing when written, hence the update. Change the colour
// through here, or the box goes on showing the old one.
void TCategoryFrm::SetChosenColor(qint32 color)
{
    colorComboBox->Tag = color;
    colorComboBox->update();
}

void TCategoryFrm::cxComboBox1DropDown()
{
    // Asked at each drop-down, so a change of the main window's style takes effect the next time.
    // popup() returns at once; the choice arrives later through the actions or the panel's
    // callback.
    QMenu *menu = MainWindowStandardStyle() ? dxBarPopupMenuCategories : dxRibbonPopupMenuCategories;
    menu->popup(colorComboBox->mapToGlobal(colorComboBox->rect().bottomLeft()));
}

// Runs on aboutToShow, before the menu appears, so that the panel is already in place. The
// container is kept in m_lending for PopupMenuCloseUp to empty.
void TCategoryFrm::PopupMenuPopup(QMenu *menu)
{
    TPopupMenuControlsFrm *panels = PopupMenuControlsFrm;
    const bool standard = menu == dxBarPopupMenuCategories;
    m_lending = standard ? dxBarControlContainerCategoriesPanel : dxRibbonControlContainerCategoriesPanel;
    (standard ? dxBarButtonColorNone : dxRibbonButtonColorNone)->setChecked(colorComboBox->Tag == vcl::clNone);
    if (panels) {
        m_lending->setControl(panels->CategoryPopupPanel);
        panels->ArrangePopupPanels(false, false, false, true);
        panels->OwnerMenu = menu;
        // The panel asks for the current colour and reports a pick through these two functions.
        // Both use this dialog, so they may not outlive the loan.
        panels->ChosenCategoryColor = [this] { return colorComboBox->Tag; };
        panels->PickCategoryColor = [this, panels](vcl::TColor color) {
            SetChosenColor(color);
            panels->CloseOwnerMenu();
        };
    }
    colorComboBox->setFocus();
}

// Called when either menu hides and again from the destructor. m_lending is null when nothing is
// lent, which makes a repeated call harmless and keeps this dialog from clearing callbacks it did
// not set.
void TCategoryFrm::PopupMenuCloseUp()
{
    if (!m_lending)
        return;
    m_lending->setControl(nullptr);
    m_lending = nullptr;
    // The panels' form is looked up again, as it may be gone by the time the menu closes.
    if (TPopupMenuControlsFrm *panels = PopupMenuControlsFrm) {
        panels->ChosenCategoryColor = nullptr;
        panels->PickCategoryColor = nullptr;
    }
}

void TCategoryFrm::dxBarButtonColorNoneClick()
{
    SetChosenColor(vcl::clNone);
}

void TCategoryFrm::dxBarButtonMoreColorsClick()
{
    const vcl::GuardedMessageShowing showing;
    // clNone is a marker and not a colour to start from, so the colour dialog then opens on white.
    const QColor initial = colorComboBox->Tag == vcl::clNone ? QColor(Qt::white) : vcl::ToQColor(colorComboBox->Tag);
    const QColor picked = ChooseColor(initial, this);
    // A cancelled choice comes back as an invalid colour and leaves Tag as it was, clNone
    // included.
    if (picked.isValid())
        SetChosenColor(vcl::RGB(picked.red(), picked.green(), picked.blue()));
}

// Saves under CategoryID, where 0 stands for a new category. The dialog closes only after a
// successful save.
void TCategoryFrm::cxButton1Click()
{
    if (!DatabasesDM)
        return;
    const int id = DatabasesDM->SaveCategory(CategoryID, nameEdit->text(), colorComboBox->Tag);
    // An ID of zero or less means nothing was saved: the dialog stays open with the name and
    // colour as entered.
    if (id <= 0)
        return;
    // The list of categories is refilled only if its dialog exists; it gets the saved ID, which
    // for a new category differs from CategoryID.
    if (CategoriesFrm)
        CategoriesFrm->FillCategoriesList(id);
    DatabasesDM->RedrawEntryCategories();
    done(mrOk);
}
