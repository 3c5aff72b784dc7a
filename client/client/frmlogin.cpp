/*
 * Runs the log-in dialog. On first show, activate is queued to prefill from the ini file and load
 * userinfo into mainrs. A failure there, or an empty table, rejects the dialog. login counts the
 * attempts and calls logintoaccount, then maps each outcome to a message. On success it stores the
 * session, shows any takeover message, writes the ini file, sets currentuser and accepts. reject
 * clears startok, so every way out other than success reports failed start-up.
 */
#include "client/frmlogin.h"

#include "client/account.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/inifile.h"
#include "common/program.h"

#include "db/recordset.h"
#include "values/stored.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtr::client {

using namespace Qt::StringLiterals;

namespace {

// attempts_ is incremented before it is compared, so presses 1 to 3 are tried and the fourth
// closes the dialog. Presses with an empty field are not counted.
constexpr qint16 kAllowedAttempts = 3;
constexpr int kPasswordLength = 15;

using common::Message;
using common::MessageIcon;

const QString kUserError = QStringLiteral("User Error");

const Message kNoUsers{QStringLiteral("No Users"), MessageIcon::Exclamation,
                       QStringLiteral("There are currently no users set up, please contact the VTR "
                                      "administrator, VTR - Client will now close")};
const Message kPasswordError{QStringLiteral("Password Error"), MessageIcon::Critical,
                             QStringLiteral("You have entered an incorrect password 4 times, VTR - "
                                            "Client will now close")};
const QString kIncorrect = QStringLiteral("The username or password was incorrect, please contact "
                                          "the VTR administrator for assistance");
const QString kAlreadyLoggedIn = QStringLiteral("The user account is already logged in, please "
                                                "contact the VTR administrator for assistance");
const QString kDisabled = QStringLiteral("The user account is disabled, please contact the VTR "
                                         "administrator for assistance");

// Needs at least one number, because takeLast is called at once. For example, {4, 7, 9} gives "4,
// 7 and 9" and {4} gives "4".
QString recordlist(const std::vector<std::int64_t>& records)
{
    QStringList numbers;
    for (const std::int64_t record : records)
        numbers.append(QString::number(record));
    const QString last = numbers.takeLast();
    return numbers.isEmpty() ? last : numbers.join(u", "_s) + u" and "_s + last;
}

QString releasedtext(const std::vector<std::int64_t>& records)
{
    // Only non-empty lists reach recordlist.
    if (records.empty())
        return u"It was not editing any record."_s;
    if (records.size() == 1)
        return u"Record %1 that it was editing has been released."_s.arg(recordlist(records));
    return u"Records %1 that it was editing have been released."_s.arg(recordlist(records));
}

} // namespace

common::Message takenovermessage(const TakenOver& takenover)
{
    // lastseen is stored UTC text, turned into local time for display.
    return {u"Earlier Session"_s, MessageIcon::Information,
            u"Your earlier session on %1, last seen %2, ended without logging out. %3"_s.arg(
                takenover.workstation, values::localclock(takenover.lastseen),
                releasedtext(takenover.released))};
}

frmlogin::frmlogin(common::Program& program, QWidget* parent)
    : QDialog(parent), lblinfo{new QLabel(QStringLiteral("Username"), this),
                               new QLabel(QStringLiteral("Password"), this)},
      txtlogin{new QLineEdit(this), new QLineEdit(this)},
      cmdbutton{new QPushButton(QStringLiteral("&Log In"), this),
                new QPushButton(QStringLiteral("&Cancel"), this)},
      program_(program)
{
    setWindowTitle(QStringLiteral("Please Log In"));
    for (QLineEdit* box : txtlogin)
        box->setProperty(common::kTagProperty, QStringLiteral("2"));
    txtlogin[1]->setEchoMode(QLineEdit::Password);
    txtlogin[1]->setMaxLength(kPasswordLength);
    // As the default button, Log In is pressed by Enter from either box.
    cmdbutton[0]->setDefault(true);
    buildLayout();
    connect(cmdbutton[0], &QPushButton::clicked, this, &frmlogin::login);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmlogin::reject);
}

