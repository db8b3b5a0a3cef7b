#pragma once

#include "shell/DialogForms.h"

class QLabel;
class QListWidget;
class QPushButton;

// The picker of a Field Name or Field Value placeholder: the field captions,
// sorted by text.
class TPrintTemplatesFieldsFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TPrintTemplatesFieldsFrm(QWidget *parent = nullptr);
    ~TPrintTemplatesFieldsFrm() override;

    // Fills the list and selects its first row.
    void SetFields(const QStringList &captions);
    // The chosen caption; empty when no row is selected.
    [[nodiscard]] QString SelectedField() const;

    QLabel *selectLabel;
    QListWidget *fieldsListView;
    QPushButton *okButton;
    QPushButton *cancelButton;
};

extern TPrintTemplatesFieldsFrm *PrintTemplatesFieldsFrm;
