// The options dialog's frame and the handlers of its pages: the page tree and
// its help topics, the hot-key edit, the pickers of the button edits, the
// background colour menu, the sticker and template lists, and the check of
// the input before OK.

#include "settings/OptionsForm.h"

#include "platform/vcl/MessageBox.h"
#include "platform/vcl/MessageShowing.h"
#include "platform/vcl/ProgramDir.h"
#include "platform/widgets/ColorComboBox.h"
#include "platform/widgets/ControlContainerItem.h"
#include "platform/widgets/DrawGrid.h"
#include "settings/ColorDialog.h"
#include "settings/Registry_functions.h"
#include "shell/Localization_functions.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The help topics of the five pages.
constexpr int PageHelpTopics[] = {3, 25, 14, 16, 15};

// The text of a font in its edit: its name and its size in points.
vcl::TFont fromQFont(const QFont &font, const vcl::TFont &previous)
{
    // Starting from a copy of the previous font keeps whatever the lines below do not set, since a
    // QFont only supplies the family, size and style.
    vcl::TFont result = previous;
    result.name = font.family();
    // QFont::pointSize() gives -1 for a font sized in pixels; the previous size stands in then, so
    // no negative size gets into the options.
    result.size = font.pointSize() > 0 ? font.pointSize() : previous.size;
    result.bold = font.bold();
    result.italic = font.italic();
    result.underline = font.underline();
    result.strikeOut = font.strikeOut();
    return result;
}

// Builds a QFileDialog name filter, in which a space separates the patterns of one entry and ";;"
// separates entries: "All (*.bmp *.png ...);;BMP (*.bmp);;PNG (*.png)" and so on. A new type needs
// one more row in the table and nothing else.
QString pictureFilter()
{
    static const char *const types[][2] = {{"BMP", "*.bmp"},   {"PNG", "*.png"}, {"GIF", "*.gif"}, {"DIB", "*.dib"},
                                           {"JPEG", "*.jpeg"}, {"JPG", "*.jpg"}, {"EMF", "*.emf"}, {"WMF", "*.wmf"}};
    QStringList all;
    QStringList entries;
    for (const auto &type : types) {
        all.append(QLatin1String(type[1]));
        entries.append(QStringLiteral("%1 (%2)").arg(QLatin1String(type[0]), QLatin1String(type[1])));
    }
    // The combined entry is put together last, once the loop has gathered each pattern, but goes
    // to the front because the dialog starts with the first entry.
    entries.prepend(QStringLiteral("All (%1)").arg(all.join(QLatin1Char(' '))));
    return entries.join(QStringLiteral(";;"));
}

// Draws the sticker list's items through the owner's painter when it has one.
class StickerItemDelegate final : public QStyledItemDelegate
{
public:
    // The form is borrowed and has to outlive the delegate; the parent owns the delegate.
    StickerItemDelegate(TOptionsFrm *form, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_form(form)
    {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The hook is looked up at each paint, not at construction, because the program installs
        // it after the dialog has been built. Until then the items get Qt's standard look.
        if (!m_form->Hooks.drawStickerColorItem) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        m_form->Hooks.drawStickerColorItem(*painter, index.row(), option.rect,
                                           option.state.testFlag(QStyle::State_Selected),
                                           index.data(Qt::DisplayRole).toString());
    }

private:
    TOptionsFrm *m_form;
};

} // namespace

namespace {

// The digit or letter of a key of the main block by its X11 key code, for
// keys whose Qt key is another symbol: a shifted digit, or a letter of a
// non-Latin layout.
QChar latinKeyOfKeyCode(quint32 keyCode)
{
    // Key codes run on without a gap inside each row, so a key is its row's first code plus its
    // position. Code 11 is in the first row, 11 - 10 = 1, which gives "2"; code 38 gives "A". The
    // gaps between rows, such as 20 to 23, match nothing. Both arrays must keep the same order and
    // length.
    static const char *const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static const quint32 firstCodes[] = {10, 24, 38, 52};
    for (int row = 0; row < 4; ++row) {
        const auto length = quint32(qstrlen(rows[row]));
        if (keyCode >= firstCodes[row] && keyCode < firstCodes[row] + length)
            return QLatin1Char(rows[row][keyCode - firstCodes[row]]);
    }
    // A null QChar means no digit or letter; key code 0, which callers pass when no X11 code is
    // known, ends up here.
    return {};
}

} // namespace

