#pragma once

#include "shell/DialogForms.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// The editors' modeless "Find and Replace" dialog: it searches the editor it
// was opened on, stays above the windows, and goes away as soon as neither
// it nor the window it was opened from is active.
class TRVFindFrm final : public TDialogForm
{
    Q_OBJECT

public:
    enum Page { FindPage = 0, ReplacePage = 1 };

    explicit TRVFindFrm(TRichTextActionsDM &module, QWidget *owner = nullptr);
    ~TRVFindFrm() override;

    void ApplyLanguage();
    // Fills both pages from the module's search request and the target's
    // selection; run whenever the dialog is shown.
    void InitFindDialog();
    // Retargets the dialog to a window and its editor: it moves to the
    // window's top-left corner and shows the page.
    void Retarget(richtext::RichEditor *target, QWidget *ownerForm, int page);

    // Find Next of the page shown.
    void findNext();
    void replace();
    void replaceAll();

    QPointer<richtext::RichEditor> TargetEditor;
    QPointer<QWidget> OwnerForm;

    QTabWidget *pageControl;
    QWidget *findPage;
    QWidget *replacePage;
    QLabel *findTextLabel;
    QComboBox *findTextComboBox;
    QCheckBox *findWholeWordsCheckBox;
    QCheckBox *findCaseSensitiveCheckBox;
    QPushButton *findNextButton;
    QPushButton *findCancelButton;
    QLabel *replaceFindTextLabel;
    QComboBox *replaceFindTextComboBox;
    QLabel *replaceWithLabel;
    QComboBox *replaceWithComboBox;
    QCheckBox *replaceWholeWordsCheckBox;
    QCheckBox *replaceCaseSensitiveCheckBox;
    QPushButton *replaceFindNextButton;
    QPushButton *replaceButton;
    QPushButton *replaceAllButton;
    QPushButton *replaceCancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void pageChanged(int page);
    void updateButtons();
    // Takes the page's texts and choices into the search request and stores
    // it; false when there is nothing to search for.
    bool takeSearchRequest();
    [[nodiscard]] QComboBox *textCombo() const;
    // Closes the dialog when neither it nor its window is active (a message
    // of the program being up keeps it).
    void closeUnlessActive();

    TRichTextActionsDM &m_module;
    int m_page = FindPage;
};

// The open dialog, null while there is none.
extern TRVFindFrm *RVFindFrm;

// Opens the dialog on the page, creating it when there is none.
void ShowFindDialog(TRichTextActionsDM &module, richtext::RichEditor *target, QWidget *ownerForm, int page);

// The text without the blanks and control characters at either end.
[[nodiscard]] QString TrimmedSearchText(const QString &text);
