/*
 * Runs client::startclient as main() would and answers the log-in window through
 * test::ModalAnswer. It then enters the event loop and presses the menu's Exit from a timer,
 * checking that log-out undoes the log-in.
 */
#include "clientdesk.h"

#include "client/frmlogin.h"
#include "client/frmmenu.h"
#include "client/startclient.h"

#include "support/modal.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

using namespace vtr;
using test::ClientDesk;

namespace {

// The first visible frmmenu among the top-level windows, or null.
client::frmmenu* visibleMenu()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<client::frmmenu*>(window); menu && menu->isVisible())
            return menu;
    }
    return nullptr;
}

} // namespace

// The program as its main() runs it: start-up, log-in, menu, then the event loop until Exit.
class tst_vtrclient : public QObject
{
    Q_OBJECT

private slots:
    void fromStartToExit()
    {
        ClientDesk desk;
        // Closed first, so startclient has to open the database itself.
        desk.program.closedatabase();
        desk.addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        // Any modal window other than the log-in form is closed; the form gets the login and
        // password, and its first button is clicked.
        test::ModalAnswer login([](QWidget& window) {
            auto* form = qobject_cast<client::frmlogin*>(&window);
            if (form == nullptr) {
                window.close();
                return;
            }
            form->txtlogin[0]->setText(QStringLiteral("jsmith"));
            form->txtlogin[1]->setText(QStringLiteral("Secret1"));
            form->cmdbutton[0]->click();
        });
        QVERIFY(client::startclient(desk.program));
        QVERIFY(login.answered());
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.program.currentuser, QStringLiteral("jsmith"));
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 1);
        // The ini now holds the database, the login just used and an empty third line.
        QCOMPARE(desk.iniLines(), QStringList({desk.database(), u"jsmith"_s, u""_s}));

        // The menu must still be there once the event loop runs, and its Exit ends the loop.
        bool exited = false;
        // 100 ms into the loop, clicks the menu's cmdbutton[6]; exited is set only if a menu was
        // found.
        QTimer::singleShot(100, qApp, [&exited] {
            if (client::frmmenu* menu = visibleMenu()) {
                exited = true;
                menu->cmdbutton[6]->click();
            }
        });
        bool timedOut = false;
        // After 20 seconds the loop is ended anyway, so a missing exit fails the test instead of
        // hanging it.
        QTimer::singleShot(20000, qApp, [&timedOut] {
            timedOut = true;
            QCoreApplication::quit();
        });
        QApplication::exec();
        QVERIFY(exited);
        QVERIFY(!timedOut);
        // Exit logged the user out, cleared the workstation and closed the database.
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->workstation, QString());
        QVERIFY(!desk.program.dbconn.isOpen());
        QVERIFY(visibleMenu() == nullptr);
    }
};

QTEST_MAIN(tst_vtrclient)
#include "tst_vtrclient.moc"
