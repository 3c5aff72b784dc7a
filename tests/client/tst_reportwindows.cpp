/*
 * Exercises the client's reporting windows against a prepared database: runreport's modal report
 * window and its failures, the database's own refusals, a start of day refused by the report
 * limits, the reporting menu, and the history reports reached through a pick list. ReportDesk, and
 * HistoryDesk built on it, set up the program and its data. ModalSteps answers each modal window
 * as it opens, in the order its steps are given. desk.messages() collects the message boxes the
 * program would have shown, and most tests check that exactly the expected ones appeared, often
 * none.
 */
#include "reportdesk.h"
#include "rows.h"

#include "client/frmmenu.h"
#include "client/frmmnurpt.h"
#include "client/runreport.h"

#include "reportviewer/viewer.h"

#include "db/connection.h"
#include "support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <optional>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

using namespace vtr;
using client::frmmnurpt;
using test::FindSeen;
using test::ModalSteps;
using test::ReportDesk;
using test::ShownReport;

namespace {

// Positions in the reporting menu's cmdbutton for Start Of Day, Overdue and expiring, and Exit.
constexpr int kStartOfDay = 0;
constexpr int kOverdue = 4;
constexpr int kExit = 5;

// A desk with two sources, designers used in tracking and one only in the lookup list.
struct HistoryDesk : ReportDesk
{
    HistoryDesk()
    {
        db::Connection& c = elsewhere();
        // Sources 70001 and 70002 are the two names the image supplier history is expected to
        // offer.
        test::insertSource(c, 70001, "Harbour Images", 999999);
        test::insertSource(c, 70002, "moor pictures", 999999);
        // A designer present only in the lookup table, which the designer history list must not
        // offer.
        c.execute("INSERT INTO designer VALUES ('Lookup Only')");
        // The apostrophe in Ann O'Neill reaches the report's HTML, where the history test looks
        // for it escaped as &#39;.
        test::insertTracking(
            c, 10001,
            {{"designer", "Ann O'Neill"}, {"publication", "Birds"}, {"reference", "B-1"}});
        // The only record given source 70002, so the 'moor pictures' history lists just 10002.
        test::insertTracking(c, 10002,
                             {{"designer", "Bob"},
                              {"publication", "Trees"},
                              {"reference", "T-2"},
                              {"source_id", 70002}});
        // An empty designer, which appears as the empty first entry of the designer list.
        test::insertTracking(c, 10003,
                             {{"designer", ""}, {"publication", "Birds"}, {"reference", "B-3"}});
        // One designer in two letter cases, and a letter beyond A-Z first.
        test::insertTracking(
            c, 10004,
            {{"designer", "ZOË O'BRIEN"}, {"publication", "Trees"}, {"reference", "T-4"}});
        // Merges with 10004 into one list entry, shown in upper case, and choosing that entry
        // brings back both records.
        test::insertTracking(
            c, 10005,
            {{"designer", "Zoë O'Brien"}, {"publication", "Trees"}, {"reference", "T-5"}});
        // Expected between Bob and ZOË O'BRIEN in the designer list.
        test::insertTracking(
            c, 10006, {{"designer", "Ünal"}, {"publication", "Trees"}, {"reference", "T-6"}});
    }
};

} // namespace

