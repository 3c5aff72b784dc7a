/*
 * Runs the vtrtool program as a child process on a temporary test database and checks its exit
 * codes, its standard error and the PDF it writes. vtrtoolReport passes the database key through
 * the environment, removes the display variables, starts `report` with the database file and the
 * given arguments, and collects the result into a ToolRun. The Tool fixture gives each test a
 * database, an open connection for seeding rows and an output path inside the database's folder.
 */
#include "fixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

using namespace vtr;

namespace {

// Standard error is read as UTF-8 after the process ends, so messages with accented paths arrive
// intact.
struct ToolRun
{
    int exitCode;
    QString error;
};

// vtrtool report on the test database, with no display and the test key.
ToolRun vtrtoolReport(const test::TempDatabase& database, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"VTR_DB_KEY"_s, QString::fromStdString(test::kTestKey));
    // With the platform and display variables removed, a passing run shows the report is written
    // with no display available.
    environment.remove(u"QT_QPA_PLATFORM"_s);
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    process.setProcessEnvironment(environment);
    // The argument list is `report`, then the database file's path, then the caller's arguments in
    // order.
    process.start(QString::fromUtf8(VTR_TOOL),
                  QStringList{u"report"_s, QString::fromStdString(database.file().string())} +
                      arguments);
    // A timeout is recorded as a failure, but the exit code and error text are still returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

class Tool : public testing::Test
{
protected:
    QString pdfPath() const
    {
        return QString::fromStdString((database.folder() / "out.pdf").string());
    }

    const test::TempDatabase database;
    // Members are built in declaration order, so the database exists before the connection opens
    // it.
    db::Connection connection = database.open();
};

// An installed report found by its name alone, its parameter bound with its quote and accent.
TEST_F(Tool, WritesAnInstalledReportToPdfWithoutADisplay)
{
    // The ampersand, apostrophe and accent check that the name is passed through the command line
    // and into the query unchanged.
    const std::string publication = "Birds of Britain & Éire's Coasts";
    test::insertSource(connection, 70001, "Harbour Images", 999999);
    test::insertTracking(connection, 10001,
                         {{"publication", publication}, {"reference", "BB-001"}});
    // A row for another publication, whose reference must be absent from the output if the
    // parameter filters.
    test::insertTracking(connection, 10002, {{"publication", "Trees"}, {"reference", "TR-002"}});

    const ToolRun run =
        vtrtoolReport(database, {u"pubhist.rpt"_s, u"--param"_s,
                                 QString::fromStdString(publication), u"--pdf"_s, pdfPath()});

    ASSERT_EQ(run.exitCode, 0) << run.error.toStdString();
    const QString text = test::pdfText(pdfPath().toStdString());
    EXPECT_TRUE(text.contains(u"Publication History"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"BB-001"_s));
    EXPECT_FALSE(text.contains(u"TR-002"_s));
    EXPECT_TRUE(text.contains(u"Page 1 of 1"_s));
}

TEST_F(Tool, NamesTheReportItCannotUse)
{
    const std::filesystem::path reports = VTR_REPORTS_DIR;
    const QString missing = QString::fromStdString((database.folder() / "missing.rpt").string());
    const QString unparameterised = QString::fromStdString((reports / "sod.rpt").string());

    // A report file that does not exist exits with 1, and the message names its full path.
    const ToolRun notThere = vtrtoolReport(database, {missing, u"--pdf"_s, pdfPath()});
    EXPECT_EQ(notThere.exitCode, 1);
    EXPECT_TRUE(notThere.error.contains(missing)) << notThere.error.toStdString();

    // This report takes no parameter, so passing one is refused with exit code 1, and no PDF is
    // written.
    const ToolRun extra =
        vtrtoolReport(database, {unparameterised, u"--param"_s, u"x"_s, u"--pdf"_s, pdfPath()});
    EXPECT_EQ(extra.exitCode, 1);
    EXPECT_TRUE(
        extra.error.contains(unparameterised + u"\": it was run with the parameter \"x\""_s))
        << extra.error.toStdString();
    EXPECT_FALSE(std::filesystem::exists(pdfPath().toStdString()));

    // With no --pdf destination the exit code is 2, apart from the 1 for a report that cannot be
    // used.
    EXPECT_EQ(vtrtoolReport(database, {u"sod.rpt"_s}).exitCode, 2);
}

} // namespace
