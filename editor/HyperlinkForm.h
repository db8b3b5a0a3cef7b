#pragma once

#include "shell/DialogForms.h"

#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TRichTextActionsDM;

namespace richtext {
class RichEditor;
}

// The "Hyperlink" dialog of the editors: it makes, changes or removes the
// link at the caret or over the selection of its target editor. The Text box
// holds what the link shows, the Link box its target; while the user has not
// typed a text of his own, the text follows the target. An entry link is
// replaced only through the link-type menu, never by typing.
class THyperlinkFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit THyperlinkFrm(QWidget *parent = nullptr);
    ~THyperlinkFrm() override;

    void ApplyLanguage();
    // The link at the caret (its whole item selected), or "http://" with the
    // selected text, into the two boxes.
    void LoadHyperlinkControls();
    // Writes the boxes into the target editor as one undo step: the text as a
    // link to the target, or, with an empty Link box, the link at the caret
    // turned into plain text.
    void ApplyHyperlink();

    QPointer<richtext::RichEditor> TargetEditor;
    // The Text box as last noted, and the link it last followed.
    QString RememberedText;
    QString RememberedLink;

    void textChanged();
    void linkChanged();
    // Shows the link-type menu of the current style below the Link box.
    void linkButtonClick();
    void webAddressLinkClick();
    void emailAddressLinkClick();
    void fileLinkClick();
    void folderLinkClick();
    void databaseEntryLinkClick();
    void removeLinkClick();
    void okClick();

    QLabel *pictureLabel;
    QLabel *explanationLabel;
    QLabel *textLabel;
    QLineEdit *titleTextEdit;
    QLabel *linkLabel;
    QLineEdit *linkButtonEdit;
    QAction *linkKindButton;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QMenu *hyperlinkPopupMenu;
    QMenu *hyperlinkRibbonPopupMenu;
    QAction *webAddressLinkButton;
    QAction *emailAddressLinkButton;
    QAction *fileLinkButton;
    QAction *folderLinkButton;
    QAction *databaseEntryLinkButton;
    QAction *removeLinkButton;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusLinkOrText();
    void removeLinkAtCaret(richtext::RichEditor *editor);
    void insertLink(richtext::RichEditor *editor);

    bool m_shown = false;
};

// The open dialog, null while there is none.
extern THyperlinkFrm *HyperlinkFrm;

// A link target the dialogs accept: not blank, and not a bare "http://",
// "mailto:" or entry-link prefix.
[[nodiscard]] bool IsUsableLinkTarget(const QString &link);
// The link target's entry-link prefix, letter case included.
[[nodiscard]] bool IsEntryLinkTarget(const QString &link);
// The file and folder pickers of the link-type menus: the chosen full path,
// empty when cancelled. The file picker starts on all files.
[[nodiscard]] QString ChooseLinkFile(QWidget *parent);
[[nodiscard]] QString ChooseLinkFolder(QWidget *parent);
// Shows an entry link's box read-only and grey, any other link editable.
void ShowLinkBoxState(QLineEdit *linkBox);

// Gives the module's Hyperlink command its dialog.
void InstallHyperlinkDialog(TRichTextActionsDM &module);