// The result depends on this one key press and not on the text already in the edit. The held
// modifiers are not checked: K pressed alone gives "Ctrl+Alt+K" just as it does with Ctrl and Alt
// down.
QString HotkeyTextAfterKeyDown(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode)
{
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
        return {};
    // Qt numbers F1 to F12 consecutively, so F5 gives 4 + 1, the text "F5". Function keys carry no
    // "Ctrl+Alt+" prefix.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // A key with no digit or letter, including Ctrl or Alt itself, leaves this bare prefix as
    // visible feedback; HotkeyTextAfterKeyUp removes it when a key is released.
    QString text = QStringLiteral("Ctrl+Alt+");
    // The digits of the numeric keypad are other keys.
    if (modifiers.testFlag(Qt::KeypadModifier))
        return text;
    // Qt's codes for 0 to 9 and A to Z equal their character codes, so the key converts directly.
    // Shift+2 on a US layout arrives as Key_At instead, fails this test, and is recovered as "2"
    // from key code 11.
    if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
        text += QChar(key);
    else if (const QChar latin = latinKeyOfKeyCode(nativeScanCode); !latin.isNull())
        text += latin;
    return text;
}

QString HotkeyTextAfterKeyUp(const QString &text)
{
    // The whole text is compared, so "Ctrl+Alt+K" survives the release of K, Alt and Ctrl in
    // whatever order they come up.
    return text == QLatin1String("Ctrl+Alt+") ? QString() : text;
}

const QStringList &TOptionsFrm::pageTreeCaptions()
{
    // The position in this list is the node number: buildPageTree stores it in the items, and
    // translatePageTree and the page switching count on the same order. The texts stay English
    // because they are also the keys for the translation.
    static const QStringList captions
        = {QStringLiteral("Options"), QStringLiteral("General"),     QStringLiteral("Additional"),
           QStringLiteral("Backup"),  QStringLiteral("Text Editor"), QStringLiteral("Fonts")};
    return captions;
}

void TOptionsFrm::buildPageTree()
{
    pageTree = new QTreeWidget(this);
    pageTree->setObjectName(QStringLiteral("dxTreeOptions"));
    pageTree->setHeaderHidden(true);
    pageTree->setRootIsDecorated(false);
    pageTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pageTree->setFixedWidth(150);
    const QStringList &captions = pageTreeCaptions();
    auto *root = new QTreeWidgetItem(pageTree, QStringList{captions.at(0)});
    // Each item carries its node number in UserRole, so dxTreeOptionsFocusedNodeChanged does not
    // depend on the caption, which changes with the language.
    root->setData(0, Qt::UserRole, 0);
    for (int node = 1; node < captions.size(); ++node)
        new QTreeWidgetItem(root, QStringList{captions.at(node)});
    for (int node = 1; node < captions.size(); ++node)
        root->child(node - 1)->setData(0, Qt::UserRole, node);
    pageTree->expandAll();
    // Node 1 is current from the start, so the General page shows.
    pageTree->setCurrentItem(root->child(0));
    // Connected last, so that choosing the first node above does not call the handler, which needs
    // pageControl, while the tree is still being built.
    connect(pageTree, &QTreeWidget::currentItemChanged, this, &TOptionsFrm::dxTreeOptionsFocusedNodeChanged);
}

// Looks the captions up again from the English list, not from the texts on show, so it can run
// repeatedly as the language changes. The page headers are translated along with their nodes.
void TOptionsFrm::translatePageTree()
{
    const QStringList &captions = pageTreeCaptions();
    QTreeWidgetItem *root = pageTree->topLevelItem(0);
    const QString options = GetLanguageCaption(QStringLiteral("Toolbars"), captions.at(0));
    root->setText(0, options);
    // The language file section of each page's caption, for nodes 1 to 5 in order; node 4, "Text
    // Editor", uses sections[3].
    const QString sections[] = {QStringLiteral("Toolbars"), QStringLiteral("Options"), QStringLiteral("Toolbars"),
                                QStringLiteral("Options"), QStringLiteral("Options")};
    for (int node = 1; node < captions.size(); ++node) {
        const QString text = GetLanguageCaption(sections[node - 1], captions.at(node));
        root->child(node - 1)->setText(0, text);
        // pageHeaders has to hold one header for each page in node order, which depends on
        // headedPage being called in that order. The paint handler reads Hint when it draws, so a
        // new text and a repaint are enough.
        pageHeaders.at(node - 1)->Hint = text;
        pageHeaders.at(node - 1)->update();
    }
}

