/*
 * Lists the clipboard formats the target editor can paste and pastes the one the user picks. The
 * list is rebuilt when the dialog is shown, so TargetEditor must be set before that. The chosen
 * format travels from the table to the paste as a number in the list item's user data; the
 * displayed text plays no part in it. The constructor sets the global dialog pointer, which the
 * colour callbacks and the opener use, and the destructor clears it.
 */
#include "editor/PasteSpecialForm.h"

#include "editor/EditorDialogs.h"
#include "editor/PasteAndPictures.h"
#include "editor/RichTextActions.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QVBoxLayout>

using richtext::PasteFormat;
using richtext::RichEditor;

TPasteSpecialFrm *PasteSpecialFrm = nullptr;

namespace {

constexpr int PasteSpecialHelpTopic = 5;

// The kinds in the order they are offered, with their list texts; the texts
// are not translated.
struct FormatKind
{
    PasteFormat format;
    const char *text;
};
// The order also decides the preselection: with only Text and Html available, the rows are "Text"
// and "HTML Format", and "Text" is selected.
constexpr FormatKind FormatKinds[] = {
    {PasteFormat::Native, "Quillora Format"},
    {PasteFormat::Rtf, "Rich text Format"},
    {PasteFormat::Text, "Text"},
    {PasteFormat::UnicodeText, "Unicode Text"},
    {PasteFormat::Bitmap, "Bitmap Picture"},
    {PasteFormat::Metafile, "Metafile Picture"},
    {PasteFormat::Html, "HTML Format"},
};

} // namespace

TPasteSpecialFrm::TPasteSpecialFrm(QWidget *parent)
    : TDialogForm(parent, PasteSpecialHelpTopic, false)
    , pasteAsLabel(Named(new QLabel(QStringLiteral("Paste as:"), this), "Label1"))
    , formatList(Named(new QListWidget(this), "cxListBox1"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    PasteSpecialFrm = this;
    setObjectName(QStringLiteral("PasteSpecialFrm"));
    setWindowTitle(QStringLiteral("Paste Special"));
    formatList->setSelectionMode(QAbstractItemView::SingleSelection);
    formatList->setMinimumSize(260, 140);
    pasteAsLabel->setBuddy(formatList);
    okButton->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pasteAsLabel);
    layout->addWidget(formatList, 1);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));

    // The paste comes before closing, and the result is mrOk even when there was nothing to paste.
    connect(okButton, &QPushButton::clicked, this, [this] {
        PasteChosenFormat();
        done(mrOk);
    });
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    // A double click on a format is its choice and OK.
    connect(formatList, &QListWidget::itemDoubleClicked, okButton, &QPushButton::click);

    // Both callbacks reach the dialog through the global pointer, so it must be set by now; the
    // second dereferences it, hence the unregistering in the destructor.
    RegisterFormColor(
        QStringLiteral("TPasteSpecialFrm"), [] { return static_cast<QWidget *>(PasteSpecialFrm); },
        [] { PasteSpecialFrm->ApplyFormColor(); });
    ApplyFormColor();
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    ApplyLanguage();
}

TPasteSpecialFrm::~TPasteSpecialFrm()
{
    // If a newer dialog has taken over the pointer, its registration under the same name must
    // survive this one's end.
    if (PasteSpecialFrm == this) {
        PasteSpecialFrm = nullptr;
        UnregisterFormColor(QStringLiteral("TPasteSpecialFrm"));
    }
}

void TPasteSpecialFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    setWindowTitle(GetLanguageCaption(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Paste Special")));
    okButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(GetLanguageCaption(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    pasteAsLabel->setText(
        AddColon(GetLanguageCaption(QStringLiteral("Text Editor Miscellaneous"), QStringLiteral("Paste as"))));
}

void TPasteSpecialFrm::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window; relisting then would reset the user's choice to the first row.
    if (!event->spontaneous())
        ListClipboardFormats();
    TDialogForm::showEvent(event);
}

void TPasteSpecialFrm::AddClipboardFormatItem(const QList<PasteFormat> &available, PasteFormat format, const char *text)
{
    if (!available.contains(format))
        return;
    auto *item = new QListWidgetItem(QLatin1String(text), formatList);
    item->setData(Qt::UserRole, int(format));
}

void TPasteSpecialFrm::ListClipboardFormats()
{
    formatList->clear();
    // Without a target the list stays empty, no row is current, and PasteChosenFormat does
    // nothing.
    const QList<PasteFormat> available = TargetEditor ? TargetEditor->availablePasteFormats() : QList<PasteFormat>();
    for (const FormatKind &kind : FormatKinds)
        AddClipboardFormatItem(available, kind.format, kind.text);
    if (formatList->count() > 0)
        formatList->setCurrentRow(0);
}

void TPasteSpecialFrm::PasteChosenFormat()
{
    const QListWidgetItem *chosen = formatList->currentItem();
    RichEditor *editor = TargetEditor;
    if (!chosen || !editor)
        return;
    const auto format = PasteFormat(chosen->data(Qt::UserRole).toInt());
    editor->beginUndoGroup();
    // The guard closes the undo group on every way out, after the lent import below has been
    // returned.
    const auto ended = qScopeGuard([editor] { editor->endUndoGroup(); });
    if (format == PasteFormat::Rtf || format == PasteFormat::Html) {
        // RTF and HTML can name pictures by location, so the import of local picture files is lent
        // for just this paste.
        const TLentPictureImport import(*editor);
        editor->pasteAs(format);
    } else {
        editor->pasteAs(format);
    }
}

void InstallPasteSpecialDialog(TRichTextActionsDM &module)
{
    // The module is captured by reference and must outlive the stored opener.
    module.SetDialogOpener(QStringLiteral("rvActionPasteSpecial1"), [&module](RichEditor *target, QAction *action) {
        QWidget *form = module.GetActionForm(action);
        RunEditorDialog(module, PasteSpecialFrm, target, action, [form] { return new TPasteSpecialFrm(form); });
    });
}
