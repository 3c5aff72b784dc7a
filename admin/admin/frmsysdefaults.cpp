/*
 * Takes the administrator password for a new database and hands it, with the program's shared
 * sysinfo record set, to schema::writedefaults. Save and Exit swap over: Exit stays disabled until
 * a write succeeds, and then Save is disabled, so one opening of the dialog writes the defaults at
 * most once. done releases the shared record set however the dialog ends.
 */
#include "admin/frmsysdefaults.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/passwordbox.h"
#include "common/program.h"

#include "schema/defaults.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

frmsysdefaults::frmsysdefaults(common::Program& program, QWidget* parent)
    : QDialog(parent), lblinfo(new QLabel(QStringLiteral("Administrator Password"), this)),
      txtinfo(new QLineEdit(this)), program_(program)
{
    setWindowTitle(QStringLiteral("System Information"));
    cmdbutton = {new QPushButton(QStringLiteral("&Save"), this),
                 new QPushButton(QStringLiteral("&Exit"), this)};
    txtinfo->setProperty(common::kTagProperty, QStringLiteral("2"));
    // At most fifteen characters, the same limit as the password boxes in user maintenance.
    txtinfo->setMaxLength(15);
    txtinfo->setEchoMode(QLineEdit::Password);
    const common::ConfirmBox confirm = common::makeconfirmbox(*this, *txtinfo);
    lblconfirm = confirm.label;
    txtconfirm = confirm.box;

    auto* layout = new QGridLayout(this);
    layout->addWidget(lblinfo, 0, 0);
    layout->addWidget(txtinfo, 0, 1, 1, 2);
    layout->addWidget(lblconfirm, 1, 0);
    layout->addWidget(txtconfirm, 1, 1, 1, 2);
    layout->addWidget(cmdbutton[0], 2, 1);
    layout->addWidget(cmdbutton[1], 2, 2);

    program.mainrs = db::Recordset::open(program.dbconn, "Select * From sysinfo");
    cmdbutton[1]->setEnabled(false);
    common::setfieldmodes(*this, false, program.identity().colours);
    txtinfo->setFocus();

    connect(cmdbutton[0], &QPushButton::clicked, this, &frmsysdefaults::save);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmsysdefaults::accept);
}

void frmsysdefaults::save()
{
    const QString typed = txtinfo->text();
    const auto fault = common::passwordfault(
        *txtinfo, *txtconfirm,
        {QStringLiteral("No Administrator Password Name"), common::MessageIcon::Exclamation,
         QStringLiteral("You have not entered an administrator password")});
    if (fault) {
        txtinfo->setFocus();
        program_.message(this, *fault);
        return;
    }
    // When the write throws, written is false and the dialog returns unchanged, so Save can be
    // pressed again.
    const bool written = common::runcommand(program_, this, [&] {
        try {
            schema::writedefaults(program_.dbconn, *program_.mainrs, typed.toStdString());
        } catch (...) {
            // Rolled back: a fresh record set lets Save be tried again.
            program_.mainrs = db::Recordset::open(program_.dbconn, "Select * From sysinfo");
            // Rethrown after the record set has been reopened, so runcommand still receives the
            // error.
            throw;
        }
    });
    if (!written)
        return;
    common::setfieldmodes(*this, true, program_.identity().colours);
    cmdbutton[1]->setEnabled(true);
    cmdbutton[0]->setEnabled(false);
}

void frmsysdefaults::done(int result)
{
    // Runs for accept and reject alike, including closing the window, so the record set opened in
    // the constructor is always released.
    program_.mainrs.reset();
    QDialog::done(result);
}

} // namespace vtr::admin
