#pragma once

#include "shell/DialogForms.h"

#include <QList>
#include <QPixmap>
#include <QStringList>

class QCheckBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The Categories dialog: picks the categories of the selected entries with
// its check boxes and manages the diary's categories, each change written at
// once. The opener presets CheckedCategoryIDs, reads it after mrOk and
// releases the dialog.
class TCategoriesFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TCategoriesFrm(QWidget *parent = nullptr);
    ~TCategoriesFrm() override;

    void ApplyLanguage();
    // Refills the list from the categories cache keeping the check marks and
    // the selection (`selectID` when above 0).
    void FillCategoriesList(int selectID);

    void addCategory();      // Add
    void editCategory();     // Edit
    void deleteCategory();   // Delete
    void moveCategoryUp();   // Move Up
    void moveCategoryDown(); // Move Down
    void acceptCategories(); // OK
    void cxListView1Click();
    void cxListView1DblClick();
    void cxCheckBox1PropertiesChange();

    // Category IDs as decimal text: what to show checked; after OK, every
    // checked category in list order.
    QStringList CheckedCategoryIDs;
    QList<QPixmap> CategoryImages;

    QListWidget *categoriesListView;
    QPushButton *addButton;
    QPushButton *editButton;
    QPushButton *deleteButton;
    QPushButton *moveUpButton;
    QPushButton *moveDownButton;
    QCheckBox *commonOrderCheckBox;
    QLabel *explanationLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;

    // The category colour and ID an item carries.
    [[nodiscard]] static qint32 ItemColor(const QListWidgetItem *item);
    [[nodiscard]] static int ItemID(const QListWidgetItem *item);
    // The first palette colour no item uses, else the first one.
    [[nodiscard]] qint32 ProposedColor() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QStringList checkedIds() const;
    void openCategory(int id, const QString &name, qint32 color);
    void moveSelected(int step);
};

extern TCategoriesFrm *CategoriesFrm;