class tst_reportwindows : public QObject
{
    Q_OBJECT

private slots:
    // The report reads the live file afresh on each run; an empty parameter passes nothing,
    // so a report without one runs, and a parameter it does not define is refused.
    void runreportShowsLiveDataInItsModalWindow()
    {
        ReportDesk desk;
        // The phone number starts as 0111 so that the first run can be told apart from the second.
        test::insertSource(desk.elsewhere(), 70001, "Harbour Images", 999999, {{"tel", "0111"}});
        QWidget caller;
        std::optional<ShownReport> first;
        std::optional<ShownReport> second;
        {
            // Each ModalSteps lives only inside its block, so its single step answers just the
            // report window that this runreport call opens and keeps it in first.
            const ModalSteps steps({test::reportStep(first)});
            client::runreport(desk.program, &caller, u"srcdts.rpt"_s, u"Harbour Images"_s);
        }
        // Changed through the other connection between the two runs; the second window must show
        // 0222, so nothing from the first run may be reused.
        desk.elsewhere().execute("UPDATE source SET tel = '0222'");
        {
            const ModalSteps steps({test::reportStep(second)});
            client::runreport(desk.program, &caller, u"srcdts.rpt"_s, u"Harbour Images"_s);
        }
        QVERIFY(first && second);
        QCOMPARE(first->title, QStringLiteral("."));
        QVERIFY(first->modal);
        QCOMPARE(first->file, QStringLiteral("srcdts.rpt"));
        QVERIFY(first->report.html.contains(u"0111"_s));
        QVERIFY(second->report.html.contains(u"0222"_s));

        std::optional<ShownReport> unparameterised;
        {
            const ModalSteps steps({test::reportStep(unparameterised)});
            // sod.rpt defines no parameter, so an empty one must run it with no message.
            client::runreport(desk.program, &caller, u"sod.rpt"_s, u""_s);
        }
        QVERIFY(unparameterised);
        QVERIFY(desk.messages().isEmpty());
    }

