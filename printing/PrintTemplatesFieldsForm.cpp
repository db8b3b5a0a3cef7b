/*
 * Lets the user pick one field caption from a sorted list and hands it back as text. The caller
 * fills the list with SetFields, runs the dialog and then reads SelectedField, which must happen
 * while the dialog still exists. A global pointer names the current instance.
 */
#include "printing/PrintTemplatesFieldsForm.h"

#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TPrintTemplatesFieldsFrm *PrintTemplatesFieldsFrm = nullptr;

TPrintTemplatesFieldsFrm::TPrintTemplatesFieldsFrm(QWidget *parent)
    : TDialogForm(parent, 26, false)
{
    setObjectName(QStringLiteral("PrintTemplatesFieldsFrm"));
    setWindowTitle(QStringLiteral("Insert Field"));
    auto *layout = new QVBoxLayout(this);
    selectLabel
        = new QLabel(AddColon(GetLanguageString(QStringLiteral("Print"), QStringLiteral("Select Field from the list"),
                                                QStringLiteral("Select Field from the list"))),
                     this);
    selectLabel->setObjectName(QStringLiteral("cxLabel1"));
    fieldsListView = new QListWidget(this);
    fieldsListView->setObjectName(QStringLiteral("cxListView1"));
    // Sorting makes a row's position differ from the caption's place in the caller's list, so the
    // choice is returned as text and not as an index.
    fieldsListView->setSortingEnabled(true);
    fieldsListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fieldsListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    okButton = new QPushButton(GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")),
                               this);
    okButton->setObjectName(QStringLiteral("cxButton1"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(
        GetLanguageString(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")), this);
    cancelButton->setObjectName(QStringLiteral("cxButton2"));
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // A double click does the same as selecting a row and pressing OK.
    connect(fieldsListView, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(selectLabel);
    layout->addWidget(fieldsListView);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    ApplyWindowColor(this);
    resize(300, 280);
}

TPrintTemplatesFieldsFrm::~TPrintTemplatesFieldsFrm()
{
    // The check keeps the destruction of one picker from clearing the pointer to another.
    if (PrintTemplatesFieldsFrm == this)
        PrintTemplatesFieldsFrm = nullptr;
}

void TPrintTemplatesFieldsFrm::SetFields(const QStringList &captions)
{
    fieldsListView->clear();
    fieldsListView->addItems(captions);
    // The first row after sorting is selected, so OK gives a caption at once. An empty list leaves
    // nothing selected, and SelectedField then returns an empty string.
    if (fieldsListView->count() > 0)
        fieldsListView->setCurrentRow(0);
}

QString TPrintTemplatesFieldsFrm::SelectedField() const
{
    const QList<QListWidgetItem *> selected = fieldsListView->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}
