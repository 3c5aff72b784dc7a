#include "common/frmfirstrun.h"
#include "common/frmsplash.h"
#include "common/program.h"

#include "support/modal.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <fstream>

using namespace vtr;
using namespace vtr::common;

namespace {

struct Installation
{
    Installation() : desk(QString::fromStdString(dir.path().string())) {}

    void writeAgreement(const std::string& text) const
    {
        std::ofstream(dir.path() / "EULA.txt", std::ios::binary) << text;
    }

    test::TempDir dir;
    test::ScriptedPlatform desk;
};

} // namespace

class tst_splash : public QObject
{
    Q_OBJECT

private slots:
    void splashOrAboutBox_data()
    {
        QTest::addColumn<bool>("ShowAsSplash");
        QTest::addColumn<QString>("progress");
        QTest::newRow("splash") << true << "Initializing application. Please wait...";
        QTest::newRow("about box") << false << QString();
    }

    void splashOrAboutBox()
    {
        QFETCH(bool, ShowAsSplash);
        QFETCH(QString, progress);
        Installation install;
        Program program(clientIdentity(), install.desk.platform());
        frmsplash splash(program, ShowAsSplash);

        QCOMPARE(splash.Command1->isHidden(), ShowAsSplash);
        QCOMPARE(splash.cmdie->isHidden(), ShowAsSplash);
        QVERIFY(!splash.Label3->isHidden());
        QCOMPARE(splash.Label3->text(), progress);
        QCOMPARE(splash.Label2->text(), QString());
        QCOMPARE(splash.Command1->text(), QStringLiteral("&Exit"));
        QCOMPARE(splash.cmdie->text(), QStringLiteral("Korvane Website"));
        QVERIFY(splash.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void nameLineAndTitleNameTheProgram_data()
    {
        QTest::addColumn<bool>("client");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("client") << true << "VTR - Client"
                                << "VTR Client v";
        QTest::newRow("administrator") << false << "VTR - Administrator"
                                       << "VTR Administrator v";
    }

    void nameLineAndTitleNameTheProgram()
    {
        QFETCH(bool, client);
        QFETCH(QString, title);
        QFETCH(QString, name);
        Installation install;
        Program program(client ? clientIdentity() : administratorIdentity(),
                        install.desk.platform());
        frmsplash splash(program, true);
        QCOMPARE(splash.windowTitle(), title);
        QCOMPARE(splash.Label1->text(), name + QStringLiteral(VTR_PROJECT_VERSION));
    }

    void versionNumbersHaveNoLeadingZeros()
    {
        QCOMPARE(versionline(QStringLiteral("VTR Client"), 2, 3, 7),
                 QStringLiteral("VTR Client v2.3.7"));
        QCOMPARE(versionline(QStringLiteral("VTR Client"), 10, 0, 12),
                 QStringLiteral("VTR Client v10.0.12"));
    }

    void placedCentredSlightlyAbove()
    {
        Installation install;
        Program program(clientIdentity(), install.desk.platform());
        frmsplash splash(program, true);
        const QScreen* screen = splash.screen();
        const QRect area = screen->geometry();
        const int twips500 = static_cast<int>(500 * screen->logicalDotsPerInchY() / 1440);
        QCOMPARE(splash.x(), area.x() + (area.width() - splash.width()) / 2);
        QCOMPARE(splash.y(), area.y() + (area.height() - splash.height()) / 2 - twips500);
    }

    void aboutBoxOpensWebsiteAndExits()
    {
        Installation install;
        Program program(clientIdentity(), install.desk.platform());
        frmsplash about(program, false);
        test::ModalAnswer use([](QWidget& window) {
            auto* box = qobject_cast<frmsplash*>(&window);
            QVERIFY(box != nullptr);
            box->cmdie->click();
            box->Command1->click();
        });
        about.exec();

        QVERIFY(use.answered());
        QVERIFY(!about.isVisible());
        QCOMPARE(install.desk.openedUrls.size(), 1u);
        QCOMPARE(install.desk.openedUrls.front().scheme(), QStringLiteral("https"));
        QVERIFY(install.desk.messages.shown().empty());
    }

    void websiteThatCannotOpenIsReported()
    {
        Installation install;
        install.desk.urlsOpen = false;
        Program program(clientIdentity(), install.desk.platform());
        frmsplash about(program, false);
        about.cmdie->click();
        QCOMPARE(install.desk.messages.shown().size(), 1u);
        QCOMPARE(test::describe(install.desk.messages.shown().front()),
                 QStringLiteral("VTR Client | information | The web site "
                                "https://korvane.example/ could not be opened"));
    }

    void agreementShowsFileLineByLine_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blank lines kept")
            << QByteArray("Terms\r\n\r\n1. Use\r\n") << "Terms\n\n1. Use\n";
        QTest::newRow("no final line end")
            << QByteArray("Terms\n2. Copies") << "Terms\n2. Copies\n";
        QTest::newRow("missing file") << QByteArray() << QString();
    }

    void agreementShowsFileLineByLine()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shown);
        Installation install;
        if (!file.isNull())
            install.writeAgreement(file.toStdString());
        Program program(clientIdentity(), install.desk.platform());
        frmfirstrun agreement(program);

        QCOMPARE(agreement.windowTitle(), QStringLiteral("Welcome to Ostrevan Lite"));
        QCOMPARE(agreement.txtEULA->toPlainText(), shown);
        QVERIFY(agreement.txtEULA->isReadOnly());
    }

    void onlyAgreeingLetsStartUpGoOn_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("startok");
        QTest::newRow("I Agree") << "cmdEULAYes" << true;
        QTest::newRow("I Do Not Agree") << "cmdEULANo" << false;
        QTest::newRow("window closed") << QString() << false;
    }

    void onlyAgreeingLetsStartUpGoOn()
    {
        QFETCH(QString, answer);
        QFETCH(bool, startok);
        Installation install;
        Program program(clientIdentity(), install.desk.platform());
        frmfirstrun agreement(program);
        QCOMPARE(agreement.cmdEULAYes->text(), QStringLiteral("I &Agree"));
        QCOMPARE(agreement.cmdEULANo->text(), QStringLiteral("I &Do Not Agree"));
        test::ModalAnswer respond([answer](QWidget& window) {
            if (answer.isEmpty())
                window.close();
            else
                window.findChild<QPushButton*>(answer)->click();
        });
        agreement.exec();

        QVERIFY(respond.answered());
        QCOMPARE(program.startok, startok);
    }
};

QTEST_MAIN(tst_splash)
#include "tst_splash.moc"