    void runreportFailuresEndInAMessage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("content"); // empty: no such file
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("fault");
        // gone.rpt is never written, because this row's content is empty.
        QTest::newRow("missing") << "gone.rpt"
                                 << ""
                                 << ""
                                 << "the file does not exist";
        // A definition cut off after its first key, so parsing fails partway through.
        QTest::newRow("malformed") << "bad.rpt"
                                   << "{\"title\": "
                                   << ""
                                   << "not valid JSON at character";
        // The shipped sod.rpt defines no parameter, so running it with Ann is refused.
        QTest::newRow("unknown parameter")
            << "sod.rpt"
            << ""
            << "Ann"
            << "it was run with the parameter \"Ann\" but defines no parameter";
    }

    void runreportFailuresEndInAMessage()
    {
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(QString, parameter);
        QFETCH(QString, fault);
        ReportDesk desk;
        const QString path = QDir(desk.program.platform().installFolder).filePath(file);
        if (!content.isEmpty()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content.toUtf8());
        }
        QWidget caller;
        // Any report window here is a failure; it is closed first so the test is not left waiting
        // on it.
        const ModalSteps unexpected({[](QWidget& window) {
            window.close();
            QFAIL("a report window opened");
        }});

        client::runreport(desk.program, &caller, file, parameter);

        // Exactly one message, made of the fixed prefix, the definition's full path and then the
        // row's fault text.
        QCOMPARE(desk.messages().size(), 1);
        const QString prefix = u"Report | critical | The report could not be shown. "
                               "Report definition \""_s +
                               path + u"\": "_s;
        QVERIFY2(desk.messages().front().startsWith(prefix + fault),
                 qPrintable(desk.messages().front()));
        // The failure must leave the program's database connection open.
        QVERIFY(desk.program.dbconn.isOpen());
    }

    // The viewer's failures are the program's messages, answered like every other box.
    void exportFailureInTheReportWindowIsTheProgramsMessage()
    {
        ReportDesk desk;
        const QString folder = QString::fromStdString(desk.dir.path().string());
        const QString nowhere = folder + QStringLiteral("/missing-folder/rows.csv");
        QWidget caller;
        // Steps answer windows in the order they open: first the report window, then the file
        // dialog that its exportCsv brings up.
        const ModalSteps steps({[](QWidget& window) {
                                    auto& shown = dynamic_cast<client::frmprintreport&>(window);
                                    shown.CRViewer91->exportCsv();
                                    shown.close();
                                },
                                [&](QWidget& window) {
                                    auto& chooser = dynamic_cast<QFileDialog&>(window);
                                    // missing-folder does not exist under the desk's folder, so
                                    // the chosen path cannot be written.
                                    chooser.setDirectory(folder);
                                    chooser.selectFile(QStringLiteral("missing-folder/rows.csv"));
                                    // QFileDialog's own accept, which checks the name.
                                    static_cast<QDialog&>(chooser).accept();
                                }});

        client::runreport(desk.program, &caller, QStringLiteral("sod.rpt"));

        // Both the report window and the file dialog were answered, and the failed write became
        // the program's single message.
        QCOMPARE(steps.answered(), std::size_t{2});
        QCOMPARE(desk.messages().size(), 1);
        QVERIFY2(desk.messages().front().startsWith(
                     QStringLiteral("Report | critical | Cannot write \"") + nowhere + u'"'),
                 qPrintable(desk.messages().front()));
    }

    // The database refusing to be read is said as every other window says it, not blamed on
    // the report.
    void runreportShowsTheDatabasesOwnRefusal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expected");
        QTest::newRow("busy") << "busy"
                              << "Database Busy | exclamation | Another workstation is holding "
                                 "the database; please try again in a moment.";
        QTest::newRow("damaged") << "damaged"
                                 << "Database Error | critical | The database could not carry "
                                    "out this command.";
    }

    void runreportShowsTheDatabasesOwnRefusal()
    {
        QFETCH(QString, state);
        QFETCH(QString, expected);
        ReportDesk desk;
        if (desk.onServer())
            QSKIP("a file held by another station or damaged is the file's own");
        // Kept alive to the end of the test, so its exclusive transaction is still open while
        // runreport reads.
        std::optional<db::Connection> holder;
        if (state == "busy"_L1) {
            holder.emplace(db::Connection::open(desk.program.dbpath.toStdString(), test::kTestKey));
            holder->executeScript("BEGIN EXCLUSIVE");
        } else {
            // Every page after the first: the schema reads, the rows do not.
            const QString copy = desk.program.dbpath + u".damaged"_s;
            // The damage goes to a copy, and dbpath is switched to that copy.
            QVERIFY(QFile::copy(desk.program.dbpath, copy));
            QFile file(copy);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096));
            // Overwrites everything from offset 4096 to the end with one repeated byte, so the
            // file keeps its size.
            file.write(QByteArray(static_cast<int>(file.size()) - 4096, '\x5a'));
            file.close();
            desk.program.dbpath = copy;
        }
        QWidget caller;
        const ModalSteps unexpected({[](QWidget& window) {
            window.close();
            QFAIL("a report window opened");
        }});

        client::runreport(desk.program, &caller, QStringLiteral("srcdts.rpt"),
                          QStringLiteral("Harbour"));

        QCOMPARE(desk.messages().size(), 1);
        QVERIFY2(desk.messages().front().startsWith(expected), qPrintable(desk.messages().front()));
        // The refusal must be the database's own message, not reported as a fault in the report
        // definition.
        QVERIFY(!desk.messages().front().contains(QStringLiteral("Report definition")));
    }

    void refusedStartOfDayEndsInAMessageAndTheMenuRunsOn_data()
    {
        QTest::addColumn<QString>("sql"); // empty: sod.rpt is a FIFO
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<QByteArray>("maxRows");
        QTest::addColumn<QByteArray>("seconds");
        QTest::addColumn<QString>("fault");
        // A recursive count with no stopping condition; the rows and time rows rely on the report
        // limits to end it.
        const QString endless =
            u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "_s;
        // The fifo row writes no definition; its empty sql makes the test put a FIFO where sod.rpt
        // was.
        QTest::newRow("fifo") << ""
                              << "" << QByteArray() << QByteArray()
                              << "the file is not a regular file";
        // A template outside the definition's folder is refused by name; here it points at the key
        // file one folder up.
        QTest::newRow("key file as template")
            << "SELECT 1"
            << "../vtrdb.key" << QByteArray() << QByteArray()
            << "\"templateFile\" names \"../vtrdb.key\"; it must be the name of a file beside "
               "the definition, without a folder";
        QTest::newRow("password") << "SELECT login, password FROM userinfo"
                                  << "sod.html" << QByteArray() << QByteArray()
                                  << "query \"items\" reads userinfo.password, a column no "
                                     "report may read";
        // With the row limit at 5, reading more than 5 rows stops query items, as the fault text
        // says.
        QTest::newRow("endless rows")
            << endless + u"SELECT x FROM n"_s << "sod.html" << QByteArray("5") << QByteArray()
            << "its queries read more than 5 rows, the most a report may lay out "
               "(VTR_REPORT_MAX_ROWS); query \"items\" was stopped";
        // The count never finishes, so only the 1 s limit can stop it.
        QTest::newRow("endless time")
            << endless + u"SELECT count(*) FROM n"_s << "sod.html" << QByteArray()
            << QByteArray("1")
            << "its queries took longer than 1 s, the most a report may take "
               "(VTR_REPORT_SECONDS); query \"items\" was stopped";
    }

    // A start of day the report limits refuse is a message; it leaves sodrpt as it was and
    // the menu usable, and the shipped report runs from it next.
    void refusedStartOfDayEndsInAMessageAndTheMenuRunsOn()
    {
        QFETCH(QString, sql);
        QFETCH(QString, templateFile);
        QFETCH(QByteArray, maxRows);
        QFETCH(QByteArray, seconds);
        QFETCH(QString, fault);
        ReportDesk desk;
        if (desk.onServer() && !maxRows.isEmpty())
            QSKIP("the server sends a result whole: its time limit stops an endless one");
        // A start-of-day row already stored, which the refused run must leave as it is.
        desk.elsewhere().execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10009, 2)");
        const QString sod = QDir(desk.program.platform().installFolder).filePath(u"sod.rpt"_s);
        // The shipped definition is set aside here and put back at the end, to show the menu still
        // runs it.
        QVERIFY(QFile::rename(sod, sod + u".shipped"_s));
        if (sql.isEmpty()) {
            // Opening a FIFO for reading waits for a writer, so this row hangs instead of failing
            // if the file is read before its type is checked.
            QCOMPARE(::mkfifo(sod.toLocal8Bit().constData(), 0600), 0);
        } else {
            QFile out(sod);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // The sql and template are placed in the JSON unescaped, so each row's values contain
            // no double quotes or backslashes.
            out.write(QStringLiteral(R"({"title": "Start Of Day", "templateFile": "%1",
                                         "queries": [{"name": "items", "sql": "%2"}]})")
                          .arg(templateFile, sql)
                          .toUtf8());
        }
        qputenv("VTR_REPORT_MAX_ROWS", maxRows);
        qputenv("VTR_REPORT_SECONDS", seconds);
        // The guard unsets both variables even when a QVERIFY or QCOMPARE returns early, so later
        // tests run without these limits.
        const auto restore = qScopeGuard([] {
            qunsetenv("VTR_REPORT_MAX_ROWS");
            qunsetenv("VTR_REPORT_SECONDS");
        });
        frmmnurpt reports(desk.program);
        reports.show();
        {
            const ModalSteps unexpected({[](QWidget& window) {
                window.close();
                QFAIL("a report window opened");
            }});
            // The click must end in a message, not in a report window.
            QTest::mouseClick(reports.cmdbutton[kStartOfDay], Qt::LeftButton);
        }

        QCOMPARE(desk.messages(), QStringList(u"Report | critical | The report could not be shown. "
                                              "Report definition \""_s +
                                              sod + u"\": "_s + fault));
        // The earlier row is still the only one, so the refusal left sodrpt unchanged.
        QCOMPARE(desk.sodrows(), (std::vector<std::pair<int, int>>{{10009, 2}}));
        QVERIFY(reports.isVisible());

        // The replacement, whether FIFO or file, is removed before the shipped definition goes
        // back in its place.
        QVERIFY(QFile::remove(sod));
        QVERIFY(QFile::rename(sod + u".shipped"_s, sod));
        std::optional<ShownReport> shown;
        const ModalSteps steps({test::reportStep(shown)});
        QTest::mouseClick(reports.cmdbutton[kStartOfDay], Qt::LeftButton);
        QVERIFY(shown);
        // Still one message: the run from the restored definition added none.
        QCOMPARE(desk.messages().size(), 1);
    }

    void menuOpensAndClosesThroughItsExit()
    {
        ReportDesk desk;
        client::frmmenu menu(desk.program);
        menu.show();
        // The second button must open the reporting menu as a child and hide the main menu.
        QTest::mouseClick(menu.cmdbutton[1], Qt::LeftButton);
        auto* reports = menu.findChild<frmmnurpt*>();
        QVERIFY(reports && reports->isVisible());
        QVERIFY(!menu.isVisible());
        QCOMPARE(reports->windowTitle(), QStringLiteral("Reporting"));
        QStringList labels;
        // Each label is recorded together with its index, so a missing or reordered label changes
        // the comparison.
        for (const auto& [index, label] : reports->lblmenuinfo)
            labels.append(QString::number(index) + u" "_s + label->text());
        QCOMPARE(labels, QStringList({u"0 &Start Of Day"_s, u"1 &Designer History"_s,
                                      u"2 &Image Supplier History"_s, u"3 &Publication History"_s,
                                      u"4 &Overdue and expiring"_s, u"6 E&xit"_s}));
        // Exit must bring the main menu back.
        QTest::mouseClick(reports->cmdbutton[kExit], Qt::LeftButton);
        QVERIFY(menu.isVisible());
    }

    // The desk's day: a record due today twice, one only yesterday, one today in the afternoon.
    void startOfDayShowsTodaysRecordsGrouped()
    {
        ReportDesk desk;
        db::Connection& c = desk.elsewhere();
        test::insertTracking(
            c, 10001, {{"roughsdue", test::storedDay(0)}, {"imagesdue", test::storedDay(0)}});
        // Due only yesterday, so 10002 is left out of today's report.
        test::insertTracking(c, 10002, {{"returndate", test::storedDay(-1)}});
        // A time of day still counts as today, so 10003 lands in grouping 8.
        const std::string afternoon =
            QDate::currentDate().toString(u"yyyy-MM-dd 15:30:00"_s).toStdString();
        test::insertTracking(c, 10003, {{"imageremovaldate", afternoon}});
        // A stored row for 10002; afterwards sodrpt holds only today's three rows, so this row
        // does not survive the run.
        c.execute("INSERT INTO sodrpt (tracking_id, grouping) VALUES (10002, 4)");
        frmmnurpt reports(desk.program);
        reports.show();
        std::optional<ShownReport> shown;
        const ModalSteps steps({test::reportStep(shown)});

        QTest::mouseClick(reports.cmdbutton[kStartOfDay], Qt::LeftButton);

        QVERIFY(shown);
        QCOMPARE(shown->file, QStringLiteral("sod.rpt"));
        // The first column is the grouping: 1, 3 and 8 from the records above.
        QCOMPARE(shown->firstColumn(), QStringList({u"1"_s, u"3"_s, u"8"_s}));
        QStringList groups;
        for (const report::Group& group : shown->report.mainTable().groups)
            groups.append(group.label + u" "_s + QString::number(group.rows.size()));
        QCOMPARE(groups, QStringList({u"Roughs Due 1"_s, u"Images Due 1"_s, u"Removal 1"_s}));
        QVERIFY(shown->report.html.contains(test::shownDay(0)));
        // sodrpt now holds exactly the rows that the report laid out.
        QCOMPARE(desk.sodrows(),
                 (std::vector<std::pair<int, int>>{{10001, 1}, {10001, 3}, {10003, 8}}));
    }

    void overdueAndExpiringRunsWithItsDefaultDays()
    {
        ReportDesk desk;
        db::Connection& c = desk.elsewhere();
        // Artwork two days overdue, which makes up the only overdue group.
        test::insertTracking(c, 10001, {{"artworkdue", test::storedDay(-2)}});
        // A removal in 30 days falls inside the default days and one in 31 days falls outside, so
        // only 10002 reaches the second table.
        test::insertTracking(c, 10002, {{"imageremovaldate", test::storedDay(30)}});
        test::insertTracking(c, 10003, {{"imageremovaldate", test::storedDay(31)}});
        frmmnurpt reports(desk.program);
        reports.show();
        std::optional<ShownReport> shown;
        const ModalSteps steps({test::reportStep(shown)});

        QTest::mouseClick(reports.cmdbutton[kOverdue], Qt::LeftButton);

        QVERIFY(shown);
        QCOMPARE(shown->file, QStringLiteral("overdue.rpt"));
        QCOMPARE(shown->report.mainTable().groups.size(), std::size_t{1});
        QCOMPARE(shown->report.mainTable().groups.front().label, QStringLiteral("Artwork"));
        QCOMPARE(shown->report.tables.at(1).rows.size(), std::size_t{1});
        QCOMPARE(shown->report.tables.at(1).rows.front().front(), QStringLiteral("10002"));
        QVERIFY(desk.messages().isEmpty());
    }

    void historiesOfferWhatIsUsedAndRunTheChoice_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("records");
        // The empty designer is listed first; Lookup Only is absent, and the two spellings of Zoë
        // appear once, in upper case.
        const QStringList designers{QString(), QStringLiteral("Ann O'Neill"), QStringLiteral("Bob"),
                                    QStringLiteral("Ünal"), QStringLiteral("ZOË O'BRIEN")};
        QTest::newRow("designer") << 1 << "Please select a designer" << designers << "Ann O'Neill"
                                  << "designerhist.rpt" << QStringList({u"10001"_s});
        // Choosing the upper-case spelling brings back both records, whichever letter case they
        // were stored in.
        QTest::newRow("designer, letter case aside")
            << 1 << "Please select a designer" << designers << QStringLiteral("ZOË O'BRIEN")
            << "designerhist.rpt" << QStringList({u"10004"_s, u"10005"_s});
        // Two of the prompts end in a space, and the comparison is exact.
        QTest::newRow("image supplier")
            << 2 << "Please select an image supplier "
            << QStringList({u"Harbour Images"_s, u"moor pictures"_s}) << "moor pictures"
            << "imagehist.rpt" << QStringList({u"10002"_s});
        QTest::newRow("publication") << 3 << "Please select a publication "
                                     << QStringList({u"Birds"_s, u"Trees"_s}) << "Birds"
                                     << "pubhist.rpt" << QStringList({u"10001"_s, u"10003"_s});
    }

    void historiesOfferWhatIsUsedAndRunTheChoice()
    {
        QFETCH(int, button);
        QFETCH(QString, prompt);
        QFETCH(QStringList, entries);
        QFETCH(QString, choice);
        QFETCH(QString, file);
        QFETCH(QStringList, records);
        HistoryDesk desk;
        frmmnurpt reports(desk.program);
        reports.show();
        FindSeen seen;
        std::optional<ShownReport> shown;
        // findStep answers the pick window with choice and records its prompt and entries;
        // reportStep then catches the report window.
        const ModalSteps steps({test::findStep(seen, choice), test::reportStep(shown)});

        QTest::mouseClick(reports.cmdbutton[static_cast<std::size_t>(button)], Qt::LeftButton);

        QCOMPARE(seen.prompt, prompt);
        QCOMPARE(seen.entries, entries);
        QVERIFY(shown);
        QCOMPARE(shown->file, file);
        QCOMPARE(shown->firstColumn(), records);
        // The chosen text reaches the report as it was listed.
        QVERIFY(shown->report.html.contains(choice.toHtmlEscaped().replace(u"'"_s, u"&#39;"_s)));
    }

    void anEmptyChoiceRunsNothing_data()
    {
        // No value means the pick window is cancelled; an empty string picks the blank entry.
        QTest::addColumn<std::optional<QString>>("choice");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("empty entry") << std::optional<QString>(u""_s);
    }

    void anEmptyChoiceRunsNothing()
    {
        QFETCH(std::optional<QString>, choice);
        HistoryDesk desk;
        frmmnurpt reports(desk.program);
        reports.show();
        FindSeen seen;
        std::optional<ShownReport> shown;
        const ModalSteps steps({test::findStep(seen, choice), test::reportStep(shown)});

        QTest::mouseClick(reports.cmdbutton[1], Qt::LeftButton);
        // Gives a report window a moment to open, if one were going to, before the checks run.
        QTest::qWait(50);

        // Only the pick window was answered, and neither a report nor a message followed.
        QCOMPARE(steps.answered(), std::size_t{1});
        QVERIFY(!shown);
        QVERIFY(desk.messages().isEmpty());
    }
};

QTEST_MAIN(tst_reportwindows)
#include "tst_reportwindows.moc"
