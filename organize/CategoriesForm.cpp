/*
 * Shows the cached categories as a checkable, coloured list and lets the user add, edit, delete
 * and reorder them. The check marks are the dialog's result: OK collects them into
 * CheckedCategoryIDs. Deleting and moving go to the database as they happen, and the order option
 * is saved when toggled, so Cancel does not take them back. The rows carry the category ID and
 * colour as item data, which the commands read instead of the cache. Rights from DatabasesDM
 * decide which controls are enabled, and cxListView1Click must run after a change of selection or
 * row count to refresh the buttons.
 */
#include "organize/CategoriesForm.h"

#include "database/Databases.h"
#include "organize/CategoryForm.h"
#include "platform/vcl/Application.h"
#include "settings/OptionsForm.h"
#include "settings/Registry_functions.h"
#include "settings/SmallGroups.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"
#include "shell/PopupMenuControlsForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

// Points to the most recently created dialog and is null when that one is gone.
TCategoriesFrm *CategoriesFrm = nullptr;

namespace {

// Item data slots for what a row does not show as text; ItemColor and ItemID read them back.
constexpr int ColorRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;
// Used for the painted squares and for the list's icon size, so the squares are shown unscaled.
constexpr QSize SquareSize(16, 16);

const QString ExplanationText = QStringLiteral(
    "To assign Categories to the currently selected item, use the checkboxes next to each category.To edit a category, "
    "select the category name and use the commands to the right.");

bool canChangeCategories()
{
    // A missing data module counts as having no right.
    return DatabasesDM && DatabasesDM->rights.CanChangeCategories;
}

bool canChangeData()
{
    return DatabasesDM && DatabasesDM->rights.CanChangeData;
}

// The order of the categories is theirs and the entries' display: moving
// needs both rights.
bool canMoveCategories()
{
    // A true result also proves that DatabasesDM is set, which moveSelected relies on when it
    // calls MoveCategory.
    return canChangeCategories() && canChangeData();
}

} // namespace

