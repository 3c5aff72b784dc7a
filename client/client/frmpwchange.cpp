/*
 * Runs the change-password dialog. The constructor reads the current user's userinfo row into the
 * program's shared mainrs and throws db::Error if the row is missing. done() resets mainrs however
 * the dialog ends. Update checks the password box against its confirmation box with passwordfault,
 * passes the row and the new password to changepassword inside runcommand, and reports success on
 * the status line.
 */
#include "client/frmpwchange.h"

#include "client/account.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/passwordbox.h"
#include "common/program.h"

#include "db/error.h"
#include "db/recordset.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vtr::client {

namespace {

// The longest password the box accepts, applied through setMaxLength.
constexpr int kPasswordLength = 15;

// Handed to passwordfault for the case of an empty password.
const common::Message kBlank{QStringLiteral("Data Error"), common::MessageIcon::Exclamation,
                             QStringLiteral("The password cannot be blank")};

db::Recordset openaccount(common::Program& program)
{
    // The login is bound as UTF-8 text and matched under the vtr_nocase collation.
    db::Recordset account = db::Recordset::open(
        program.dbconn, "SELECT * FROM userinfo WHERE login = ? COLLATE vtr_nocase",
        {program.currentuser.toUtf8().toStdString()});
    // A login with no matching row is an error, so the dialog is never built on a missing account.
    if (account.recordCount() == 0)
        throw db::Error(db::ErrorKind::Other, QStringLiteral("The user account %1 no longer exists")
                                                  .arg(program.currentuser)
                                                  .toStdString());
    return account;
}

} // namespace

frmpwchange::frmpwchange(common::Program& program, QWidget* parent)
    : QDialog(parent), lblinfo{new QLabel(QStringLiteral("Password"), this), new QLabel(this)},
      txtlogin{new QLineEdit(this)}, cmdbutton{new QPushButton(QStringLiteral("&Update"), this),
                                               new QPushButton(QStringLiteral("E&xit"), this)},
      program_(program)
{
    // Done before any widget setup, so a missing account throws out of the constructor. Because
    // the assignment never happens in that case, mainrs keeps its previous value.
    program_.mainrs = openaccount(program_);
    setWindowTitle(QStringLiteral("Change Password"));
    txtlogin[0]->setProperty(common::kTagProperty, QStringLiteral("2"));
    txtlogin[0]->setEchoMode(QLineEdit::Password);
    txtlogin[0]->setMaxLength(kPasswordLength);
    // makeconfirmbox creates the confirmation label and box tied to the password box. The dialog
    // keeps both pointers for buildLayout and for update.
    const common::ConfirmBox confirm = common::makeconfirmbox(*this, *txtlogin[0]);
    lblconfirm = confirm.label;
    txtconfirm = confirm.box;
    buildLayout();
    connect(cmdbutton[0], &QPushButton::clicked, this, &frmpwchange::update);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmpwchange::close);
}

void frmpwchange::buildLayout()
{
    auto* field = new QGridLayout;
    lblinfo[0]->setBuddy(txtlogin[0]);
    field->addWidget(lblinfo[0], 0, 0);
    field->addWidget(txtlogin[0], 0, 1);
    field->addWidget(lblconfirm, 1, 0);
    field->addWidget(txtconfirm, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : cmdbutton)
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addWidget(lblinfo[1]);
    layout->addLayout(buttons);
}

void frmpwchange::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Field modes are applied after the base class has shown the dialog, each time it is shown.
    common::setfieldmodes(*this, false, program_.identity().colours);
    cmdbutton[1]->setFocus();
}

void frmpwchange::done(int result)
{
    // Every way of ending a QDialog (Exit's close, Escape, accept) passes through done, so the
    // account row is always released here.
    program_.mainrs.reset();
    QDialog::done(result);
}

void frmpwchange::update()
{
    const QString password = txtlogin[0]->text();
    // The status line is cleared on a fault, so an earlier success message does not remain next to
    // the error.
    if (const auto fault = common::passwordfault(*txtlogin[0], *txtconfirm, kBlank)) {
        lblinfo[1]->clear();
        program_.message(this, *fault);
        return;
    }
    // If the change fails, the function returns before the success text is set, and the status
    // line is left as it was.
    if (!common::runcommand(program_, this, [this, &password] {
            changepassword(program_, *program_.mainrs, password);
        }))
        return;
    lblinfo[1]->setText(QStringLiteral("Your password has been updated"));
    cmdbutton[1]->setFocus();
}

} // namespace vtr::client
