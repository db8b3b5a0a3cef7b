/*
 * Fills a checkable list from the data module's categories and turns the ticked rows into the list
 * of ids that filters the diary tree. showEvent refills the list at every showing, so ticks from
 * an earlier one are gone. The OK handler reads the ids back from the rows, stores them in
 * DatabasesDM and only then reloads the tree. ApplyLanguage has to run before the list is filled,
 * because the first row takes its caption from NoCategoryText.
 */
#include "organize/FilterByCategoryForm.h"

#include "database/Databases.h"
#include "platform/vcl/Application.h"
#include "platform/vcl/MessageBox.h"
#include "records/DiaryView.h"
#include "records/TreeLoading.h"
#include "shell/ColorScheme.h"
#include "shell/DialogForms.h"
#include "shell/Drawing.h"
#include "shell/Helpers.h"
#include "shell/Localization_functions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

TFilterByCategoryFrm *FilterByCategoryFrm = nullptr;

namespace {

// Qt::UserRole itself holds the row's color, so the category id goes one role higher.
constexpr int IdRole = Qt::UserRole + 1;
constexpr QSize SquareSize(16, 16);

} // namespace

TFilterByCategoryFrm::TFilterByCategoryFrm(QWidget *parent)
    : TDialogForm(parent, 21, true)
    , categoriesLabel(Named(new QLabel(QStringLiteral("Categories:"), this), "Label31"))
    , categoriesListView(Named(new QListWidget(this), "cxListView1"))
    , clearButton(Named(new QPushButton(QStringLiteral("Clear"), this), "cxButton3"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    // Set before RegisterFormColor, whose callbacks reach the dialog through this pointer.
    FilterByCategoryFrm = this;
    setObjectName(QStringLiteral("FilterByCategoryFrm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Filter by Category"));
    categoriesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    categoriesListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categoriesListView->setIconSize(SquareSize);
    categoriesListView->setMinimumSize(240, 240);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout(this);
    grid->addWidget(categoriesLabel, 0, 0);
    grid->addWidget(categoriesListView, 1, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clearButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    grid->addLayout(buttons, 2, 0);

    connect(clearButton, &QPushButton::clicked, this, &TFilterByCategoryFrm::cxButton3Click);
    connect(okButton, &QPushButton::clicked, this, &TFilterByCategoryFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // The callbacks capture nothing and read the global, so the first one gives null once the
    // dialog is gone. The second dereferences it unchecked and may run only while the dialog
    // exists.
    RegisterFormColor(
        QStringLiteral("TFilterByCategoryFrm"), [] { return static_cast<QWidget *>(FilterByCategoryFrm); },
        [] { FilterByCategoryFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

TFilterByCategoryFrm::~TFilterByCategoryFrm()
{
    // Another dialog may have taken over the pointer meanwhile; then it must stay.
    if (FilterByCategoryFrm == this)
        FilterByCategoryFrm = nullptr;
}

void TFilterByCategoryFrm::ApplyLanguage()
{
    // The English text is set first because the early return below would otherwise leave whatever
    // an earlier language put there.
    NoCategoryText = QStringLiteral("No Category");
    if (!LanguageFile())
        return;
    NoCategoryText = GetLanguageCaption(QStringLiteral("Categories"), QStringLiteral("No Category"));
    setWindowTitle(GetLanguageCaption(QStringLiteral("Toolbars"), QStringLiteral("Filter by Category")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    clearButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Clear")));
    categoriesLabel->setText(AddColon(GetLanguageCaption(QStringLiteral("Common"), QStringLiteral("Categories"))));
}

void TFilterByCategoryFrm::FillCategoriesList()
{
    categoriesListView->clear();
    CategoryImages.clear();
    // AddColorSquareImage puts the square into CategoryImages and returns its index, so the images
    // are cleared together with the rows above. The list takes ownership of the item in addItem.
    auto add = [this](const QString &name, qint32 color, int id) {
        const int image = AddColorSquareImage(CategoryImages, SquareSize, color);
        auto *item = new QListWidgetItem(QIcon(CategoryImages.at(image)), name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setData(Qt::UserRole, color);
        item->setData(IdRole, id);
        item->setCheckState(Qt::Unchecked);
        categoriesListView->addItem(item);
    };
    // Id 0 stands for entries without a category and comes first, so the list has a row even
    // without a data module.
    add(NoCategoryText, vcl::clNone, 0);
    // records and ids run in parallel: the same index gives a category's name and color in one and
    // its id in the other.
    if (DatabasesDM)
        for (qsizetype i = 0; i < DatabasesDM->categories.records.size(); ++i)
            add(DatabasesDM->categories.records.at(i).Name, qint32(DatabasesDM->categories.records.at(i).Color),
                DatabasesDM->categories.ids.at(i).toInt());
    categoriesListView->setCurrentRow(0);
}

void TFilterByCategoryFrm::showEvent(QShowEvent *event)
{
    vcl::MessageShowing = true;
    FillCategoriesList();
    QDialog::showEvent(event);
}

void TFilterByCategoryFrm::cxButton3Click()
{
    // Only the ticks go. The dialog stays open and the stored filter is unchanged.
    for (int row = 0; row < categoriesListView->count(); ++row)
        categoriesListView->item(row)->setCheckState(Qt::Unchecked);
}

void TFilterByCategoryFrm::cxButton1Click()
{
    // Ids are kept as strings in row order: with "No Category" and a category of id 7 ticked, the
    // result is "0", "7".
    QStringList ids;
    for (int row = 0; row < categoriesListView->count(); ++row)
        if (categoriesListView->item(row)->checkState() == Qt::Checked)
            ids.append(QString::number(categoriesListView->item(row)->data(IdRole).toInt()));
    // An empty filter means no filtering, as the find window also reads it, so OK refuses an empty
    // choice and leaves the dialog open.
    if (ids.isEmpty()) {
        vcl::MessageBox::show(
            GetMessageString(QStringLiteral("Categories message2"),
                             QStringLiteral("You need to select at least one category to apply filter.")),
            vcl::MsgIcon::Warning);
        return;
    }
    if (!DatabasesDM)
        return;
    // ReloadDiaryTree takes no argument, so the new filter has to be in place before the call.
    DatabasesDM->categories.filter = ids;
    if (DiaryView)
        ReloadDiaryTree();
    done(mrOk);
}
