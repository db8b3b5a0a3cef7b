#pragma once

#include "shell/DialogForms.h"

#include <QList>
#include <QPixmap>

class QLabel;
class QListWidget;
class QPushButton;

// Picks the categories that the diary tree is narrowed to ("No Category"
// for the entries without one). OK writes the data module's CategoryFilter
// and rebuilds the tree; the dialog releases itself when it closes.
class TFilterByCategoryFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TFilterByCategoryFrm(QWidget *parent = nullptr);
    ~TFilterByCategoryFrm() override;

    void ApplyLanguage();
    void FillCategoriesList();

    void cxButton3Click(); // Clear
    void cxButton1Click(); // OK

    QString NoCategoryText = QStringLiteral("No Category");
    QList<QPixmap> CategoryImages;

    QLabel *categoriesLabel;
    QListWidget *categoriesListView;
    QPushButton *clearButton;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TFilterByCategoryFrm *FilterByCategoryFrm;
