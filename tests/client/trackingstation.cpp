// One workstation at the tracking window: opens it as LOGIN from its own installation folder,
// and the moment the file named by GOFILE appears presses Edit on the first record ("edit") or
// saves a new record ("new"). Prints the outcome: "editing", or "saved N" with the record
// number shown, or the messages it was given. Exit code 0 on success, 1 when refused.

#include "client/frmtracking.h"
#include "client/listfield.h"

#include "common/program.h"

#include "support/scriptedplatform.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <iostream>

using namespace vtr;

namespace {

constexpr std::size_t kNew = 0;
constexpr std::size_t kSave = 1;
constexpr std::size_t kEdit = 5;

bool editing(const client::frmtracking& window)
{
    return window.cmdbutton[kSave]->isEnabled() && !window.cmdbutton[kEdit]->isEnabled();
}

void fillnew(client::frmtracking& window, const QString& login)
{
    window.cmdbutton[kNew]->click();
    static_cast<QLineEdit*>(window.txtbox[0])->setText(QStringLiteral("Race ") + login);
    static_cast<QLineEdit*>(window.txtbox[24])->setText(QStringLiteral("1"));
    for (const auto& [list, value] :
         {std::pair{0, "Received"}, std::pair{1, "Atlas of Birds"}, std::pair{2, "jsmith"},
          std::pair{3, "Bob Ray"}, std::pair{4, "Cara Doyle"}, std::pair{8, "World"}})
        window.cmbbox[list]->setCurrentText(QString::fromUtf8(value));
    // The source box is filled by its picker; the station puts the picked name in directly.
    window.txtsource->setText(QStringLiteral("Coastline Photos"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 6) {
        std::cerr << "usage: trackingstation INSTALLFOLDER COMPUTERNAME LOGIN GOFILE edit|new\n";
        return 2;
    }
    test::ScriptedPlatform desk(QString::fromLocal8Bit(argv[1]));
    desk.computerName = QString::fromLocal8Bit(argv[2]);
    common::Program program(common::clientIdentity(), desk.platform());
    program.openfromini();
    program.currentuser = QString::fromLocal8Bit(argv[3]);
    const bool adding = QString::fromLocal8Bit(argv[5]) == QStringLiteral("new");
    client::frmtracking window(program);
    window.show();
    QCoreApplication::processEvents();
    if (adding)
        fillnew(window, program.currentuser);
    std::cout << "ready" << std::endl;
    while (!QFileInfo::exists(QString::fromLocal8Bit(argv[4])))
        QThread::usleep(200);

    window.cmdbutton[adding ? kSave : kEdit]->click();
    const bool done = adding ? !editing(window) : editing(window);
    if (done)
        std::cout << (adding ? "saved " + window.lblreccount->text().toStdString() + " " +
                                   static_cast<QLineEdit*>(window.txtbox[1])->text().toStdString()
                             : std::string("editing"))
                  << std::endl;
    for (const common::Message& message : desk.messages.shown())
        std::cout << test::describe(message).toStdString() << std::endl;
    return done ? 0 : 1;
}