// Wraps a page in a holder with a painted title bar on top. The layout makes the holder the parent
// of both header and page; the holder itself has no parent until the caller places it.
QWidget *TOptionsFrm::headedPage(QWidget *page, int number, const QString &caption)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *header = new widgets::PaintBox(holder);
    header->setObjectName(QStringLiteral("OptionsPaintBox%1").arg(number));
    header->Tag = number;
    header->Hint = caption;
    header->setFixedHeight(32);
    // The hook is tested at each paint because it may be installed after the page is built.
    // Without it the caption is drawn in bold, 8 pixels from the left edge.
    header->OnPaint = [this](widgets::PaintBox *sender, QPainter &painter) {
        if (Hooks.paintPageHeader) {
            Hooks.paintPageHeader(sender, painter);
            return;
        }
        QFont font = painter.font();
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(sender->rect().adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, sender->Hint);
    };
    // The append order decides which node's caption translatePageTree writes into this header.
    pageHeaders.append(header);
    layout->addWidget(header);
    layout->addWidget(page, 1);
    return holder;
}

void TOptionsFrm::dxTreeOptionsFocusedNodeChanged()
{
    const QTreeWidgetItem *item = pageTree->currentItem();
    // Without a current item, the tree counts as standing on node 1, General.
    const int node = item ? item->data(0, Qt::UserRole).toInt() : 1;
    // The root has no page of its own and shows General, so nodes 0 and 1 both give page 0; from
    // there a page is its node less one, for example node 4 gives page 3.
    pageControl->setCurrentIndex(node <= 1 ? 0 : node - 1);
}

int TOptionsFrm::currentPage() const
{
    return pageControl->currentIndex();
}

int TOptionsFrm::currentHelpTopic() const
{
    const int page = currentPage();
    // QStackedWidget reports -1 while it has no pages; that, or a page beyond the table, falls
    // back to the first page's topic.
    return page >= 0 && page < int(std::size(PageHelpTopics)) ? PageHelpTopics[page] : PageHelpTopics[0];
}

// Brings the dialog up to date at each showing. showOptions comes first, because the start-up
// check box is then set over it and fillTemplateList reads the template check box and name.
void TOptionsFrm::FormShow()
{
    vcl::MessageShowing = true;
    // Other windows change some options while the dialog is hidden.
    showOptions(settings::Options());
    // Opens the tree again in case it was collapsed, and moves back to General, whichever page was
    // showing last.
    pageTree->expandAll();
    QTreeWidgetItem *root = pageTree->topLevelItem(0);
    pageTree->setCurrentItem(root->child(0));
    pageTree->scrollToItem(root, QAbstractItemView::PositionAtTop);
    // Taken from IsRunAtStartup() and not from the options, after showOptions so that the queried
    // state is the one that shows.
    runAtStartupCheckBox->setChecked(IsRunAtStartup());
    fillTemplateList();
}

void TOptionsFrm::fillTemplateList()
{
    const QStringList names = Hooks.templateNames ? Hooks.templateNames() : QStringList{};
    templateComboBox->clear();
    templateComboBox->addItems(names);
    // The saved template is selected only if loading is switched on and the name is still in the
    // list; otherwise the index is -1.
    const int index
        = loadTemplateCheckBox->isChecked() && !LoadTemplateName.isEmpty() ? int(names.indexOf(LoadTemplateName)) : -1;
    // LoadTemplateName refers into settings::Options(), so a name that no longer applies is
    // cleared there as well.
    if (index < 0)
        LoadTemplateName.clear();
    // QComboBox selects its first item when an empty list is filled. Setting -1 explicitly leaves
    // the box blank, which is what ValidateOptions looks for.
    templateComboBox->setCurrentIndex(index);
}

void TOptionsFrm::keyPressEvent(QKeyEvent *event)
{
    FormKeyDown(event);
    // Key events arrive already accepted, so isAccepted() alone does not tell that F1 was handled;
    // the key is tested too. Other keys go on to QDialog, which handles Escape and Enter.
    if (!event->isAccepted() || event->key() != Qt::Key_F1)
        QDialog::keyPressEvent(event);
}

