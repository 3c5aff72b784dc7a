/*
 * Qt Test suite for Program's database connection. opendatabase returns false with a reason string
 * instead of throwing, closedatabase can be called any number of times and clears mainrs, and
 * writeini stores back the collapsed path it wrote. initTestCase puts the test key into VTR_DB_KEY
 * before any test runs. Each test builds its own files in a TempDir and gets its platform from a
 * ScriptedPlatform rooted there.
 */
#include "common/program.h"

#include "schema/createdatabase.h"
#include "support/files.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QTest>

#include <fstream>

using namespace vtr;
using namespace vtr::common;

using vtr::test::qpath;
using vtr::test::writeBytes;

namespace {

} // namespace

class tst_connection : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every test function. Rows whose database was made with a different key are
    // expected to fail with "another key".
    void initTestCase() { qputenv("VTR_DB_KEY", QByteArray::fromStdString(test::kTestKey)); }

    // Each row names how the file at the opened path is prepared, whether it should open, and a
    // fragment the reason must contain. A wrong-case name, a missing file and a folder share one
    // message, and non-database content is reported the same way as a wrong key.
    void opendatabaseRefusesWithoutThrowing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("reason");
        QTest::newRow("VTR.mdb") << "VTR.mdb" << true << QString();
        QTest::newRow("vtr.mdb") << "vtr.mdb" << false << "not a file named exactly VTR.mdb";
        QTest::newRow("VTR.MDB") << "VTR.MDB" << false << "not a file named exactly VTR.mdb";
        QTest::newRow("missing") << "missing" << false << "not a file named exactly VTR.mdb";
        QTest::newRow("folder") << "folder" << false << "not a file named exactly VTR.mdb";
        QTest::newRow("not a database") << "text" << false << "another key";
        QTest::newRow("0 bytes") << "empty" << false << "empty";
        QTest::newRow("another key") << "other key" << false << "another key";
    }

    void opendatabaseRefusesWithoutThrowing()
    {
        QFETCH(QString, file);
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        const test::TempDir dir;
        const auto vtr = dir.path() / "VTR.mdb";
        auto chosen = vtr;
        // Both rows create a real database; they differ only in the key used.
        if (file == QLatin1String("VTR.mdb") || file == QLatin1String("other key")) {
            schema::createdatabase(dir.path(), file == QLatin1String("VTR.mdb")
                                                   ? test::kTestKey
                                                   : std::string("another-key"));
        } else if (file == QLatin1String("vtr.mdb") || file == QLatin1String("VTR.MDB")) {
            // The database is created under the right name and then renamed, so only the case of
            // the name differs.
            schema::createdatabase(dir.path(), test::kTestKey);
            chosen = dir.path() / file.toStdString();
            std::filesystem::rename(vtr, chosen);
        } else if (file == QLatin1String("folder")) {
            std::filesystem::create_directory(vtr);
        } else if (file == QLatin1String("text")) {
            writeBytes(vtr, "not a database at all, but long enough to look like a header\n");
        } else if (file == QLatin1String("empty")) {
            writeBytes(vtr, "");
        }
        test::ScriptedPlatform desk(qpath(dir.path()));
        Program program(clientIdentity(), desk.platform());
        program.dbpath = qpath(chosen);

        QString why;
        // A false result must come with a closed connection, and a true one with an open
        // connection.
        QCOMPARE(program.opendatabase(&why), opens);
        QCOMPARE(program.dbconn.isOpen(), opens);
        // On success the expected fragment is an empty QString, which any reason contains.
        QVERIFY2(why.contains(reason), qPrintable(why));
        // Opening must not turn an empty file into a database.
        if (file == QLatin1String("empty"))
            QCOMPARE(std::filesystem::file_size(vtr), 0u); // never made into a database
    }

    void closedatabaseNeverFailsAndReleasesMainrs()
    {
        const test::TempDatabase db;
        test::ScriptedPlatform desk(qpath(db.folder()));
        Program program(clientIdentity(), desk.platform());
        program.closedatabase(); // never opened

        program.dbpath = qpath(db.file());
        QVERIFY(program.opendatabase());
        // mainrs holds a recordset on the open connection; closedatabase is expected to reset it
        // as well as close.
        program.mainrs = db::Recordset::open(program.dbconn, "SELECT * FROM userinfo");
        program.closedatabase();
        QVERIFY(!program.mainrs.has_value());
        QVERIFY(!program.dbconn.isOpen());
        program.closedatabase(); // twice
    }

    void writeiniUpdatesTheCallersPath()
    {
        const test::TempDir dir;
        test::ScriptedPlatform desk(qpath(dir.path()));
        Program program(administratorIdentity(), desk.platform());
        // For the administrator identity, the ini file is vtradmin.ini inside the platform folder.
        QCOMPARE(program.inipath, qpath(dir.path() / "vtradmin.ini"));

        QString path = QStringLiteral("/srv//desk/VTR.mdb");
        // writeini takes the path by reference and replaces it with the collapsed form.
        program.writeini(path);
        QCOMPARE(path, QStringLiteral("/srv/desk/VTR.mdb"));
    }
};

QTEST_MAIN(tst_connection)
#include "tst_connection.moc"
