/*
 * Edits the margins, header and footer of the report, with RichTextActionsDM as the store behind
 * the form. The constructor builds the controls and loads them from the module; OK writes them
 * back, formats the report pages again and saves the settings, while Cancel leaves the module as
 * it was. Paper is the exception, as it goes to the report printer as soon as its own dialog is
 * accepted. The real header and footer fonts are held in HeaderFont and FooterFont, because the
 * edit boxes show them at a limited size.
 */
#include "printing/PageSetupForm.h"

#include "editor/RichTextActions.h"
#include "platform/vcl/MessageShowing.h"
#include "printing/PrintPreviewForm.h"
#include "printing/ReportSave.h"
#include "settings/Registry_functions.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

TPageSetupFrm *PageSetupFrm = nullptr;

namespace {

// The position in this list is also the button's id in its group: 0 left, 1 center, 2 right. These
// words are exchanged with the module, so they stay English whatever language the form shows.
const QStringList alignments = {QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")};

QSpinBox *marginBox(QWidget *parent, const char *name)
{
    auto *box = Named(new QSpinBox(parent), name);
    // The spin box limits whatever is set: a stored margin of 120 shows as 100, and that is the
    // value OK writes back.
    box->setRange(0, 100);
    return box;
}

QToolButton *alignButton(QWidget *parent, const char *name, const QString &hint, QStyle::StandardPixmap)
{
    auto *button = Named(new QToolButton(parent), name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setText(hint.left(1));
    return button;
}

// Starts from a copy of the present font, so whatever is not assigned here keeps its old value.
vcl::TFont fromQFont(const QFont &font, vcl::TFont into)
{
    into.name = font.family();
    // QFont reports -1 for a font sized in pixels; the earlier size is kept then.
    into.size = font.pointSize() > 0 ? font.pointSize() : into.size;
    into.bold = font.bold();
    into.italic = font.italic();
    into.underline = font.underline();
    into.strikeOut = font.strikeOut();
    return into;
}

void setAlignment(QButtonGroup *group, const QString &alignment)
{
    // An unknown or empty alignment gives -1 and falls back to the left button. The group is
    // exclusive, so checking one button releases the others.
    const int index = int(alignments.indexOf(alignment));
    group->button(index >= 0 ? index : 0)->setChecked(true);
}

QString alignmentOf(const QButtonGroup *group)
{
    // checkedId is -1 when no button is checked, which reads as left, matching the fallback of
    // setAlignment.
    const int index = group->checkedId();
    return alignments.value(index >= 0 ? index : 0);
}

} // namespace

// Limits the size for display alone, so a 24-point header does not stretch its edit box: it shows
// at 10 points, while an 8-point one shows at 8. The result must not be stored as the header's or
// footer's font.
QFont PageSetupBoxFont(const vcl::TFont &font)
{
    QFont shown = font.toQFont();
    if (shown.pointSize() > 10)
        shown.setPointSize(10);
    return shown;
}

TPageSetupFrm::TPageSetupFrm(QWidget *parent)
    : TDialogForm(parent, 6, false)
{
    PageSetupFrm = this;
    setObjectName(QStringLiteral("PageSetupFrm"));
    // The form deletes itself once closed, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Page Setup"));

    auto *tabs = Named(new QTabWidget(this), "cxPageControl1");
    auto *page = new QWidget(tabs);
    page->setObjectName(QStringLiteral("cxTabSheet1"));
    tabs->addTab(page, QStringLiteral("General"));

    m_marginsGroup = Named(new QGroupBox(QStringLiteral("Margins (millimeters)"), page), "cxGroupBox1");
    topMarginSpinEdit = marginBox(m_marginsGroup, "cxSpinEdit8");
    bottomMarginSpinEdit = marginBox(m_marginsGroup, "cxSpinEdit9");
    leftMarginSpinEdit = marginBox(m_marginsGroup, "cxSpinEdit10");
    rightMarginSpinEdit = marginBox(m_marginsGroup, "cxSpinEdit11");
    auto *margins = new QGridLayout(m_marginsGroup);
    // ApplyLanguage translates the labels by position, so its list of sides must keep this same
    // order: top, left, bottom, right.
    const QList<std::pair<QString, QSpinBox *>> marginRows = {{QStringLiteral("Top:"), topMarginSpinEdit},
                                                              {QStringLiteral("Left:"), leftMarginSpinEdit},
                                                              {QStringLiteral("Bottom:"), bottomMarginSpinEdit},
                                                              {QStringLiteral("Right:"), rightMarginSpinEdit}};
    for (int i = 0; i < marginRows.size(); ++i) {
        auto *label = new QLabel(marginRows[i].first, m_marginsGroup);
        m_marginLabels << label;
        // Two label and box pairs to a row: Top (i = 0) takes columns 0 and 1 of row 0, Left (1)
        // columns 2 and 3, and Bottom (2) starts row 1.
        margins->addWidget(label, i / 2, (i % 2) * 2);
        margins->addWidget(marginRows[i].second, i / 2, (i % 2) * 2 + 1);
    }

    // Builds the header or the footer box and fills the member pointers, which are passed by
    // reference for that reason. Both boxes thus get the same layout and the same button ids.
    auto band
        = [this, page](const QString &title, const char *groupName, QLineEdit *&edit, const char *editName,
                       QPushButton *&font, const char *fontName, QButtonGroup *&group,
                       std::initializer_list<const char *> buttonNames, QCheckBox *&first, const char *firstName) {
              auto *box = Named(new QGroupBox(title, page), groupName);
              auto *layout = new QGridLayout(box);
              auto *label = new QLabel(QStringLiteral("Text:"), box);
              m_textLabels << label;
              edit = Named(new QLineEdit(box), editName);
              font = Named(new QPushButton(QStringLiteral("Font"), box), fontName);
              group = new QButtonGroup(box);
              group->setExclusive(true);
              auto *buttons = new QHBoxLayout;
              const QStringList hints
                  = {QStringLiteral("Align Left"), QStringLiteral("Center"), QStringLiteral("Align Right")};
              // Counts ids from 0 so that they match the positions in alignments; it also indexes
              // hints, so a band can take at most three button names.
              int id = 0;
              for (const char *name : buttonNames) {
                  QToolButton *button = alignButton(box, name, hints[id], QStyle::SP_ArrowLeft);
                  group->addButton(button, id++);
                  buttons->addWidget(button);
              }
              buttons->addStretch();
              // An exclusive group starts with nothing checked, so the left button is checked here
              // until ReadPageSetup sets the stored alignment.
              group->button(0)->setChecked(true);
              first = Named(new QCheckBox(QStringLiteral("Print on the first page"), box), firstName);
              layout->addWidget(label, 0, 0);
              layout->addWidget(edit, 0, 1);
              layout->addWidget(font, 0, 2);
              layout->addLayout(buttons, 1, 1);
              layout->addWidget(first, 2, 1);
              return box;
          };
    m_headerGroup
        = band(QStringLiteral("Header"), "cxGroupBox2", headerTextEdit, "cxTextEdit1", headerFontButton, "cxButton1",
               m_headerAlignment, {"BtnLeft", "BtnCenter", "BtnRight"}, headerOnFirstPageCheckBox, "cxCheckBox1");
    m_footerGroup
        = band(QStringLiteral("Footer"), "cxGroupBox3", footerTextEdit, "cxTextEdit2", footerFontButton, "cxButton2",
               m_footerAlignment, {"BtnLeft1", "BtnCenter1", "BtnRight1"}, footerOnFirstPageCheckBox, "cxCheckBox2");
    // The casts hold because band puts nothing but tool buttons into these groups.
    headerLeftButton = static_cast<QToolButton *>(m_headerAlignment->button(0));
    headerCenterButton = static_cast<QToolButton *>(m_headerAlignment->button(1));
    headerRightButton = static_cast<QToolButton *>(m_headerAlignment->button(2));
    footerLeftButton = static_cast<QToolButton *>(m_footerAlignment->button(0));
    footerCenterButton = static_cast<QToolButton *>(m_footerAlignment->button(1));
    footerRightButton = static_cast<QToolButton *>(m_footerAlignment->button(2));

    legendHeadingLabel = Named(new QLabel(QStringLiteral("Special character combinations:"), page), "Label3");
    legendLabel = Named(
        new QLabel(QStringLiteral("&p - page number, &P - count of pages, &d - current date, &t - current time"), page),
        "Label4");
    // Keeps Qt from guessing whether the text, which may come from the language file, is rich
    // text.
    legendLabel->setTextFormat(Qt::PlainText);
    legendLabel->setWordWrap(true);
    legendLabel->setFrameShape(QFrame::Box);

    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(m_marginsGroup);
    pageLayout->addWidget(m_headerGroup);
    pageLayout->addWidget(m_footerGroup);
    pageLayout->addWidget(legendHeadingLabel);
    pageLayout->addWidget(legendLabel);

    paperButton = Named(new QPushButton(QStringLiteral("Paper..."), this), "cxButton5");
    okButton = Named(new QPushButton(QStringLiteral("OK"), this), "cxButton3");
    // Enter confirms the form.
    okButton->setDefault(true);
    cancelButton = Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton4");
    SetButtonGlyph(headerFontButton, QStyle::SP_FileDialogDetailedView);
    SetButtonGlyph(footerFontButton, QStyle::SP_FileDialogDetailedView);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(paperButton);
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);

    // One font dialog serves both bands; chooseFont sets its current font before each use.
    fontDialog = Named(new QFontDialog(this), "FontDialog1");

    connect(okButton, &QPushButton::clicked, this, &TPageSetupFrm::confirm);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(paperButton, &QPushButton::clicked, this, &TPageSetupFrm::choosePaper);
    connect(headerFontButton, &QPushButton::clicked, this, [this] { chooseFont(true); });
    connect(footerFontButton, &QPushButton::clicked, this, [this] { chooseFont(false); });

    ApplyWindowColor(this);
    // Needs the controls and both button groups, so it has to follow their creation.
    ReadPageSetup();
    ApplyLanguage();
}

TPageSetupFrm::~TPageSetupFrm()
{
    // Clears the global only while it still points here, so a newer form stays reachable.
    if (PageSetupFrm == this)
        PageSetupFrm = nullptr;
}

void TPageSetupFrm::ReadPageSetup()
{
    // Without the module the controls keep their initial values, and ApplyPageSetup writes
    // nothing.
    if (!RichTextActionsDM)
        return;
    const TRichTextActionsDM &dm = *RichTextActionsDM;
    topMarginSpinEdit->setValue(dm.PageMargins.Top);
    bottomMarginSpinEdit->setValue(dm.PageMargins.Bottom);
    leftMarginSpinEdit->setValue(dm.PageMargins.Left);
    rightMarginSpinEdit->setValue(dm.PageMargins.Right);
    // The full font is kept in the member and the box gets the limited copy.
    HeaderFont = dm.HeaderFont;
    headerTextEdit->setFont(PageSetupBoxFont(HeaderFont));
    headerTextEdit->setText(dm.HeaderText);
    headerOnFirstPageCheckBox->setChecked(dm.HeaderOnFirstPage);
    FooterFont = dm.FooterFont;
    footerTextEdit->setFont(PageSetupBoxFont(FooterFont));
    footerTextEdit->setText(dm.FooterText);
    footerOnFirstPageCheckBox->setChecked(dm.FooterOnFirstPage);
    setAlignment(m_headerAlignment, dm.HeaderAlignment);
    setAlignment(m_footerAlignment, dm.FooterAlignment);
}

void TPageSetupFrm::ApplyPageSetup()
{
    if (!RichTextActionsDM)
        return;
    TRichTextActionsDM &dm = *RichTextActionsDM;
    dm.PageMargins.Top = topMarginSpinEdit->value();
    dm.PageMargins.Bottom = bottomMarginSpinEdit->value();
    dm.PageMargins.Left = leftMarginSpinEdit->value();
    dm.PageMargins.Right = rightMarginSpinEdit->value();
    // Taken from the member, not from the edit box: the box's font is cut to 10 points, and
    // storing it would shrink a larger header.
    dm.HeaderFont = HeaderFont;
    dm.HeaderText = headerTextEdit->text();
    dm.HeaderOnFirstPage = headerOnFirstPageCheckBox->isChecked();
    dm.FooterFont = FooterFont;
    dm.FooterText = footerTextEdit->text();
    dm.FooterOnFirstPage = footerOnFirstPageCheckBox->isChecked();
    dm.HeaderAlignment = alignmentOf(m_headerAlignment);
    dm.FooterAlignment = alignmentOf(m_footerAlignment);
    // Comes last, so the pages are formatted with all the new values already in the module.
    FormatReportPages();
}

void TPageSetupFrm::confirm()
{
    // The module must hold the new values before it saves them, and the form closes after both
    // steps.
    ApplyPageSetup();
    if (RichTextActionsDM)
        RichTextActionsDM->SavePrintSettings(SettingsInRegistry());
    accept();
}

void TPageSetupFrm::choosePaper()
{
    // Works on the shared report printer itself, so an accepted paper stays even if this form is
    // cancelled afterwards.
    QPageSetupDialog dialog(&ReportPrinter(), this);
    dialog.setObjectName(QStringLiteral("PrinterSetupDialog1"));
    // The pages are formatted again only while a report window exists.
    if (dialog.exec() == QDialog::Accepted && PrintPreviewFrm1)
        FormatReportPages();
}

void TPageSetupFrm::chooseFont(bool header)
{
    // A reference to the member, so the assignment below changes the band's own font; cancelling
    // the font dialog leaves it untouched. The module learns of it with OK.
    vcl::TFont &font = header ? HeaderFont : FooterFont;
    // Starts from the full font, so a 24-point header opens as 24 and not as the 10 its box shows.
    fontDialog->setCurrentFont(font.toQFont());
    if (fontDialog->exec() != QDialog::Accepted)
        return;
    font = fromQFont(fontDialog->selectedFont(), font);
    (header ? headerTextEdit : footerTextEdit)->setFont(PageSetupBoxFont(font));
}

void TPageSetupFrm::ApplyLanguage()
{
    // Without a language file the English captions from the constructor stay.
    if (!LanguageFile())
        return;
    const QString editor = QStringLiteral("Text Editor Toolbars");
    const QString setup = QStringLiteral("Page Setup");
    // The English text is both the key and the fallback for a missing entry.
    auto text = [](const QString &section, const QString &key) { return GetLanguageString(section, key, key); };
    setWindowTitle(text(editor, setup));
    // The tab control has no member and is found by its object name, so that name must match the
    // one given in the constructor.
    if (auto *tabs = findChild<QTabWidget *>(QStringLiteral("cxPageControl1")))
        tabs->setTabText(0, text(QStringLiteral("Toolbars"), QStringLiteral("General")));
    okButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    cancelButton->setText(text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    paperButton->setText(AddEllipsis(text(QStringLiteral("Buttons"), QStringLiteral("Paper"))));
    headerFontButton->setText(text(editor, QStringLiteral("Font")));
    footerFontButton->setText(text(editor, QStringLiteral("Font")));
    const QStringList hints = {text(editor, QStringLiteral("Align Left")), text(editor, QStringLiteral("Align Center")),
                               text(editor, QStringLiteral("Align Right"))};
    // Relies on ids 0 to 2 being present in both groups, as band assigns them.
    for (QButtonGroup *group : {m_headerAlignment, m_footerAlignment})
        for (int i = 0; i < 3; ++i)
            group->button(i)->setToolTip(hints[i]);
    m_marginsGroup->setTitle(text(setup, QStringLiteral("Margins (millimeters)")));
    const QStringList sides
        = {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Bottom"), QStringLiteral("Right")};
    // The sides are looked up in the Options section, unlike the group titles around them.
    for (int i = 0; i < m_marginLabels.size(); ++i)
        m_marginLabels[i]->setText(AddColon(text(QStringLiteral("Options"), sides[i])));
    m_headerGroup->setTitle(text(setup, QStringLiteral("Header")));
    m_footerGroup->setTitle(text(setup, QStringLiteral("Footer")));
    for (QLabel *label : std::as_const(m_textLabels))
        label->setText(AddColon(text(setup, QStringLiteral("Text"))));
    headerOnFirstPageCheckBox->setText(text(setup, QStringLiteral("Print on the first page")));
    footerOnFirstPageCheckBox->setText(headerOnFirstPageCheckBox->text());
    legendHeadingLabel->setText(AddColon(text(setup, QStringLiteral("Special character combinations"))));
    // Its key differs from its English text, so the text helper above does not fit here.
    legendLabel->setText(GetLanguageString(
        setup, QStringLiteral("Character combinations text"),
        QStringLiteral("&p - page number, &P - count of pages, &d - current date, &t - current time")));
}

void TPageSetupFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    // Follows the base class handling, so each showing starts in the top margin box.
    topMarginSpinEdit->setFocus();
}