void TOptionsFrm::FormKeyDown(QKeyEvent *event)
{
    if (event->key() != Qt::Key_F1)
        return;
    if (Hooks.showHelp)
        Hooks.showHelp(currentHelpTopic());
    // F1 counts as handled even without a help hook, so it is not passed on.
    event->accept();
}

// Sees the keys of the watched controls before they do; returning true keeps an event from the
// control. The order matters: the colour box's menu first, then F1 help, then the hot-key edit,
// which takes nearly every key for itself.
bool TOptionsFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == backgroundColorComboBox && opensColorMenu(event)) {
        cxColorComboBox1PropertiesInitPopup();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // In the hot-key edit F1 does two things: it opens the help here and then becomes the text
        // "F1" below.
        if (key->key() == Qt::Key_F1)
            FormKeyDown(key);
        if (watched == hotkeyTextEdit) {
            // Keys that move the focus or end the dialog keep their meaning.
            static const int passed[] = {Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter};
            if (std::find(std::begin(passed), std::end(passed), key->key()) != std::end(passed))
                return false;
            // The event is swallowed after the text is set; otherwise the line edit would also
            // type the character.
            cxTextEdit1KeyDown(key);
            return true;
        }
        // Help has been shown above; letting the event through could bring it to keyPressEvent and
        // show the help a second time.
        if (key->key() == Qt::Key_F1)
            return true;
    } else if (event->type() == QEvent::KeyRelease && watched == hotkeyTextEdit) {
        cxTextEdit1KeyUp(static_cast<QKeyEvent *>(event));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The colour box's own list is replaced by the colour menu: a click, F4,
// Space or Alt+Up/Down would open the list.
bool TOptionsFrm::opensColorMenu(QEvent *event) const
{
    // A disabled box opens no menu, and its events take the normal way.
    if (!backgroundColorComboBox->isEnabled())
        return false;
    if (event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    return key->key() == Qt::Key_F4 || key->key() == Qt::Key_Space
        || ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) && key->modifiers().testFlag(Qt::AltModifier));
}

void TOptionsFrm::cxTextEdit1KeyDown(QKeyEvent *event)
{
    // Only the X11 key codes are known here; other platforms give none.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    // The text is replaced as a whole, so the edit describes the last key pressed. The code 0
    // passed on other platforms matches no row of latinKeyOfKeyCode.
    hotkeyTextEdit->setText(
        HotkeyTextAfterKeyDown(event->key(), event->modifiers(), x11 ? event->nativeScanCode() : 0));
}

void TOptionsFrm::cxTextEdit1KeyUp(QKeyEvent *event)
{
    Q_UNUSED(event);
    hotkeyTextEdit->setText(HotkeyTextAfterKeyUp(hotkeyTextEdit->text()));
}

void TOptionsFrm::addButtonToEdit(QLineEdit *edit, std::function<void()> click)
{
    QAction *button = edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    // The name is derived from the edit's, so the edit must have its object name before this call.
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    button->setText(QStringLiteral("..."));
    connect(button, &QAction::triggered, this, std::move(click));
}

void TOptionsFrm::connectPickers()
{
    for (QLineEdit *edit : {editorFontButtonEdit, calendarFontButtonEdit, treeFontButtonEdit})
        addButtonToEdit(edit, [this, edit] { chooseFont(edit); });
    addButtonToEdit(backgroundPictureButtonEdit, [this] { choosePicture(); });
    addButtonToEdit(autoBackupPathButtonEdit, [this] { chooseBackupFolder(); });
    connect(backgroundPictureButtonEdit, &QLineEdit::textChanged, this, [this] {
        // Only a path that the user types or picks ticks the box. While the dialog is hidden or
        // showOptions fills the edits, the saved state of the check box must stand.
        if (isVisible() && !m_showingOptions)
            backgroundPictureCheckBox->setChecked(true);
    });
    // clicked comes from the user alone, unlike toggled, so the setChecked call above does not
    // open the picker. If the picker is cancelled the box stays ticked, and ValidateOptions
    // catches the empty path.
    connect(backgroundPictureCheckBox, &QCheckBox::clicked, this, [this](bool checked) {
        if (isVisible() && checked && backgroundPictureButtonEdit->text().isEmpty())
            choosePicture();
    });
    connect(stickerColorComboBox, &QComboBox::currentIndexChanged, this, &TOptionsFrm::cxComboBox3PropertiesChange);
    // A view does not take ownership of its delegate; the combo box as parent deletes it.
    stickerColorComboBox->setItemDelegate(new StickerItemDelegate(this, stickerColorComboBox));
}

