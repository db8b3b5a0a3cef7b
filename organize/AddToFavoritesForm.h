#pragma once

#include "shell/DialogForms.h"

#include <QString>

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFavoritesTree;

// The Add to Favorites dialog: a title, a link (web or e-mail address, file,
// folder or diary entry) and the favourites folder that receives it. It opens
// with a link to the open entry or the focused record; its Text box follows
// the Link box until the user gives a text of his own.
class TAddToFavoritesFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TAddToFavoritesFrm(QWidget *parent = nullptr);
    ~TAddToFavoritesFrm() override;

    void ApplyLanguage();
    // The prefill from the open entry, else from the focused record.
    void FillFromRecord();

    // The Text box as last changed, and the link last copied into it.
    QString LastTitle;
    QString LastLink;

    void titleTextChanged();
    void linkTextChanged();
    // Shows the link-kind menu of the current style below the Link box.
    void linkButtonClick();
    void webAddressLinkClick();
    void emailAddressLinkClick();
    void fileLinkClick();
    void folderLinkClick();
    void databaseEntryLinkClick();
    void newFolderClick();
    void okClick();

    // The Link box refuses what cannot be opened; true when it is usable.
    [[nodiscard]] static bool IsValidFavoriteLink(const QString &link);

    QLabel *explanationLabel;
    QLabel *textLabel;
    QLineEdit *titleTextEdit;
    QLabel *linkLabel;
    QLineEdit *linkButtonEdit;
    QAction *linkKindButton;
    QLabel *addToLabel;
    TFavoritesTree *favoritesTree;
    QPushButton *newFolderButton;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QMenu *hyperlinkPopupMenu;
    QMenu *hyperlinkRibbonPopupMenu;
    QAction *webAddressLinkButton;
    QAction *emailAddressLinkButton;
    QAction *fileLinkButton;
    QAction *folderLinkButton;
    QAction *databaseEntryLinkButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setLink(const QString &link);
    void focusAfterPick();
};

extern TAddToFavoritesFrm *AddToFavoritesFrm;
