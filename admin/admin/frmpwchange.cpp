/*
 * Lets the administrator set a new password through a masked box and a confirm box made by
 * makeconfirmbox. The constructor opens the shared record set on sysinfo and closeEvent releases
 * it, so update writes through that record set. update checks both boxes with passwordfault, then,
 * inside runcommand, stores the hash of the typed text on the first row and writes it with
 * history. A failed write cancels the pending change.
 */
#include "admin/frmpwchange.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/history.h"
#include "common/passwordbox.h"
#include "common/program.h"

#include "auth/password.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

frmpwchange::frmpwchange(common::Program& program, QWidget* parent)
    : QWidget(parent), program_(program)
{
    setWindowTitle(QStringLiteral("Change Administrator Password"));
    lblinfo = {new QLabel(QStringLiteral("Password"), this), new QLabel(this)};
    txtlogin = {new QLineEdit(this)};
    cmdbutton = {new QPushButton(QStringLiteral("&Update"), this),
                 new QPushButton(QStringLiteral("E&xit"), this)};
    // Tag "2" marks the box as a field class for the shared field-mode code; the password is
    // limited to 15 characters.
    txtlogin[0]->setProperty(common::kTagProperty, QStringLiteral("2"));
    txtlogin[0]->setMaxLength(15);
    txtlogin[0]->setEchoMode(QLineEdit::Password);
    const common::ConfirmBox confirm = common::makeconfirmbox(*this, *txtlogin[0]);
    lblconfirm = confirm.label;
    txtconfirm = confirm.box;

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblinfo[0], 0, 0);
    layout->addWidget(txtlogin[0], 0, 1, 1, 2);
    layout->addWidget(lblconfirm, 1, 0);
    layout->addWidget(txtconfirm, 1, 1, 1, 2);
    layout->addWidget(lblinfo[1], 2, 0, 1, 3);
    layout->addWidget(cmdbutton[0], 3, 1);
    layout->addWidget(cmdbutton[1], 3, 2);

    common::setfieldmodes(*this, false, program.identity().colours);
    program.mainrs = db::Recordset::open(program.dbconn, "Select * From sysinfo");
    cmdbutton[1]->setFocus();

    connect(cmdbutton[0], &QPushButton::clicked, this, &frmpwchange::update);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmpwchange::close);
}

void frmpwchange::update()
{
    const QString typed = txtlogin[0]->text();
    const auto fault =
        common::passwordfault(*txtlogin[0], *txtconfirm,
                              {QStringLiteral("Data Error"), common::MessageIcon::Exclamation,
                               QStringLiteral("The administrator password cannot be blank")});
    if (fault) {
        // Clears any earlier success line so that it is not left beside the error.
        lblinfo[1]->clear();
        program_.message(this, *fault);
        return;
    }
    const bool stored = common::runcommand(program_, this, [&] {
        db::Recordset& sysinfo = *program_.mainrs;
        // The desk's counters in this row move all day; the password is all that is written.
        sysinfo.moveFirst();
        // Only the hash is stored, never the typed text.
        sysinfo.setField("password", auth::hashPassword(typed.toStdString()));
        try {
            common::updatewithhistory(program_, sysinfo);
        } catch (...) {
            // Drops the pending change so the record set is not left mid-update, then rethrows so
            // that runcommand reports the failure and returns false.
            sysinfo.cancelUpdate();
            throw;
        }
    });
    // After a failed write, no success line is shown.
    if (!stored)
        return;
    lblinfo[1]->setText(QStringLiteral("The administrator password has been updated"));
    cmdbutton[1]->setFocus();
}

void frmpwchange::closeEvent(QCloseEvent* event)
{
    program_.mainrs.reset();
    QWidget::closeEvent(event);
}

} // namespace vtr::admin
