#pragma once

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QString>

// Chooses path in an open file dialog of the widget kind and accepts it, as
// a user who types the name would. QFileDialog::selectFile() leaves the name
// box alone while that box has the focus, which depends on when the window
// was activated; the name is therefore written into the box itself.
inline void ChooseInFileDialog(QFileDialog *dialog, const QString &path)
{
    const QFileInfo info(path);
    QString name = path;
    if (!QDir::isRelativePath(path)) {
        dialog->setDirectory(info.absolutePath());
        name = info.fileName();
    }
    if (auto *nameBox = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        nameBox->setText(name);
    else
        dialog->selectFile(path);
    static_cast<QDialog *>(dialog)->accept();
}
