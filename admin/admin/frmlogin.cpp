/*
 * Checks the administrator password before the menu opens. showlogin reads the stored hash from
 * sysinfo through the shared record set and releases it. With no hash it ends start-up with a
 * message; otherwise it runs the dialog modally. The dialog accepts on a matching password and
 * clears startok on cancel or on the fourth counted press. showlogin closes the database whenever
 * startok ends false.
 */
#include "admin/frmlogin.h"

#include "common/program.h"

#include "auth/password.h"
#include "values/text.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

using common::Message;
using common::MessageIcon;

frmlogin::frmlogin(common::Program& program, std::string passwordHash, QWidget* parent)
    : QDialog(parent), program_(program), passwordHash_(std::move(passwordHash))
{
    setWindowTitle(QStringLiteral("Please Log In"));
    lblinfo = {new QLabel(QStringLiteral("Username"), this),
               new QLabel(QStringLiteral("Password"), this)};
    txtlogin = {new QLineEdit(this), new QLineEdit(this)};
    cmdbutton = {new QPushButton(QStringLiteral("&Log In"), this),
                 new QPushButton(QStringLiteral("&Cancel"), this)};

    // The user name is fixed: the box is read-only and painted in the browsing colour.
    txtlogin[0]->setText(QStringLiteral("Administrator"));
    txtlogin[0]->setReadOnly(true);
    QPalette palette = txtlogin[0]->palette();
    palette.setColor(QPalette::Base, program.identity().colours.browsing);
    txtlogin[0]->setPalette(palette);
    txtlogin[1]->setEchoMode(QLineEdit::Password);

    auto* layout = new QGridLayout(this);
    for (std::size_t row = 0; row < txtlogin.size(); ++row) {
        layout->addWidget(lblinfo[row], static_cast<int>(row), 0);
        layout->addWidget(txtlogin[row], static_cast<int>(row), 1, 1, 2);
    }
    layout->addWidget(cmdbutton[0], 2, 1);
    layout->addWidget(cmdbutton[1], 2, 2);
    cmdbutton[0]->setDefault(true);
    txtlogin[1]->setFocus();

    connect(cmdbutton[0], &QPushButton::clicked, this, &frmlogin::login);
    connect(cmdbutton[1], &QPushButton::clicked, this, &frmlogin::reject);
}

void frmlogin::login()
{
    const QString typed = txtlogin[1]->text();
    // A press with an empty password is ignored and does not count as an attempt.
    if (typed.isEmpty())
        return;
    ++attempts_;
    // Presses 1 to 3 are checked against the hash. At press 4, attempts_ is 4, which is more than
    // 3, so the dialog ends without checking.
    if (attempts_ > 3) {
        // The fourth press ends the program whatever was typed.
        program_.message(this, {QStringLiteral("Password Error"), MessageIcon::Critical,
                                QStringLiteral("You have entered an incorrect password 4 times, "
                                               "VTR - Administrator will now close")});
        // Goes through the overridden reject, so startok is cleared.
        reject();
        return;
    }
    if (auth::verifyPassword(passwordHash_, typed.toStdString())) {
        accept();
        return;
    }
    // A wrong password empties the box and focuses it for the next try.
    txtlogin[1]->clear();
    txtlogin[1]->setFocus();
    program_.message(this, {QStringLiteral("Password Error"), MessageIcon::Exclamation,
                            QStringLiteral("You have entered an incorrect password, please try "
                                           "again")});
}

// Cancel, Escape and the fourth attempt all arrive here, and each clears startok.
void frmlogin::reject()
{
    program_.startok = false;
    QDialog::reject();
}

void showlogin(common::Program& program)
{
    std::string hash;
    {
        program.mainrs = db::Recordset::open(program.dbconn, "Select * From sysinfo");
        // An empty sysinfo leaves the hash empty, as does a row whose password is empty.
        if (program.mainrs->recordCount() > 0)
            hash = program.mainrs->field("password").toText();
        // The shared record set is released before the dialog runs.
        program.mainrs.reset();
    }
    if (hash.empty()) {
        program.message(
            nullptr, {QStringLiteral("No System Information"), MessageIcon::Critical,
                      QStringLiteral("This database has no administrator password: its "
                                     "System Information was never saved. To create the "
                                     "database again, remove %1 and %2, then start VTR - "
                                     "Administrator again. VTR - Administrator will now "
                                     "close")
                          .arg(QDir::toNativeSeparators(program.inipath),
                               QDir::toNativeSeparators(values::pathtext(program.dbconn.path())))});
        program.startok = false;
    } else {
        // A temporary dialog that blocks until it is accepted or rejected.
        frmlogin(program, std::move(hash)).exec();
    }
    // Covers both the missing-password path and a rejected log-in.
    if (!program.startok)
        program.closedatabase();
}

} // namespace vtr::admin
