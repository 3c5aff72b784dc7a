#include "common/inifile.h"
#include "common/program.h"
#include "common/startup.h"

#include "db/connection.h"
#include "schema/tables.h"
#include "support/files.h"
#include "support/pgserver.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QTest>

using namespace vtr;
using namespace vtr::common;
using namespace Qt::StringLiterals;

namespace {

// A server database with the programs' schema at the current version, made as an
// administrator would; its URI.
std::string serverDatabase()
{
    const std::string uri = test::pgServer().createDatabase("startup");
    std::string sql;
    for (const std::string& statement : schema::createStatements(db::Engine::Server))
        sql += statement + ";\n";
    test::pgServer().psql(test::PgServer::databaseName(uri),
                          sql +
                              "INSERT INTO settings (name, value) VALUES ('schemaversion', '2'), "
                              "('schemamarker', '" +
                              std::to_string(db::Connection::kSchemaMarker) + "')");
    return uri;
}

// A client installed with its ini naming `line`, and no key setting at all: a server needs none.
struct Installation
{
    explicit Installation(const std::string& line)
        : desk(test::qpath(dir.path())), program(clientIdentity(), desk.platform())
    {
        test::writeBytes(ini(), line + "\r\n");
    }

    std::filesystem::path ini() const { return dir.path() / "vtrclient.ini"; }

    test::TempDir dir;
    test::ScriptedPlatform desk;
    Program program;
    int logins = 0;
};

} // namespace

class tst_serverstartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    void aServerNamedOnLineOneOpensWithoutAKeyAndStaysNamed()
    {
        const std::string uri = serverDatabase();
        Installation install(uri);
        StartupSteps steps{{},
                           [&](Program& program) {
                               ++install.logins;
                               QVERIFY(program.dbconn.engine() == db::Engine::Server);
                               // As the log-in window does: the line read back, then rewritten.
                               program.dbpath = readini(program.inipath).databasePath;
                               program.writeini(program.dbpath, u"jsmith"_s);
                           },
                           [](Program&) {}};

        QVERIFY(startup(install.program, steps));
        QCOMPARE(install.logins, 1);
        QVERIFY(install.desk.messages.shown().empty());
        QCOMPARE(QString::fromStdString(test::readBytes(install.ini())),
                 QString::fromStdString(uri + "\r\njsmith\r\n"));
    }

    void aServerThatCannotBeOpenedEndsTheStartInOrder_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such database")
            << QString::fromStdString(test::pgServer().uri("nosuchdb")) << u"nosuchdb on server "_s;
        QTest::newRow("a password in the address")
            << u"postgresql://desk:Secret7@dbhost/vantrel"_s << u"password"_s;
    }

    void aServerThatCannotBeOpenedEndsTheStartInOrder()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        Installation install(line.toStdString());
        StartupSteps steps{{}, [&](Program&) { ++install.logins; }, [](Program&) {}};

        QVERIFY(!startup(install.program, steps));
        QCOMPARE(install.logins, 0);
        QVERIFY(!install.program.dbconn.isOpen());
        QCOMPARE(install.desk.messages.shown().size(), std::size_t{1});
        const Message& shown = install.desk.messages.shown().front();
        const QString text = test::describe(shown);
        QCOMPARE(text.section(u'\n', 0, 0),
                 u"VTR Client | critical | There is a problem with the system database, please "
                 "check the system database"_s);
        QVERIFY2(text.section(u'\n', 1).contains(reason), qPrintable(text));
        QVERIFY2(!text.contains(u"Secret7"_s) && !shown.details.contains(u"Secret7"_s),
                 qPrintable(text));
    }
};

QTEST_MAIN(tst_serverstartup)
#include "tst_serverstartup.moc"
