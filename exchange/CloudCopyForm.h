#pragma once

#include "exchange/CloudDialog.h"

class QLineEdit;

// "Save to Dropbox" (or Google Drive, OneDrive): a copy of the open diary
// under a new name in the service's folder. It never overwrites a file; the
// folder and the copy are remembered only once the copy has succeeded.
class TDropboxCopyFrm final : public TCloudDialog
{
    Q_OBJECT

public:
    explicit TDropboxCopyFrm(QWidget *parent = nullptr);
    ~TDropboxCopyFrm() override;

    [[nodiscard]] QString ProposeCloudFileName() const;
    void cxButton1Click();

    QLineEdit *fileNameEdit;

protected:
    void ApplyLanguage() override;
    void FolderChanged() override;
};

extern TDropboxCopyFrm *DropboxCopyFrm;
