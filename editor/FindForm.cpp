/*
 * Runs the modeless search dialog, whose two tabs edit one search request held by the actions
 * module. ShowFindDialog creates the dialog when RVFindFrm is null and calls Retarget, which sets
 * the editor and window before showing; the show event then fills the controls from the module.
 * The search and replace buttons first go through takeSearchRequest, which writes the visible tab
 * back to the module and stores it, and then work on TargetEditor. When the dialog or its window
 * loses the activation, a delayed check decides whether to close. Closing clears RVFindFrm at
 * once, ahead of the object's deletion, so a new dialog can be opened straight away.
 */
#include "editor/FindForm.h"

#include "editor/FindReplace.h"
#include "editor/RichTextActions.h"
#include "editor/SearchHistory.h"
#include "platform/richtext/RichEditor.h"
#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using richtext::RichEditor;

TRVFindFrm *RVFindFrm = nullptr;

namespace {

constexpr int HelpTopicFind = 5;

QComboBox *historyCombo(QWidget *page, const char *name)
{
    auto *combo = Named(new QComboBox(page), name);
    // Has to come before setCompleter: a box that is not editable has no line edit to hold a
    // completer, and making it editable installs a default one.
    combo->setEditable(true);
    // The text stays as typed: no completion, and the history is kept by the
    // dialog, not by the box.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMinimumWidth(260);
    return combo;
}

// Signals are blocked so that updateButtons does not run on a half-filled box; the caller updates
// the buttons afterwards. The edit text is set last because adding the first item to an empty box
// makes that item current and puts its text in the edit field.
void copyCombo(const QComboBox *from, QComboBox *to)
{
    const QSignalBlocker blocker(to);
    to->clear();
    for (int i = 0; i < from->count(); ++i)
        to->addItem(from->itemText(i));
    to->setEditText(from->currentText());
}

// Works like copyCombo, with signals blocked and the text set after the items. The text need not
// be one of the items.
void fillCombo(QComboBox *combo, const QStringList &items, const QString &text)
{
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(items);
    combo->setEditText(text);
}

// The selection up to its first line break.
QString firstSelectedLine(const RichEditor *editor)
{
    // Qt's selectedText marks a paragraph break with U+2029 rather than a newline, so the loop
    // tests for the Unicode separators too. A selection of two paragraphs, "one" and "two", gives
    // "one"; a selection that begins with a break gives an empty text.
    QString text = editor->textCursor().selectedText();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            text.truncate(i);
            break;
        }
    }
    return text;
}

QString caption(const char *section, const char *key)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(key));
}

} // namespace

// Cuts characters up to U+0020 from both ends and keeps those inside. For a tab, a space, "a b"
// and a space, from stops at 2 and to at 5, which leaves "a b". A text of blanks alone ends with
// from equal to to and gives an empty result. The dialog uses the result just to test whether
// there is anything to search for. Unlike QString::trimmed, this keeps a no-break space.
QString TrimmedSearchText(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= u' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= u' ')
        --to;
    return text.mid(from, to - from);
}

