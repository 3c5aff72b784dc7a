// One client of the session tests: logs in as LOGIN from its own installation folder with the
// menu running (and with it the "last seen" writes), then, given RECORD, opens the tracking
// window on that record and presses Edit. Prints the messages it was given and "logged in",
// "editing" or "refused". With "hold" it then keeps running, as a user at the window would,
// until it is killed. Exit code 0 when it got as far as asked, 1 when refused.

#include "client/frmlogin.h"
#include "client/frmmenu.h"
#include "client/frmtracking.h"

#include "common/program.h"

#include "support/scriptedplatform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <iostream>

using namespace vtr;

namespace {

constexpr std::size_t kSave = 1;
constexpr std::size_t kEdit = 5;

// Prints the boxes shown since the last call.
void report(const test::ScriptedPlatform& desk, std::size_t& printed)
{
    const auto& shown = desk.messages.shown();
    for (; printed < shown.size(); ++printed)
        std::cout << test::describe(shown[printed]).toStdString() << std::endl;
}

bool login(client::frmlogin& window, const QString& user)
{
    window.show();
    QCoreApplication::processEvents();
    window.txtlogin[0]->setText(user);
    window.txtlogin[1]->setText(QStringLiteral("Secret1"));
    window.cmdbutton[0]->click();
    return window.result() == QDialog::Accepted;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 4 || argc > 6) {
        std::cerr << "usage: sessionstation INSTALLFOLDER COMPUTERNAME LOGIN [RECORD [hold]]\n";
        return 2;
    }
    test::ScriptedPlatform desk(QString::fromLocal8Bit(argv[1]));
    desk.computerName = QString::fromLocal8Bit(argv[2]);
    common::Program program(common::clientIdentity(), desk.platform());
    program.openfromini();
    std::size_t printed = 0;

    client::frmlogin loginwindow(program);
    const bool loggedin = login(loginwindow, QString::fromLocal8Bit(argv[3]));
    report(desk, printed);
    if (!loggedin) {
        std::cout << "refused" << std::endl;
        return 1;
    }
    std::cout << "logged in" << std::endl;
    client::frmmenu menu(program);
    if (argc == 4)
        return 0;

    client::frmtracking window(program);
    window.openat(QString::fromLocal8Bit(argv[4]).toLongLong());
    window.show();
    QCoreApplication::processEvents();
    window.cmdbutton[kEdit]->click();
    report(desk, printed);
    if (!window.cmdbutton[kSave]->isEnabled()) {
        std::cout << "refused" << std::endl;
        return 1;
    }
    std::cout << "editing" << std::endl;
    if (argc == 6)
        return QApplication::exec();
    return 0;
}