void TOptionsFrm::chooseFont(QLineEdit *edit)
{
    // The edit's identity picks the font, and an edit other than the first two means the tree
    // font. The reference leads through the form's member into settings::Options(), so the
    // assignment below changes that font directly.
    vcl::TFont &font = edit == editorFontButtonEdit ? TextEditorFont
        : edit == calendarFontButtonEdit            ? CalendarFont
                                                    : DocumentsTreeFont;
    QFontDialog dialog(font.toQFont(), this);
    dialog.setObjectName(QStringLiteral("FontDialog1"));
    // Qt's own dialog is required here, because the loop below searches its child widgets, which a
    // native dialog would not have.
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    // Only the editor's font offers the effects.
    if (edit != editorFontButtonEdit)
        for (QGroupBox *box : dialog.findChildren<QGroupBox *>())
            if (!box->findChildren<QCheckBox *>().isEmpty())
                box->hide();
    const vcl::GuardedMessageShowing showing;
    if (dialog.exec() != QDialog::Accepted)
        return;
    font = fromQFont(dialog.selectedFont(), font);
    ShowFontInEdit(edit, font);
}

void TOptionsFrm::choosePicture()
{
    const QString current = backgroundPictureButtonEdit->text();
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("OpenPictureDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(pictureFilter());
    if (current.isEmpty()) {
        dialog.setDirectory(vcl::ProgramPath(QStringLiteral("Background")));
    } else {
        // With a picture already chosen, the dialog opens in its folder with the file selected;
        // without one it starts in the program's Background folder.
        dialog.setDirectory(QFileInfo(current).absolutePath());
        dialog.selectFile(current);
    }
    const vcl::GuardedMessageShowing showing;
    // Setting a different text fires textChanged, which ticks the picture check box; picking the
    // same path again changes nothing.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        backgroundPictureButtonEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}

void TOptionsFrm::chooseBackupFolder()
{
    QFileDialog dialog(this, QStringLiteral("Browse for Folder"), autoBackupPathButtonEdit->text());
    dialog.setObjectName(QStringLiteral("BrowseForFolder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    {
        // The inner block ends the guard before the focus moves back to the edit.
        const vcl::GuardedMessageShowing showing;
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            && !dialog.selectedFiles().constFirst().isEmpty())
            autoBackupPathButtonEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
    }
    autoBackupPathButtonEdit->setFocus();
    // Puts the cursor at the end without selecting, so the last folders of a long path are in
    // view.
    autoBackupPathButtonEdit->end(false);
}

QMenu *TOptionsFrm::buildColorMenu(const char *name)
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QLatin1String(name));
    auto *container = new widgets::ControlContainerItem(menu);
    menu->addAction(container);
    QAction *none = menu->addAction(QStringLiteral("None"));
    none->setObjectName(QStringLiteral("dxBarButtonColorNone"));
    none->setCheckable(true);
    menu->addSeparator();
    QAction *more = menu->addAction(QStringLiteral("More Colors..."));
    more->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    connect(none, &QAction::triggered, this, &TOptionsFrm::dxBarButtonColorNoneClick);
    connect(more, &QAction::triggered, this, &TOptionsFrm::dxBarButtonFontMoreColorsClick);
    // The state is refreshed at each opening: None is checkable and toggles itself when clicked,
    // so its mark has to be set from the colour box's value again.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, container, none] {
        // dxBarPopupMenuHighlightColorPopup: the shared panel, lent for the
        // time the menu is open.
        none->setChecked(backgroundColorComboBox->colorValue() == vcl::clNone);
        m_colorPanelItem = container;
        if (Hooks.borrowColorPanel)
            container->setControl(Hooks.borrowColorPanel(menu, backgroundColorComboBox->colorValue(),
                                                         [this](vcl::TColor color) { ColorGridCellClick(color); }));
        backgroundColorComboBox->setFocus();
    });
    // Lets go of the shared panel when the menu closes; the next opening borrows it anew.
    connect(menu, &QMenu::aboutToHide, this, [container] { container->setControl(nullptr); });
    return menu;
}

