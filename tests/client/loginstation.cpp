// One workstation of the log-in race: logs in to jsmith from its own installation folder the
// moment the file named by its third argument appears. Prints the outcome; exit code 0 when
// logged in, 1 when refused.

#include "client/frmlogin.h"

#include "common/program.h"

#include "support/scriptedplatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <iostream>

using namespace vtr;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 4) {
        std::cerr << "usage: loginstation INSTALLFOLDER COMPUTERNAME GOFILE\n";
        return 2;
    }
    test::ScriptedPlatform desk(QString::fromLocal8Bit(argv[1]));
    desk.computerName = QString::fromLocal8Bit(argv[2]);
    common::Program program(common::clientIdentity(), desk.platform());
    program.openfromini();
    client::frmlogin window(program);
    window.show();
    QCoreApplication::processEvents();
    window.txtlogin[0]->setText(QStringLiteral("jsmith"));
    window.txtlogin[1]->setText(QStringLiteral("Secret1"));
    std::cout << "ready" << std::endl;
    while (!QFileInfo::exists(QString::fromLocal8Bit(argv[3])))
        QThread::usleep(200);
    window.cmdbutton[0]->click();
    if (window.result() == QDialog::Accepted) {
        std::cout << "logged in" << std::endl;
        return 0;
    }
    for (const common::Message& message : desk.messages.shown())
        std::cout << test::describe(message).toStdString() << std::endl;
    return 1;
}