TRVFindFrm::TRVFindFrm(TRichTextActionsDM &module, QWidget *owner)
    : TDialogForm(owner, HelpTopicFind, false)
    , pageControl(Named(new QTabWidget(this), "cxPageControl1"))
    , findPage(Named(new QWidget(pageControl), "cxTabSheet1"))
    , replacePage(Named(new QWidget(pageControl), "cxTabSheet2"))
    , findTextLabel(Named(new QLabel(QStringLiteral("Text to find:"), findPage), "Label3"))
    , findTextComboBox(historyCombo(findPage, "cxComboBox3"))
    , findWholeWordsCheckBox(Named(new QCheckBox(QStringLiteral("Whole words only"), findPage), "cxCheckBox3"))
    , findCaseSensitiveCheckBox(Named(new QCheckBox(QStringLiteral("Case sensitive"), findPage), "cxCheckBox4"))
    , findNextButton(Named(new QPushButton(QStringLiteral("Find Next"), findPage), "cxButton5"))
    , findCancelButton(Named(new QPushButton(QStringLiteral("Cancel"), findPage), "cxButton6"))
    , replaceFindTextLabel(Named(new QLabel(QStringLiteral("Text to find:"), replacePage), "Label1"))
    , replaceFindTextComboBox(historyCombo(replacePage, "cxComboBox1"))
    , replaceWithLabel(Named(new QLabel(QStringLiteral("Replace with:"), replacePage), "Label2"))
    , replaceWithComboBox(historyCombo(replacePage, "cxComboBox2"))
    , replaceWholeWordsCheckBox(Named(new QCheckBox(QStringLiteral("Whole words only"), replacePage), "cxCheckBox1"))
    , replaceCaseSensitiveCheckBox(Named(new QCheckBox(QStringLiteral("Case sensitive"), replacePage), "cxCheckBox2"))
    , replaceFindNextButton(Named(new QPushButton(QStringLiteral("Find Next"), replacePage), "cxButton1"))
    , replaceButton(Named(new QPushButton(QStringLiteral("Replace"), replacePage), "cxButton2"))
    , replaceAllButton(Named(new QPushButton(QStringLiteral("Replace All"), replacePage), "cxButton3"))
    , replaceCancelButton(Named(new QPushButton(QStringLiteral("Cancel"), replacePage), "cxButton4"))
    , m_module(module)
{
    // Set before the colour registration below, whose callbacks reach the dialog through this
    // pointer.
    RVFindFrm = this;
    setObjectName(QStringLiteral("RVFindFrm"));
    // ShowFindDialog keeps no pointer of its own to the new dialog, so closing is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setWindowTitle(QStringLiteral("Find and Replace"));
    pageControl->addTab(findPage, QStringLiteral("Find"));
    pageControl->addTab(replacePage, QStringLiteral("Replace"));
    findTextLabel->setBuddy(findTextComboBox);
    replaceFindTextLabel->setBuddy(replaceFindTextComboBox);
    replaceWithLabel->setBuddy(replaceWithComboBox);

    auto *find = new QGridLayout(findPage);
    find->addWidget(findTextLabel, 0, 0);
    find->addWidget(findTextComboBox, 0, 1);
    find->addWidget(findWholeWordsCheckBox, 1, 1);
    find->addWidget(findCaseSensitiveCheckBox, 2, 1);
    find->addWidget(findNextButton, 0, 2);
    find->addWidget(findCancelButton, 1, 2);
    find->setRowStretch(3, 1);

    auto *replace = new QGridLayout(replacePage);
    replace->addWidget(replaceFindTextLabel, 0, 0);
    replace->addWidget(replaceFindTextComboBox, 0, 1);
    replace->addWidget(replaceWithLabel, 1, 0);
    replace->addWidget(replaceWithComboBox, 1, 1);
    replace->addWidget(replaceWholeWordsCheckBox, 2, 1);
    replace->addWidget(replaceCaseSensitiveCheckBox, 3, 1);
    replace->addWidget(replaceFindNextButton, 0, 2);
    replace->addWidget(replaceButton, 1, 2);
    replace->addWidget(replaceAllButton, 2, 2);
    replace->addWidget(replaceCancelButton, 3, 2);
    replace->setRowStretch(4, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    // The dialog follows its size hint and cannot be resized by hand, so it grows by itself when
    // translated captions are longer.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The replacement box is left out because its text does not affect the buttons: replacing with
    // nothing is allowed.
    for (QComboBox *combo : {findTextComboBox, replaceFindTextComboBox})
        connect(combo, &QComboBox::currentTextChanged, this, &TRVFindFrm::updateButtons);
    // Connected after the tabs were added, since adding the first tab already emits
    // currentChanged.
    connect(pageControl, &QTabWidget::currentChanged, this, &TRVFindFrm::pageChanged);
    connect(findNextButton, &QPushButton::clicked, this, &TRVFindFrm::findNext);
    connect(replaceFindNextButton, &QPushButton::clicked, this, &TRVFindFrm::findNext);
    connect(replaceButton, &QPushButton::clicked, this, &TRVFindFrm::replace);
    connect(replaceAllButton, &QPushButton::clicked, this, &TRVFindFrm::replaceAll);
    connect(findCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(replaceCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    findNextButton->setDefault(true);
    // The dialog works on the module's search request: it goes with it.
    connect(&m_module, &QObject::destroyed, this, [this] { delete this; });
    // Another editor of its window taking the focus is searched from then on.
    connect(&m_module, &TRichTextActionsDM::targetEditorChanged, this, [this](RichEditor *editor) {
        // Editors in other windows are ignored, and a null editor leaves the last target in place.
        // The buttons are updated because the new editor may be read-only where the old one was
        // not.
        if (editor && OwnerForm && editor->window() == OwnerForm) {
            TargetEditor = editor;
            updateButtons();
        }
    });

    // The second callback uses RVFindFrm without testing it, so the registration has to end
    // whenever the pointer is cleared. Both done and the destructor do the two together.
    RegisterFormColor(
        QStringLiteral("TRVFindFrm"), [] { return static_cast<QWidget *>(RVFindFrm); },
        [] { RVFindFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
    updateButtons();
}

TRVFindFrm::~TRVFindFrm()
{
    // After a normal close done has already cleared the pointer. This covers deletion without
    // done, as when the parent window or the module is destroyed. The comparison matters because a
    // newer dialog may by then own the pointer and the registration under the same name.
    if (RVFindFrm == this) {
        RVFindFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TRVFindFrm"));
    }
}

void TRVFindFrm::ApplyLanguage()
{
    // Without a language file the English captions given in the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Find and Replace", "Find and Replace"));
    pageControl->setTabText(FindPage, caption("Toolbars", "Find"));
    pageControl->setTabText(ReplacePage, caption("Text Editor Toolbars", "Replace"));
    for (QPushButton *button : {findNextButton, replaceFindNextButton})
        button->setText(caption("Text Editor Toolbars", "Find Next"));
    for (QPushButton *button : {findCancelButton, replaceCancelButton})
        button->setText(caption("Buttons", "Cancel"));
    replaceButton->setText(caption("Text Editor Toolbars", "Replace"));
    replaceAllButton->setText(caption("Find and Replace", "Replace All"));
    for (QLabel *label : {findTextLabel, replaceFindTextLabel})
        label->setText(AddColon(caption("Find and Replace", "Text to find")));
    replaceWithLabel->setText(AddColon(caption("Find and Replace", "Replace with")));
    for (QCheckBox *box : {findWholeWordsCheckBox, replaceWholeWordsCheckBox})
        box->setText(caption("Find and Replace", "Whole words only"));
    for (QCheckBox *box : {findCaseSensitiveCheckBox, replaceCaseSensitiveCheckBox})
        box->setText(caption("Find and Replace", "Case sensitive"));
}

void TRVFindFrm::InitFindDialog()
{
    // The last search text is the fallback; a selection in the target editor wins over it.
    // TargetEditor must therefore be set before the dialog is shown, as Retarget does.
    QString text = m_module.FindText;
    if (TargetEditor && TargetEditor->textCursor().hasSelection())
        text = firstSelectedLine(TargetEditor);
    fillCombo(findTextComboBox, m_module.SearchHistory, text);
    fillCombo(replaceFindTextComboBox, m_module.SearchHistory, text);
    fillCombo(replaceWithComboBox, m_module.ReplaceHistory, m_module.ReplaceText);
    for (QCheckBox *box : {findWholeWordsCheckBox, replaceWholeWordsCheckBox})
        box->setChecked(m_module.WholeWords);
    for (QCheckBox *box : {findCaseSensitiveCheckBox, replaceCaseSensitiveCheckBox})
        box->setChecked(m_module.CaseSensitive);
    // Needed here because fillCombo blocks the signals that would otherwise update the buttons.
    updateButtons();
    textCombo()->setFocus();
}

void TRVFindFrm::Retarget(RichEditor *target, QWidget *ownerForm, int page)
{
    // The event filter follows the window, so that deactivating the current owner, and not a
    // former one, can close the dialog.
    if (ownerForm != OwnerForm) {
        if (OwnerForm)
            OwnerForm->removeEventFilter(this);
        if (ownerForm)
            ownerForm->installEventFilter(this);
        OwnerForm = ownerForm;
        // Kept above its window and gone with it.
        if (ownerForm && parentWidget() != ownerForm)
            setParent(ownerForm, windowFlags());
    }
    TargetEditor = target;
    if (ownerForm)
        move(ownerForm->pos());
    // If the tab differs from the current one, this runs pageChanged, which carries the typed text
    // and choices over to it.
    pageControl->setCurrentIndex(page);
    // Read before show, because a dialog that is already visible gets no show event: its boxes
    // keep what was typed, and the focus has to be set below. A change of parent above hides the
    // dialog, so show then fills it afresh from the module.
    const bool shown = isVisible();
    show();
    raise();
    activateWindow();
    if (shown)
        textCombo()->setFocus();
}

QComboBox *TRVFindFrm::textCombo() const
{
    return pageControl->currentIndex() == ReplacePage ? replaceFindTextComboBox : findTextComboBox;
}

// Copies the state of the tab being left to the one being entered, so both seem to share one set
// of fields. With page equal to ReplacePage, the find tab's text, history and two choices go to
// the replace tab. Enter then triggers the Find Next button of the new tab.
void TRVFindFrm::pageChanged(int page)
{
    const bool toReplace = page == ReplacePage;
    copyCombo(toReplace ? findTextComboBox : replaceFindTextComboBox,
              toReplace ? replaceFindTextComboBox : findTextComboBox);
    (toReplace ? replaceWholeWordsCheckBox : findWholeWordsCheckBox)
        ->setChecked((toReplace ? findWholeWordsCheckBox : replaceWholeWordsCheckBox)->isChecked());
    (toReplace ? replaceCaseSensitiveCheckBox : findCaseSensitiveCheckBox)
        ->setChecked((toReplace ? findCaseSensitiveCheckBox : replaceCaseSensitiveCheckBox)->isChecked());
    (toReplace ? replaceFindNextButton : findNextButton)->setDefault(true);
    updateButtons();
}

void TRVFindFrm::updateButtons()
{
    findNextButton->setEnabled(!TrimmedSearchText(findTextComboBox->currentText()).isEmpty());
    const bool replaceText = !TrimmedSearchText(replaceFindTextComboBox->currentText()).isEmpty();
    replaceFindNextButton->setEnabled(replaceText);
    // A document that may not be changed is only searched.
    const bool writable = !TargetEditor || !TargetEditor->isReadOnly();
    replaceButton->setEnabled(replaceText && writable);
    replaceAllButton->setEnabled(replaceText && writable);
}

bool TRVFindFrm::takeSearchRequest()
{
    QComboBox *combo = textCombo();
    if (TrimmedSearchText(combo->currentText()).isEmpty())
        return false;
    const bool onReplacePage = combo == replaceFindTextComboBox;
    UpdateHistoryCombo(m_module.SearchHistory, combo);
    // Read from the box after the history update and not trimmed here, so blanks at the ends count
    // in the search.
    m_module.FindText = combo->currentText();
    m_module.CaseSensitive = (onReplacePage ? replaceCaseSensitiveCheckBox : findCaseSensitiveCheckBox)->isChecked();
    m_module.WholeWords = (onReplacePage ? replaceWholeWordsCheckBox : findWholeWordsCheckBox)->isChecked();
    // A search from the find tab leaves the stored replacement and its history untouched.
    if (onReplacePage) {
        // A blank replacement is valid and is stored below, but it does not enter the history.
        if (!TrimmedSearchText(replaceWithComboBox->currentText()).isEmpty())
            UpdateHistoryCombo(m_module.ReplaceHistory, replaceWithComboBox);
        m_module.ReplaceText = replaceWithComboBox->currentText();
    }
    m_module.SaveSearchSettings(SettingsInRegistry());
    return true;
}

// The request must be taken first, since FindNextInEditor reads the case and whole-word choices
// from the module. If the editor is gone, its QPointer is null and the search returns at once.
void TRVFindFrm::findNext()
{
    if (takeSearchRequest())
        FindNextInEditor(TargetEditor, m_module.FindText, true);
}

// One click either replaces or searches. With "cat" as the text, a first click selects the next
// hit, a second replaces it if it reads exactly "cat", and a third moves on. A selected "Cat" is
// skipped by searching further. The request is stored even when the editor is missing or
// read-only.
void TRVFindFrm::replace()
{
    if (!takeSearchRequest() || !TargetEditor || TargetEditor->isReadOnly())
        return;
    // Only the very text searched for is replaced, whatever the case choice.
    if (TargetEditor->textCursor().selectedText() == m_module.FindText)
        TargetEditor->insertText(m_module.ReplaceText);
    else
        FindNextInEditor(TargetEditor, m_module.FindText, true);
}

void TRVFindFrm::replaceAll()
{
    if (!takeSearchRequest() || !TargetEditor || TargetEditor->isReadOnly())
        return;
    const int count = ReplaceAllInEditor(TargetEditor, m_module.FindText, m_module.ReplaceText, ModuleSearchOptions());
    const QString english = QStringLiteral("Search completed. %s strings replaced.");
    QString text = GetMessageString(QStringLiteral("Application message5"), english);
    // A translation without the placeholder is dropped for the English text, so indexOf below
    // cannot return -1. A count of 3 gives "Search completed. 3 strings replaced."; a count of 0
    // is reported as well.
    if (!text.contains(QLatin1String("%s")))
        text = english;
    text.replace(text.indexOf(QLatin1String("%s")), 2, QString::number(count));
    // Stays in scope while the box is up. The box takes the activation from this dialog, and
    // closeUnlessActive keeps the dialog open while vcl::MessageShowing is set.
    const vcl::GuardedMessageShowing showing;
    vcl::MessageBox::show(text, vcl::MsgIcon::Information);
}

void TRVFindFrm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; filling the boxes then would discard what the user has typed.
    if (!event->spontaneous())
        InitFindDialog();
    TDialogForm::showEvent(event);
}

void TRVFindFrm::done(int result)
{
    // Done before the base call because the deletion on close is deferred: a ShowFindDialog in
    // between must create a new dialog rather than reuse this one. Delayed calls of
    // closeUnlessActive also see the cleared pointer and do nothing.
    if (RVFindFrm == this) {
        RVFindFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TRVFindFrm"));
    }
    if (OwnerForm)
        OwnerForm->removeEventFilter(this);
    TDialogForm::done(result);
}

void TRVFindFrm::closeUnlessActive()
{
    // Both windows can queue a check, so one may arrive after the dialog has closed.
    if (RVFindFrm != this || !isVisible())
        return;
    // Null when another program has the activation; none of the exceptions below then holds unless
    // a message is showing, and the dialog closes.
    QWidget *active = QApplication::activeWindow();
    // A message of the program keeps the dialog; so does its own window.
    if (vcl::MessageShowing || qobject_cast<QMessageBox *>(active) || active == this
        || (OwnerForm && active == OwnerForm))
        return;
    reject();
}

// At the time of the deactivation the next active window is not yet known, so the check waits for
// the event loop. With this as the timer's context, the call is dropped if the dialog is deleted
// first.
bool TRVFindFrm::event(QEvent *event)
{
    if (event->type() == QEvent::WindowDeactivate)
        QTimer::singleShot(0, this, [this] { closeUnlessActive(); });
    return TDialogForm::event(event);
}

// Watches the owner window in the same way and passes the event on, so the window still handles
// it.
bool TRVFindFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == OwnerForm && event->type() == QEvent::WindowDeactivate)
        QTimer::singleShot(0, this, [this] { closeUnlessActive(); });
    return TDialogForm::eventFilter(watched, event);
}

void ShowFindDialog(TRichTextActionsDM &module, RichEditor *target, QWidget *ownerForm, int page)
{
    // The constructor stores the new dialog in RVFindFrm, so the result of new is not needed. A
    // dialog that is already open is reused and keeps the module it was created with.
    if (!RVFindFrm)
        new TRVFindFrm(module, ownerForm);
    RVFindFrm->Retarget(target, ownerForm, page);
}
