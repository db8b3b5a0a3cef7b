#pragma once

#include "admin/CopyDatabaseForm.h"
#include "shell/DialogForms.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// What the cloud save and load dialogs share: the service's picture and
// texts, the folder box with its folder browser, the folder check and OK and
// Cancel. The box starts with the folder last used with the service.
class TCloudDialog : public TDialogForm
{
    Q_OBJECT

public:
    explicit TCloudDialog(QWidget *parent);

    TCloudService CloudService = Dropbox;

    // The folder browser; tests put their own in its place.
    static std::function<QString(QWidget *parent, const QString &start)> BrowseForFolder;

    // The ellipsis button: a chosen folder goes into the box.
    void cxButtonEdit1PropertiesButtonClick();
    void cxButtonEdit1PropertiesChange(const QString &text);

    QLabel *pictureImage;
    QLabel *googleDriveImage;
    QLabel *oneDriveImage;
    QLabel *descriptionLabel;
    QLabel *folderLabel;
    QLineEdit *folderButtonEdit;
    QLabel *nameLabel;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    [[nodiscard]] int HelpTopic() const override;
    void showEvent(QShowEvent *event) override;
    virtual void ApplyLanguage() = 0;
    // The folder box changed to a non-empty text.
    virtual void FolderChanged() = 0;
    // A text of the dialog for the service, from the language file when one is loaded.
    [[nodiscard]] QString Text(const QString &section, const QString &key, const QString &english) const;
    void ApplyCommonTexts(const QString &captionKey, const QString &descriptionKey, const QString &description,
                          const QString &nameKey);
    // The folder box's folder takes copies; otherwise the warning, and the box has the focus.
    [[nodiscard]] bool CheckFolder();
    void Warn(const QString &text, QWidget *focus = nullptr) const;
    // Lays out the controls with the dialog's own box below the folder.
    void BuildLayout(QWidget *nameControl);

private:
    QPixmap m_dropboxPicture;
};
