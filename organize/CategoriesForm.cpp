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

TCategoriesFrm *CategoriesFrm = nullptr;

namespace {

constexpr int ColorRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;
constexpr QSize SquareSize(16, 16);

const QString ExplanationText = QStringLiteral(
    "To assign Categories to the currently selected item, use the checkboxes next to each category.To edit a category, "
    "select the category name and use the commands to the right.");

bool canChangeCategories()
{
    return DatabasesDM && DatabasesDM->rights.CanChangeCategories;
}

bool canChangeData()
{
    return DatabasesDM && DatabasesDM->rights.CanChangeData;
}

} // namespace

TCategoriesFrm::TCategoriesFrm(QWidget *parent)
    : TDialogForm(parent, 21, true)
    , cxListView1(Named(new QListWidget(this), "cxListView1"))
    , cxButton3(Named(new QPushButton(QStringLiteral("Add"), this), "cxButton3"))
    , cxButton4(Named(new QPushButton(QStringLiteral("Edit"), this), "cxButton4"))
    , cxButton5(Named(new QPushButton(QStringLiteral("Delete"), this), "cxButton5"))
    , cxButton6(Named(new QPushButton(QStringLiteral("Move Up"), this), "cxButton6"))
    , cxButton7(Named(new QPushButton(QStringLiteral("Move Down"), this), "cxButton7"))
    , cxCheckBox1(Named(new QCheckBox(QStringLiteral("Apply categories order to all entries"), this), "cxCheckBox1"))
    , Label1(Named(new QLabel(ExplanationText, this), "Label1"))
    , cxButton1(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cxButton2(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    CategoriesFrm = this;
    setObjectName(QStringLiteral("CategoriesFrm"));
    setWindowTitle(QStringLiteral("Categories"));
    cxListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxListView1->setIconSize(SquareSize);
    cxListView1->setMinimumSize(220, 240);
    cxListView1->installEventFilter(this);
    cxListView1->viewport()->installEventFilter(this);
    Label1->setWordWrap(true);
    cxButton1->setDefault(true);
    SetButtonGlyph(cxButton1, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cxButton2, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(cxListView1, 0, 0);
    auto *commands = new QVBoxLayout;
    for (QPushButton *button : {cxButton3, cxButton4, cxButton5, cxButton6, cxButton7})
        commands->addWidget(button);
    commands->addStretch(1);
    grid->addLayout(commands, 0, 1);
    grid->addWidget(cxCheckBox1, 1, 0, 1, 2);
    grid->addWidget(Label1, 2, 0, 1, 2);
    grid->addLayout(DialogButtonRow({cxButton1, cxButton2}), 3, 0, 1, 2);
    resize(420, 420);

    connect(cxButton3, &QPushButton::clicked, this, &TCategoriesFrm::cxButton3Click);
    connect(cxButton4, &QPushButton::clicked, this, &TCategoriesFrm::cxButton4Click);
    connect(cxButton5, &QPushButton::clicked, this, &TCategoriesFrm::cxButton5Click);
    connect(cxButton6, &QPushButton::clicked, this, &TCategoriesFrm::cxButton6Click);
    connect(cxButton7, &QPushButton::clicked, this, &TCategoriesFrm::cxButton7Click);
    connect(cxButton1, &QPushButton::clicked, this, &TCategoriesFrm::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(cxListView1, &QListWidget::currentRowChanged, this, &TCategoriesFrm::cxListView1Click);
    connect(cxCheckBox1, &QCheckBox::toggled, this, &TCategoriesFrm::cxCheckBox1PropertiesChange);
    RegisterFormColor(
        QStringLiteral("TCategoriesFrm"), [] { return static_cast<QWidget *>(CategoriesFrm); },
        [] { CategoriesFrm->ApplyFormColor(); });

    ApplyFormColor();
    vcl::MessageShowing = true;
    ApplyLanguage();
    cxCheckBox1->setChecked(!OptionsFrm || OptionsFrm->CommonCategoriesOrder);
}

TCategoriesFrm::~TCategoriesFrm()
{
    if (CategoriesFrm == this)
        CategoriesFrm = nullptr;
}

void TCategoriesFrm::ApplyLanguage()
{
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Categories")));
    cxButton1->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cxButton2->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    cxButton3->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Add")));
    cxButton4->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Edit")));
    cxButton5->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Delete")));
    cxButton6->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Move Up")));
    cxButton7->setText(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Move Down")));
    Label1->setText(
        GetLanguageString(QStringLiteral("Categories"), QStringLiteral("Categories text"), ExplanationText));
    cxCheckBox1->setText(
        GetLanguageCaption(QStringLiteral("Categories"), QStringLiteral("Apply categories order to all entries")));
}

qint32 TCategoriesFrm::ItemColor(const QListWidgetItem *item)
{
    return item ? item->data(ColorRole).toInt() : vcl::clNone;
}

int TCategoriesFrm::ItemID(const QListWidgetItem *item)
{
    return item ? item->data(IdRole).toInt() : 0;
}

QStringList TCategoriesFrm::checkedIds() const
{
    QStringList ids;
    for (int row = 0; row < cxListView1->count(); ++row)
        if (cxListView1->item(row)->checkState() == Qt::Checked)
            ids.append(QString::number(ItemID(cxListView1->item(row))));
    return ids;
}

void TCategoriesFrm::FillCategoriesList(int selectID)
{
    cxListView1->setUpdatesEnabled(false);
    const QSignalBlocker blocker(cxListView1);
    if (cxListView1->count() > 0) {
        if (selectID == 0 && cxListView1->currentItem())
            selectID = ItemID(cxListView1->currentItem());
        CheckedCategoryIDs = checkedIds();
        cxListView1->clear();
        CategoryImages.clear();
    }
    if (DatabasesDM) {
        for (qsizetype i = 0; i < DatabasesDM->categories.records.size(); ++i) {
            const TCategoryRec &category = DatabasesDM->categories.records.at(i);
            const QString id = DatabasesDM->categories.ids.at(i);
            const qint32 color = qint32(category.Color);
            const int image = AddColorSquareImage(CategoryImages, SquareSize, color);
            auto *item = new QListWidgetItem(QIcon(CategoryImages.at(image)), category.Name);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setData(ColorRole, color);
            item->setData(IdRole, id.toInt());
            item->setCheckState(CheckedCategoryIDs.contains(id) ? Qt::Checked : Qt::Unchecked);
            cxListView1->addItem(item);
        }
    }
    if (cxListView1->count() > 0) {
        int row = 0;
        if (selectID > 0)
            for (int i = 0; i < cxListView1->count(); ++i)
                if (ItemID(cxListView1->item(i)) == selectID) {
                    row = i;
                    break;
                }
        cxListView1->setCurrentRow(row);
        cxListView1Click();
    }
    cxListView1->setUpdatesEnabled(true);
}

void TCategoriesFrm::cxListView1Click()
{
    if (!canChangeCategories())
        return;
    const int row = cxListView1->currentItem() ? cxListView1->currentRow() : -1;
    const bool selected = row >= 0;
    cxButton4->setEnabled(selected);
    cxButton5->setEnabled(selected);
    // Moving stays a data change: without that right the order is only shown.
    cxButton6->setEnabled(selected && row > 0 && canChangeData());
    cxButton7->setEnabled(selected && row < cxListView1->count() - 1 && canChangeData());
}

void TCategoriesFrm::showEvent(QShowEvent *event)
{
    FillCategoriesList(0);
    for (QPushButton *button : {cxButton3, cxButton4, cxButton5})
        button->setEnabled(canChangeCategories());
    for (QWidget *control : {static_cast<QWidget *>(cxButton6), static_cast<QWidget *>(cxButton7),
                             static_cast<QWidget *>(cxListView1), static_cast<QWidget *>(cxCheckBox1)})
        control->setEnabled(canChangeData());
    // An empty list or the first item leaves nothing to edit or move up.
    cxListView1Click();
    QDialog::showEvent(event);
}

qint32 TCategoriesFrm::ProposedColor() const
{
    bool used[25] = {};
    for (int row = 0; row < cxListView1->count(); ++row)
        for (size_t i = 0; i < CategoryColors.size(); ++i)
            if (CategoryColors[i] == ItemColor(cxListView1->item(row)))
                used[i] = true;
    for (size_t i = 0; i < CategoryColors.size(); ++i)
        if (!used[i])
            return CategoryColors[i];
    return CategoryColors[0];
}

void TCategoriesFrm::openCategory(int id, const QString &name, qint32 color)
{
    std::unique_ptr<TCategoryFrm> dialog(new TCategoryFrm(this));
    dialog->SetChosenColor(color);
    dialog->CategoryID = id;
    dialog->cxTextEdit1->setText(name);
    dialog->adjustSize();
    dialog->move(x() + (width() - dialog->width()) / 2, y() + (height() - dialog->height()) / 2);
    dialog->exec();
}

void TCategoriesFrm::cxButton3Click()
{
    openCategory(0, QString(), ProposedColor());
}

void TCategoriesFrm::cxButton4Click()
{
    const QListWidgetItem *item = cxListView1->currentItem();
    if (!item)
        return;
    openCategory(ItemID(item), item->text(), ItemColor(item));
}

void TCategoriesFrm::cxButton5Click()
{
    QListWidgetItem *item = cxListView1->currentItem();
    if (!item || !DatabasesDM)
        return;
    TDatabasesDM &dm = *DatabasesDM;
    const QString id = QString::number(ItemID(item));
    const qsizetype index = dm.categories.ids.indexOf(id);
    if (index >= 0) {
        if (!dm.DeleteCategory(id))
            return;
        dm.categories.RemoveCachedCategory(int(index));
    }
    delete cxListView1->takeItem(cxListView1->row(item));
    cxListView1Click();
    dm.RedrawEntryCategories();
    dm.PruneCategoryFilter();
}

void TCategoriesFrm::moveSelected(int step)
{
    const int row = cxListView1->currentItem() ? cxListView1->currentRow() : -1;
    const int other = row + step;
    if (row < 0 || other < 0 || other >= cxListView1->count() || !DatabasesDM)
        return;
    QListWidgetItem *a = cxListView1->item(row);
    QListWidgetItem *b = cxListView1->item(other);
    if (!DatabasesDM->MoveCategory(QString::number(ItemID(a)), QString::number(ItemID(b))))
        return;
    const QSignalBlocker blocker(cxListView1);
    QListWidgetItem *moved = cxListView1->takeItem(row);
    cxListView1->insertItem(other, moved);
    cxListView1->setCurrentRow(other);
    cxListView1Click();
}

void TCategoriesFrm::cxButton6Click()
{
    moveSelected(-1);
}

void TCategoriesFrm::cxButton7Click()
{
    moveSelected(1);
}

void TCategoriesFrm::cxListView1DblClick()
{
    if (!canChangeCategories())
        return;
    if (cxListView1->currentItem())
        cxButton4Click();
    else
        cxButton3Click();
}

bool TCategoriesFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxListView1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        cxListView1DblClick();
        return true;
    }
    if (watched == cxListView1 && event->type() == QEvent::KeyPress && canChangeCategories()) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert) {
            cxButton3Click();
            return true;
        }
        if (key == Qt::Key_Delete && cxListView1->currentItem()) {
            cxButton5Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCategoriesFrm::cxCheckBox1PropertiesChange()
{
    if (!isVisible() || !OptionsFrm)
        return;
    OptionsFrm->CommonCategoriesOrder = cxCheckBox1->isChecked();
    SaveCommonCategoriesOrder(SettingsInRegistry());
    if (DatabasesDM)
        DatabasesDM->RedrawEntryCategories();
}

void TCategoriesFrm::cxButton1Click()
{
    CheckedCategoryIDs = checkedIds();
    done(mrOk);
}