void frmlogin::buildLayout()
{
    auto* fields = new QGridLayout;
    for (std::size_t i = 0; i < txtlogin.size(); ++i) {
        lblinfo[i]->setBuddy(txtlogin[i]);
        fields->addWidget(lblinfo[i], static_cast<int>(i), 0);
        fields->addWidget(txtlogin[i], static_cast<int>(i), 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : cmdbutton)
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
}

void frmlogin::reject()
{
    program_.startok = false;
    QDialog::reject();
}

void frmlogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // activate runs only once, even if the dialog is shown again.
    if (activated_)
        return;
    activated_ = true;
    // Queued, so that a window closing at once still leaves its own exec() in order.
    QMetaObject::invokeMethod(this, &frmlogin::activate, Qt::QueuedConnection);
}

void frmlogin::activate()
{
    common::setfieldmodes(*this, false, program_.identity().colours);
    bool ready = false;
    try {
        prefill();
        // ready stays false if loadaccounts throws, which runcommand reports, or if it finds no
        // users.
        common::runcommand(program_, this, [this, &ready] { ready = loadaccounts(); });
    } catch (const common::IniError& e) {
        program_.message(
            this, {program_.identity().name, MessageIcon::Critical, QString::fromUtf8(e.what())});
    }
    if (!ready)
        reject();
}

void frmlogin::prefill()
{
    // Start-up has just read this file, so a failure here is a real fault and stops the log-in
    // rather than leaving the database path unknown for the rewrite. A missing last login is not.
    const common::IniFile ini = common::readini(program_.inipath);
    program_.dbpath = ini.databasePath;
    const QString lastlogin = ini.lastLogin.value_or(QString()).trimmed();
    if (!lastlogin.isEmpty()) {
        txtlogin[0]->setText(lastlogin);
        txtlogin[1]->setFocus();
    }
}

bool frmlogin::loadaccounts()
{
    // Every userinfo row is loaded here. logintoaccount later searches a clone of this set.
    program_.mainrs = db::Recordset::open(program_.dbconn, "SELECT * FROM userinfo");
    if (program_.mainrs->recordCount() >= 1)
        return true;
    // Hidden first, so the message appears without the dialog behind it.
    hide();
    program_.message(this, kNoUsers);
    return false;
}

void frmlogin::login()
{
    const QString user = txtlogin[0]->text();
    const QString password = txtlogin[1]->text();
    if (user.isEmpty() || password.isEmpty())
        return;
    if (++attempts_ > kAllowedAttempts) {
        program_.message(this, kPasswordError);
        reject();
        return;
    }
    common::runcommand(program_, this, [this, &user, &password] {
        const LoginResult result = logintoaccount(program_.dbconn, *program_.mainrs, user, password,
                                                  computername(program_));
        switch (result.outcome) {
        case LoginOutcome::LoggedIn:
            // The session id is kept for the later log-out.
            program_.session = result.session;
            if (result.takenover)
                program_.message(this, takenovermessage(*result.takenover));
            loggedin(user);
            return;
        case LoginOutcome::Incorrect:
            // Only a wrong name or password clears the password box. A refused state leaves it as
            // typed.
            refuse(kIncorrect, true);
            return;
        case LoginOutcome::AlreadyLoggedIn:
            refuse(kAlreadyLoggedIn, false);
            return;
        case LoginOutcome::Disabled:
            refuse(kDisabled, false);
            return;
        }
    });
}

void frmlogin::loggedin(const QString& user)
{
    try {
        // Stores the database path and this user name. A failure here is only reported.
        program_.writeini(program_.dbpath, user);
    } catch (const common::IniError& e) {
        // The account is taken already; the old file still names the database.
        program_.message(this, {program_.identity().name, MessageIcon::Exclamation,
                                QString::fromUtf8(e.what())});
    }
    program_.currentuser = user;
    accept();
}

// Every refusal leaves the dialog open for another try.
void frmlogin::refuse(const QString& text, bool clearPassword)
{
    program_.message(this, {kUserError, MessageIcon::Information, text});
    if (clearPassword) {
        txtlogin[1]->clear();
        txtlogin[1]->setFocus();
    }
}

} // namespace vtr::client
