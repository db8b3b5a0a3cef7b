#pragma once

#include "printing/ReportBuild.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The Print dialog: what to print, the report template, and the managing of
// the templates; OK builds the report into the report window.
class TDiaryPrintFrm final : public QDialog
{
    Q_OBJECT

public:
    explicit TDiaryPrintFrm(QWidget *parent = nullptr);
    ~TDiaryPrintFrm() override;

    QStringList ReportCaptions = EnglishReportCaptions();
    // The pictures that stand for an entry's attachments and recordings.
    QImage AttachmentImage;
    QImage MultimediaImage;

    void ApplyFormColor();
    void ApplyLanguage();
    void PresetPrintSelection();
    void FillTemplateList(int selectId);
    [[nodiscard]] bool CheckPrintSelection();
    // Builds the report from the selected template, or from the parts of
    // the open template editor, and shows it.
    void BuildReport(bool fromEditor);

    void addTemplate();
    void editTemplate();
    void deleteTemplate();
    void accept() override;

    QLabel *whatLabel;
    QRadioButton *selectedRecordsRadioButton;
    QRadioButton *selectedFolderRadioButton;
    QCheckBox *includeSubfoldersCheckBox;
    QCheckBox *printFolderNameCheckBox;
    QCheckBox *printFromCheckBox;
    QDateEdit *startDateEdit;
    QLabel *toLabel;
    QDateEdit *endDateEdit;
    QLabel *templateLabel;
    QComboBox *templateComboBox;
    QPushButton *addButton;
    QPushButton *editButton;
    QPushButton *deleteButton;
    QLabel *progressLabel;
    QProgressBar *printProgressBar;
    QPushButton *okButton;
    QPushButton *cancelButton;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void radioButtonClick();
    void templateChanged();
    void dateChanged(QDateEdit *edit);
    [[nodiscard]] bool rangeAgrees() const;
    void openTemplateEditor(int templateId);
    [[nodiscard]] ReportChoices choices() const;
};

extern TDiaryPrintFrm *DiaryPrintFrm;

// The main window's Print: the busy check, the templates file, the dialog
// shown modally, then the file compacted. The pictures stand for an entry's
// attachments and recordings in the report.
void PrintCommand(QWidget *parent, const QImage &attachmentImage, const QImage &multimediaImage);
