#pragma once

#include "exchange/CloudDialog.h"

class QComboBox;

// "Load from Dropbox" (or Google Drive, OneDrive): replaces the open diary by
// one of the copies in the service's folder. The copy takes the diary's
// place only when it is complete and opens as a diary.
class TDropboxLoadFrm final : public TCloudDialog
{
    Q_OBJECT

public:
    explicit TDropboxLoadFrm(QWidget *parent = nullptr);
    ~TDropboxLoadFrm() override;

    // The diary files of the folder of the copies; the open diary's name is
    // chosen when it is among them, else the first.
    void ListCloudDatabases();
    void cxButton1Click();

    QComboBox *databasesComboBox;

protected:
    void ApplyLanguage() override;
    void FolderChanged() override;
};

extern TDropboxLoadFrm *DropboxLoadFrm;
