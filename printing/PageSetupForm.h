#pragma once

#include "platform/vcl/Font.h"
#include "shell/DialogForms.h"

class QButtonGroup;
class QCheckBox;
class QFontDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

// Page setup of the report's printouts: the margins, and the page header
// and footer with their text, font, alignment and first-page flag. Nothing
// reaches the settings before OK.
class TPageSetupFrm final : public TDialogForm
{
    Q_OBJECT

public:
    explicit TPageSetupFrm(QWidget *parent = nullptr);
    ~TPageSetupFrm() override;

    void ReadPageSetup();
    // Writes the controls into the settings and paginates the open report.
    void ApplyPageSetup();
    void ApplyLanguage();
    // OK: apply, store the group "Print" and close.
    void confirm();
    // Paper...: the printer's page setup; the open report is paginated again.
    void choosePaper();
    void chooseFont(bool header);

    // The working fonts; the text boxes show them at 10 pt at most.
    vcl::TFont HeaderFont;
    vcl::TFont FooterFont;

    QSpinBox *topMarginSpinEdit;
    QSpinBox *bottomMarginSpinEdit;
    QSpinBox *leftMarginSpinEdit;
    QSpinBox *rightMarginSpinEdit;
    QLineEdit *headerTextEdit;
    QLineEdit *footerTextEdit;
    QPushButton *headerFontButton;
    QPushButton *footerFontButton;
    QToolButton *headerLeftButton;
    QToolButton *headerCenterButton;
    QToolButton *headerRightButton;
    QToolButton *footerLeftButton;
    QToolButton *footerCenterButton;
    QToolButton *footerRightButton;
    QCheckBox *headerOnFirstPageCheckBox;
    QCheckBox *footerOnFirstPageCheckBox;
    QLabel *legendHeadingLabel;
    QLabel *legendLabel;
    QPushButton *paperButton;
    QPushButton *okButton;
    QPushButton *cancelButton;
    QFontDialog *fontDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QButtonGroup *m_headerAlignment;
    QButtonGroup *m_footerAlignment;
    QList<QLabel *> m_marginLabels;
    QList<QLabel *> m_textLabels;
    class QGroupBox *m_marginsGroup;
    class QGroupBox *m_headerGroup;
    class QGroupBox *m_footerGroup;
};

extern TPageSetupFrm *PageSetupFrm;

// The font of a page setup text box: the font, at most 10 pt.
[[nodiscard]] QFont PageSetupBoxFont(const vcl::TFont &font);
