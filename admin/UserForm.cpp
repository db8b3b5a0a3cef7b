/*
 * Collects and checks the data of one user account. The constructor builds the boxes with English
 * texts, ApplyLanguage replaces these when a language file is present, and showing the window
 * brings the two check boxes into agreement. OK validates login and passwords, asks the diary
 * whether a changed login is taken, and closes with mrOk; it stores nothing, so the accepted
 * values are simply left in the boxes. PreviousLogin has to hold the account's existing login
 * before OK is pressed, or that login is treated as a new one.
 */
#include "admin/UserForm.h"

#include "database/Databases.h"
#include "database/UserAccounts.h"
#include "platform/vcl/Exception.h"
#include "platform/vcl/MessageBox.h"
#include "shell/ColorScheme.h"
#include "shell/Localization_functions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

TUserFrm *UserFrm = nullptr;

namespace {

// Applies to both password boxes. They cut input alike: a 25-character password pasted into each
// keeps the same first 20 characters, so the two still match.
constexpr int MaxPasswordLength = 20;

QLineEdit *passwordBox(QWidget *parent, const char *name)
{
    auto *box = Named(new QLineEdit(parent), name);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(MaxPasswordLength);
    return box;
}

QLineEdit *textBox(QWidget *parent, const char *name, int maxLength)
{
    auto *box = Named(new QLineEdit(parent), name);
    box->setMaxLength(maxLength);
    return box;
}

// The position of an item is its meaning, since ApplyLanguage rewrites the texts by index. The
// order of items given here must therefore match the indexes used there.
QComboBox *fixedList(QWidget *parent, const char *name, const QStringList &items)
{
    auto *box = Named(new QComboBox(parent), name);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

// The English text is itself the lookup key, so rewording it at a call also changes which entry is
// looked up.
QString caption(const char *section, const char *english)
{
    return GetLanguageCaption(QLatin1String(section), QLatin1String(english));
}

// Shows the warning and puts the focus into the box.
void refuse(const QString &text, QLineEdit *box)
{
    vcl::MessageBox::show(text, vcl::MsgIcon::Warning);
    box->setFocus();
}

// Whether a USERS row has the login in any letter case; nothing (after the
// error was shown) when that cannot be read.
std::optional<bool> loginTaken(const QString &login)
{
    if (!DatabasesDM || !DatabasesDM->connection.diary.isConnected())
        return false;
    try {
        return accounts::LoginTaken(DatabasesDM->connection.readTransaction, login);
    } catch (const vcl::Exception &e) {
        vcl::MessageBox::show(e.message(), vcl::MsgIcon::Error);
        return std::nullopt;
    }
}

} // namespace

TUserFrm::TUserFrm(QWidget *parent)
    : TDialogForm(parent, 35, false)
    , explanationLabel(Named(new QLabel(this), "Label1"))
    , stateLabel(Named(new QLabel(QStringLiteral("Account state:"), this), "cxLabel1"))
    , stateComboBox(fixedList(this, "cxComboBox2", {QStringLiteral("Active"), QStringLiteral("Blocked")}))
    , loginLabel(Named(new QLabel(QStringLiteral("Login:"), this), "cxLabel2"))
    // Below the 50 characters of USERS.NAME: the server account's limit.
    , loginEdit(textBox(this, "cxTextEdit1", accounts::MaxLoginBytes))
    , passwordLabel(Named(new QLabel(QStringLiteral("Password:"), this), "cxLabel3"))
    , passwordEdit(passwordBox(this, "cxTextEdit2"))
    , confirmLabel(Named(new QLabel(QStringLiteral("Confirm password:"), this), "cxLabel4"))
    , confirmEdit(passwordBox(this, "cxTextEdit3"))
    , nameLabel(Named(new QLabel(QStringLiteral("Name:"), this), "cxLabel5"))
    , nameEdit(textBox(this, "cxTextEdit4", accounts::MaxFullNameLength))
    , levelLabel(Named(new QLabel(QStringLiteral("Access level:"), this), "cxLabel6"))
    , levelComboBox(fixedList(this, "cxComboBox1",
                              {QStringLiteral("Standard access"), QStringLiteral("Access to all users data")}))
    , readOnlyCheckBox(Named(new QCheckBox(QStringLiteral("Read-Only"), this), "cxCheckBox1"))
    , changeCategoriesCheckBox(Named(new QCheckBox(QStringLiteral("Can change Categories"), this), "cxCheckBox2"))
    , okButton(Named(new QPushButton(QStringLiteral("OK"), this), "cxButton1"))
    , cancelButton(Named(new QPushButton(QStringLiteral("Cancel"), this), "cxButton2"))
{
    UserFrm = this;
    setObjectName(QStringLiteral("UserFrm"));
    setWindowTitle(QStringLiteral("User"));
    explanationLabel->setText(
        QStringLiteral("Using this dialog box you can set up a user account for the currently opened database."));
    explanationLabel->setWordWrap(true);
    // Changing categories is allowed by default; cxCheckBox1Click withdraws it as soon as the
    // account is read-only.
    changeCategoriesCheckBox->setChecked(true);
    okButton->setDefault(true);
    SetButtonGlyph(okButton, QStyle::SP_DialogOkButton);
    SetButtonGlyph(cancelButton, QStyle::SP_DialogCancelButton);

    auto *grid = new QGridLayout;
    const std::pair<QLabel *, QWidget *> rows[] = {
        {stateLabel, stateComboBox}, {loginLabel, loginEdit}, {passwordLabel, passwordEdit},
        {confirmLabel, confirmEdit}, {nameLabel, nameEdit},   {levelLabel, levelComboBox},
    };
    // The six pairs fill rows 0 to 5 and leave row at 6, so the read-only box lands in row 6 and
    // the categories box in row 7. A pair added to the table moves both down by itself.
    int row = 0;
    for (const auto &[label, box] : rows) {
        // The buddy link lets a mnemonic in the label's text, if it has one, move the focus to the
        // box.
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(box, row++, 1);
    }
    grid->addWidget(readOnlyCheckBox, row++, 1);
    grid->addWidget(changeCategoriesCheckBox, row, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanationLabel);
    layout->addWidget(DialogBevel(this, "Bevel1"));
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(DialogButtonRow({okButton, cancelButton}));
    loginEdit->setMinimumWidth(220);

    // The clicked signal comes from the user's action and not from setChecked, so a tick set by
    // code does not run the handler; showEvent calls it for that case.
    connect(readOnlyCheckBox, &QCheckBox::clicked, this, &TUserFrm::cxCheckBox1Click);
    connect(okButton, &QPushButton::clicked, this, &TUserFrm::cxButton1Click);
    connect(cancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
    RegisterFormColor(
        QStringLiteral("TUserFrm"), [] { return static_cast<QWidget *>(UserFrm); }, [] { UserFrm->ApplyFormColor(); });
    ApplyFormColor();
    ApplyLanguage();
}

// Empties the password boxes while they still exist; Qt deletes the child widgets only after this
// body has run.
TUserFrm::~TUserFrm()
{
    passwordEdit->clear();
    confirmEdit->clear();
    // The callback dereferences UserFrm, so the registration goes before the pointer is reset. If
    // a newer form has taken the global over, both are left to that form.
    if (UserFrm == this) {
        UnregisterFormColor(QStringLiteral("TUserFrm"));
        UserFrm = nullptr;
    }
}

void TUserFrm::ApplyLanguage()
{
    // Without a language file the English texts set by the constructor stay in place.
    if (!LanguageFile())
        return;
    setWindowTitle(caption("Users", "User"));
    explanationLabel->setText(GetLanguageString(
        QStringLiteral("Users"), QStringLiteral("User window text"),
        QStringLiteral("Using this dialog box you can set up a user account for the currently opened database.")));
    stateLabel->setText(AddColon(caption("Users", "Account state")));
    // Only the texts at the indexes change, so the current selection is kept when the language is
    // applied.
    stateComboBox->setItemText(0, caption("Databases", "Active"));
    stateComboBox->setItemText(1, caption("Users", "Blocked"));
    loginLabel->setText(AddColon(caption("Databases", "Login")));
    passwordLabel->setText(AddColon(caption("Common", "Password")));
    confirmLabel->setText(AddColon(caption("Passwords", "Confirm password")));
    nameLabel->setText(AddColon(caption("Common", "Name")));
    levelLabel->setText(AddColon(caption("Users", "Access level")));
    levelComboBox->setItemText(0, caption("Users", "Standard access"));
    levelComboBox->setItemText(1, caption("Users", "Access to all users data"));
    readOnlyCheckBox->setText(caption("Users", "Read-Only"));
    changeCategoriesCheckBox->setText(caption("Users", "Can change Categories"));
    okButton->setText(caption("Buttons", "OK"));
    cancelButton->setText(caption("Buttons", "Cancel"));
}

void TUserFrm::showEvent(QShowEvent *event)
{
    TDialogForm::showEvent(event);
    // Boxes filled in before the window is shown may disagree, for instance both ticked; this
    // settles them before the user sees them.
    cxCheckBox1Click();
}

// Read-only excludes changing categories: ticking it clears and disables the second box. Unticking
// enables that box again but does not bring back its earlier tick.
void TUserFrm::cxCheckBox1Click()
{
    if (readOnlyCheckBox->isChecked())
        changeCategoriesCheckBox->setChecked(false);
    // The administrator's row keeps both boxes disabled.
    changeCategoriesCheckBox->setEnabled(!readOnlyCheckBox->isChecked() && readOnlyCheckBox->isEnabled());
}

// The checks stop at the first problem, put the focus in the box concerned and leave the window
// open. Those that need no database come first, so the diary is queried only for input that has
// passed them.
void TUserFrm::cxButton1Click()
{
    const QString login = loginEdit->text();
    // An empty login first ("Login cannot be empty."), then what the server
    // could not take as an account's name.
    if (const QString problem = accounts::LoginProblem(login); !problem.isEmpty()) {
        refuse(problem, loginEdit);
        return;
    }
    // Compared before the test for empty, so "abc" against an empty box is reported as a mismatch.
    // Only two empty boxes get past this, which is why testing passwordEdit alone is enough below.
    if (passwordEdit->text() != confirmEdit->text()) {
        refuse(GetMessageString(QStringLiteral("Passwords message3"),
                                QStringLiteral("The passwords you typed do not match. Please retype the new "
                                               "password in both boxes.")),
               passwordEdit);
        return;
    }
    if (passwordEdit->text().isEmpty()) {
        refuse(GetMessageString(QStringLiteral("Passwords message2"), QStringLiteral("Password box cannot be empty.")),
               passwordEdit);
        return;
    }
    // Another letter case of an existing login counts as taken, the
    // account's own among them.
    if (login != PreviousLogin) {
        const std::optional<bool> taken = loginTaken(login);
        // No answer means the login could not be checked, which must not pass for free. The error
        // has already been shown, so only the focus is moved.
        if (!taken) {
            loginEdit->setFocus();
            return;
        }
        if (*taken) {
            refuse(GetMessageString(QStringLiteral("User message1"),
                                    QStringLiteral("A user with this login already exists.")),
                   loginEdit);
            return;
        }
    }
    done(mrOk);
}