void TOptionsFrm::cxColorComboBox1PropertiesInitPopup()
{
    // Without the classicBars hook the ribbon menu is used. popup() returns at once, so the chosen
    // colour arrives later through the click handlers.
    QMenu *menu = Hooks.classicBars && Hooks.classicBars() ? classicColorMenu : ribbonColorMenu;
    menu->popup(backgroundColorComboBox->mapToGlobal(QPoint(0, backgroundColorComboBox->height())));
}

void TOptionsFrm::ColorGridCellClick(vcl::TColor color)
{
    backgroundColorComboBox->setColorValue(color);
    // A click inside the panel is not a menu action and would leave the menu open. Both menus are
    // closed, which spares asking which one was showing.
    for (QMenu *menu : {classicColorMenu, ribbonColorMenu})
        menu->close();
    backgroundColorCheckBox->setChecked(true);
}

void TOptionsFrm::dxBarButtonColorNoneClick()
{
    backgroundColorComboBox->setColorValue(vcl::clNone);
    backgroundColorCheckBox->setChecked(true);
}

void TOptionsFrm::dxBarButtonFontMoreColorsClick()
{
    const QColor chosen = ChooseColor(widgets::ColorComboBox::toQColor(backgroundColorComboBox->colorValue()), this);
    // An invalid colour means nothing was chosen; the colour and its check box then stay as they
    // were.
    if (!chosen.isValid())
        return;
    backgroundColorComboBox->setColorValue(vcl::FromQColor(chosen));
    backgroundColorCheckBox->setChecked(true);
}

void TOptionsFrm::cxComboBox3PropertiesChange(int index)
{
    // Filling the list or loading the options also changes the index; without this test that would
    // switch the radio button and might open the colour dialog.
    if (!isVisible() || m_showingOptions)
        return;
    selectedStickerColorRadioButton->setChecked(true);
    // Index 15, the sixteenth item, is the custom colour and asks for it; the other items need no
    // further input. Cancelling keeps the earlier custom colour.
    if (index != 15)
        return;
    const QColor chosen = ChooseColor(widgets::ColorComboBox::toQColor(CustomStickerColor), this);
    if (chosen.isValid())
        CustomStickerColor = vcl::FromQColor(chosen);
}

void TOptionsFrm::failValidation(const QString &key, const QString &english, int node)
{
    vcl::MessageBox::show(GetMessageString(key, english), vcl::MsgIcon::Warning);
    // Node numbers start at 1 below the root, so node 3, Backup, is child 2. Making it current
    // switches the page through the tree's handler.
    pageTree->setCurrentItem(pageTree->topLevelItem(0)->child(node - 1));
    pageTree->setFocus();
}

// Stops at the first failure, so one message appears at a time. Fields whose check box is off are
// not examined.
bool TOptionsFrm::ValidateOptions()
{
    if (loadTemplateCheckBox->isChecked() && templateComboBox->currentText().isEmpty()) {
        failValidation(QStringLiteral("Options message7"), QStringLiteral("Please select a template name to load."), 4);
        return false;
    }
    if (autoBackupCheckBox->isChecked()) {
        const QString path = autoBackupPathButtonEdit->text();
        if (path.isEmpty()) {
            failValidation(QStringLiteral("Options message2"),
                           QStringLiteral("Please select the backup file destination."), 3);
            return false;
        }
        // isDir() is false both for a missing path and for one that names a file, so either gives
        // this message.
        if (!QFileInfo(path).isDir()) {
            failValidation(QStringLiteral("Options message3"), QStringLiteral("Cannot find specified path for Backup."),
                           3);
            return false;
        }
    }
    // A picture is required only when both the background and its picture option are on. Just an
    // empty path is rejected; whether the file exists is not checked here.
    if (addBackgroundCheckBox->isChecked() && backgroundPictureCheckBox->isChecked()
        && backgroundPictureButtonEdit->text().isEmpty()) {
        failValidation(QStringLiteral("Options message4"),
                       QStringLiteral("Please select a picture file for Background."), 4);
        return false;
    }
    return true;
}