TCategoriesFrm::TCategoriesFrm(QWidget *parent)
    : TDialogForm(parent, 21, true)
    , categoriesListView(Named(new QListWidget(this), "cxListView1"))
    , addButton(Named(new QPushButton(QStringLiteral("Add"), this), "cxButton3"))
    , editButton(Named(new QPushButton(QStringLiteral("Edit"), this), "cxButton4"))
    , deleteButton(Named(new QPushButton(QStringLiteral("Delete"), this), "cxButton5"))
    , moveUpButton(Named(new QPushButton(QStringLiteral("Move Up"), this), "cxButton6"))
    , moveDownButton(Named(new QPushButton(QStringLiteral("Move Down"), this), "cxButton7"))
    , commonOrderCheckBox(
          Named(new QCheckBox(QStringLiteral("Apply categories order to all entries"), this), "cxCheckBox1"))
    , explanationLabel(Named(new QLabel(ExplanationText, this), "Label1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    CategoriesFrm = this;
    setObjectName(QStringLiteral("CategoriesFrm"));
    setWindowTitle(QStringLiteral("Categories"));
    categoriesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    categoriesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categoriesListView->setIconSize(SquareSize);
    categoriesListView->setMinimumSize(220, 240);
    // Two filters are needed: Qt sends key presses to the list itself but mouse events to its
    // viewport.
    categoriesListView->installEventFilter(this);
    categoriesListView->viewport()->installEventFilter(this);
    explanationLabel->setWordWrap(true);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(categoriesListView, 0, 0);
    auto *commands = new QVBoxLayout;
    for (QPushButton *button : {addButton, editButton, deleteButton, moveUpButton, moveDownButton})
        commands->addWidget(button);
    commands->addStretch(1);
    grid->addLayout(commands, 0, 1);
    grid->addWidget(commonOrderCheckBox, 1, 0, 1, 2);
    grid->addWidget(explanationLabel, 2, 0, 1, 2);
    grid->addLayout(DialogButtonRow({okButton, cancelButton}), 3, 0, 1, 2);
    resize(420, 420);

    connect(addButton, &QPushButton::clicked, this, &TCategoriesFrm::addCategory);
    connect(editButton, &QPushButton::clicked, this, &TCategoriesFrm::editCategory);
    connect(deleteButton, &QPushButton::clicked, this, &TCategoriesFrm::deleteCategory);
    connect(moveUpButton, &QPushButton::clicked, this, &TCategoriesFrm::moveCategoryUp);
    connect(moveDownButton, &QPushButton::clicked, this, &TCategoriesFrm::moveCategoryDown);
    connect(okButton, &QPushButton::clicked, this, &TCategoriesFrm::acceptCategories);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // Also covers selection by keyboard. Code that blocks the list's signals has to call
    // cxListView1Click itself.
    connect(categoriesListView, &QListWidget::currentRowChanged, this, &TCategoriesFrm::cxListView1Click);
    connect(commonOrderCheckBox, &QCheckBox::toggled, this, &TCategoriesFrm::cxCheckBox1PropertiesChange);
    // The callbacks read the global when they run and do not hold this dialog. The second one
    // dereferences it, so it may run only while a dialog exists.
    RegisterFormColor(
        QStringLiteral("TCategoriesFrm"), [] { return static_cast<QWidget *>(CategoriesFrm); },
        [] { CategoriesFrm->ApplyFormColor(); });

    ApplyFormColor();
    vcl::MessageShowing = true;
    ApplyLanguage();
    // This may fire the toggled handler connected above, which does nothing while the dialog is
    // hidden, so loading the option does not save it again. Without an options form the box starts
    // checked.
    commonOrderCheckBox->setChecked(!OptionsFrm || OptionsFrm->CommonCategoriesOrder);
}

TCategoriesFrm::~TCategoriesFrm()
{
    // A newer dialog may have taken over the global; in that case it is left alone.
    if (CategoriesFrm == this)
        CategoriesFrm = nullptr;
}

void TCategoriesFrm::ApplyLanguage()
{
    // Without a language file the English texts from the constructor remain.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Categories")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    addButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Add")));
    editButton->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Edit")));
    deleteButton->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Delete")));
    moveUpButton->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Move Up")));
    moveDownButton->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Move Down")));
    explanationLabel->setText(
        GetLanguageString(QStringLiteral("Categories"), QStringLiteral("Categories text"), ExplanationText));
    commonOrderCheckBox->setText(
        GetLanguageCaption(QStringLiteral("Categories"), QStringLiteral("Apply categories order to all entries")));
}

qint32 TCategoriesFrm::ItemColor(const QListWidgetItem *item)
{
    return item ? item->data(ColorRole).toInt() : vcl::clNone;
}

int TCategoriesFrm::ItemID(const QListWidgetItem *item)
{
    // 0 stands for no category: addCategory passes it for a new one, and FillCategoriesList reads
    // it as a request to keep the selection.
    return item ? item->data(IdRole).toInt() : 0;
}

QStringList TCategoriesFrm::checkedIds() const
{
    // The result follows the rows, not the order of ticking: rows 7, 3, 5 with 5 ticked first and
    // then 7 give "7", "5".
    QStringList ids;
    for (int row = 0; row < categoriesListView->count(); ++row)
        if (categoriesListView->item(row)->checkState() == Qt::Checked)
            ids.append(QString::number(ItemID(categoriesListView->item(row))));
    return ids;
}

void TCategoriesFrm::FillCategoriesList(int selectID)
{
    categoriesListView->setUpdatesEnabled(false);
    // Clearing and refilling would report row changes for a half-built list, so signals are held
    // back and cxListView1Click is called once at the end.
    const QSignalBlocker blocker(categoriesListView);
    // On the first fill the list is empty and the marks preset by the opener are used. On a refill
    // the marks on screen replace them. Selection and marks must both be read before clear(),
    // which deletes the items.
    if (categoriesListView->count() > 0) {
        if (selectID == 0 && categoriesListView->currentItem())
            selectID = ItemID(categoriesListView->currentItem());
        CheckedCategoryIDs = checkedIds();
        categoriesListView->clear();
        CategoryImages.clear();
    }
    if (DatabasesDM) {
        for (qsizetype i = 0; i < DatabasesDM->categories.records.size(); ++i) {
            // `records` and `ids` are parallel lists: the same index gives a category and its ID.
            const TCategoryRec &category = DatabasesDM->categories.records.at(i);
            const QString id = DatabasesDM->categories.ids.at(i);
            const qint32 color = qint32(category.Color);
            // The call returns an index into CategoryImages, which is used at once to fetch the
            // square for the icon.
            const int image = AddColorSquareImage(CategoryImages, SquareSize, color);
            auto *item = new QListWidgetItem(QIcon(CategoryImages.at(image)), category.Name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setData(ColorRole, color);
            item->setData(IdRole, id.toInt());
            // Marks are matched by ID, so they survive a changed order or name. An ID without a
            // cached category gets no row and drops out the next time the marks are collected.
            item->setCheckState(CheckedCategoryIDs.contains(id) ? Qt::Checked : Qt::Unchecked);
            categoriesListView->addItem(item);
        }
    }
    if (categoriesListView->count() > 0) {
        // Row 0 is the fallback when no ID is wanted or the wanted one is no longer listed.
        int row = 0;
        if (selectID > 0)
            for (int i = 0; i < categoriesListView->count(); ++i)
                if (ItemID(categoriesListView->item(i)) == selectID) {
                    row = i;
                    break;
                }
        categoriesListView->setCurrentRow(row);
        cxListView1Click();
    }
    categoriesListView->setUpdatesEnabled(true);
}

void TCategoriesFrm::cxListView1Click()
{
    // Without the right the buttons keep the disabled state that showEvent gave them.
    if (!canChangeCategories())
        return;
    const int row = categoriesListView->currentItem() ? categoriesListView->currentRow() : -1;
    const bool selected = row >= 0;
    editButton->setEnabled(selected);
    deleteButton->setEnabled(selected);
    // Without both rights the order is only shown.
    moveUpButton->setEnabled(selected && row > 0 && canMoveCategories());
    // Of three rows, row 0 can only move down, row 2 only up and row 1 both ways; a single row can
    // do neither.
    moveDownButton->setEnabled(selected && row < categoriesListView->count() - 1 && canMoveCategories());
}

void TCategoriesFrm::showEvent(QShowEvent *event)
{
    // 0 keeps the current selection if the list already has rows, and otherwise selects the first.
    FillCategoriesList(0);
    // These loops set the buttons by rights alone; the cxListView1Click call below then narrows
    // them by the selection, so it has to come after them.
    for (QPushButton *button : {addButton, editButton, deleteButton})
        button->setEnabled(canChangeCategories());
    for (QPushButton *button : {moveUpButton, moveDownButton})
        button->setEnabled(canMoveCategories());
    // The casts give the braced list one element type, as the two controls are of different
    // classes. Without the data right the check marks can be seen but not changed.
    for (QWidget *control : {static_cast<QWidget *>(categoriesListView), static_cast<QWidget *>(commonOrderCheckBox)})
        control->setEnabled(canChangeData());
    // An empty list or the first item leaves nothing to edit or move up.
    cxListView1Click();
    QDialog::showEvent(event);
}

qint32 TCategoriesFrm::ProposedColor() const
{
    // One flag per palette entry, so CategoryColors may hold at most 25 colours. If the colours at
    // positions 0 and 2 are taken, position 1 is returned. A category colour outside the palette
    // sets no flag.
    bool used[25] = {};
    for (int row = 0; row < categoriesListView->count(); ++row)
        for (size_t i = 0; i < CategoryColors.size(); ++i)
            if (CategoryColors[i] == ItemColor(categoriesListView->item(row)))
                used[i] = true;
    for (size_t i = 0; i < CategoryColors.size(); ++i)
        if (!used[i])
            return CategoryColors[i];
    return CategoryColors[0];
}

void TCategoriesFrm::openCategory(int id, const QString &name, qint32 color)
{
    // The dialog runs modally and is freed when this method returns. An `id` of 0 opens it for a
    // new category.
    std::unique_ptr<TCategoryFrm> dialog(new TCategoryFrm(this));
    dialog->SetChosenColor(color);
    dialog->CategoryID = id;
    dialog->nameEdit->setText(name);
    // The size must be settled before centring. With this window at x 100 and 420 wide, a dialog
    // 300 wide goes to 100 + (420 - 300) / 2 = 160.
    dialog->adjustSize();
    dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
    dialog->exec();
}

void TCategoriesFrm::addCategory()
{
    openCategory(0, QString(), ProposedColor());
}

void TCategoriesFrm::editCategory()
{
    const QListWidgetItem *item = categoriesListView->currentItem();
    if (!item)
        return;
    // Name, ID and colour come from the row, so the cache is not consulted here.
    openCategory(ItemID(item), item->text(), ItemColor(item));
}

void TCategoriesFrm::deleteCategory()
{
    QListWidgetItem *item = categoriesListView->currentItem();
    if (!item || !DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    const QString id = QString::number(ItemID(item));
    const qsizetype index = dm.categories.ids.indexOf(id);
    // The database comes first: if the deletion fails, cache and list stay as they were. An ID
    // that is not in the cache skips both steps and just loses its row.
    if (index >= 0) {
        if (!dm.DeleteCategory(id))
            return;
        dm.categories.RemoveCachedCategory(int(index));
    }
    // takeItem hands ownership to the caller, so the item has to be deleted here.
    delete categoriesListView->takeItem(categoriesListView->row(item));
    // The row count has shrunk, and Move Down depends on it.
    cxListView1Click();
    // Both calls come after the cache has dropped the category, so they work from the new state.
    dm.RedrawEntryCategories();
    dm.PruneCategoryFilter();
}

void TCategoriesFrm::moveSelected(int step)
{
    const int row = categoriesListView->currentItem() ? categoriesListView->currentRow() : -1;
    // The neighbour to change places with; `step` is -1 for up and 1 for down. Row 0 with step -1
    // gives -1, which the next test rejects.
    const int other = row + step;
    if (row < 0 || other < 0 || other >= categoriesListView->count() || !canMoveCategories())
        return;
    QListWidgetItem *a = categoriesListView->item(row);
    QListWidgetItem *b = categoriesListView->item(other);
    // The move is stored before the list changes, so a failure leaves the shown order as it was.
    if (!DatabasesDM->MoveCategory(QString::number(ItemID(a)), QString::number(ItemID(b))))
        return;
    // Taking the row out shifts the current row for a moment; the blocked signals hide that, and
    // cxListView1Click runs once the order is final.
    const QSignalBlocker blocker(categoriesListView);
    // The same item is put back, so its mark, ID and colour travel with it. Moving B down in A, B,
    // C leaves A, C, and inserting at index 2 gives A, C, B; moving it up inserts at 0 and gives
    // B, A, C.
    QListWidgetItem *moved = categoriesListView->takeItem(row);
    categoriesListView->insertItem(other, moved);
    categoriesListView->setCurrentRow(other);
    cxListView1Click();
}

void TCategoriesFrm::moveCategoryUp()
{
    moveSelected(-1);
}

void TCategoriesFrm::moveCategoryDown()
{
    moveSelected(1);
}

void TCategoriesFrm::cxListView1DblClick()
{
    // A double-click does not pass through the buttons, so their disabled state cannot stop it and
    // the right is tested again.
    if (!canChangeCategories())
        return;
    // The current item decides, not the spot that was clicked; with no current item a new category
    // is started.
    if (categoriesListView->currentItem())
        editCategory();
    else
        addCategory();
}

bool TCategoriesFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == categoriesListView->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        cxListView1DblClick();
        // Returning true ends the event here, so the list does not handle the double-click as
        // well.
        return true;
    }
    // The right is tested here because the keys bypass the disabled buttons. Without it, and for
    // keys other than Insert and Delete, the event goes on to the base class.
    if (watched == categoriesListView && event->type() == QEvent::KeyPress && canChangeCategories()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert) {
            addCategory();
            return true;
        }
        // With no current item there is nothing to delete, and the key is passed on.
        if (key == Qt::Key_Delete && categoriesListView->currentItem()) {
            deleteCategory();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCategoriesFrm::cxCheckBox1PropertiesChange()
{
    // A hidden dialog means that the constructor is setting the box, not the user.
    if (!isVisible() || !OptionsFrm)
        return;
    // The option is set before it is saved and the entries are redrawn, so both steps work with
    // the new value. It takes effect without waiting for OK.
    OptionsFrm->CommonCategoriesOrder = commonOrderCheckBox->isChecked();
    SaveCommonCategoriesOrder(SettingsInRegistry());
    if (DatabasesDM)
        DatabasesDM->RedrawEntryCategories();
}

void TCategoriesFrm::acceptCategories()
{
    // Collected before done() so that the list is complete when the opener gets mrOk. After Cancel
    // it may hold the preset or the marks of the last refill.
    CheckedCategoryIDs = checkedIds();
    done(mrOk);
}
