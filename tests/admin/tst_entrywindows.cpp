/*
 * Drives the admin source and agent entry windows through the same scenarios, each against a
 * freshly installed database, and checks the record bar state, the stored rows, the sysinfo
 * counters and the messages the program raised. Desk installs the database, seeds numbered rows
 * and opens one window. Its helpers press record-bar buttons by index, read boxes and fill in a
 * complete entry. Checks shared by both windows are templates or generic lambdas over
 * Desk<frmsource> and Desk<frmagent>. Modal find windows are answered through a ModalScript set up
 * before the button that opens them, and changes by another station go through test::runelsewhere
 * on the same database path.
 */
#include "adminfixture.h"

#include "admin/frmagent.h"
#include "admin/frmsource.h"

#include "common/frmfind.h"
#include "common/recordbar.h"

#include "support/hover.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include <type_traits>

using namespace Qt::StringLiterals;

using namespace vtr;
using admin::frmagent;
using admin::frmsource;
using namespace common::recordbar;
using test::AdminInstall;
using test::ModalScript;

namespace {

// The button mask expected while a record is being added or edited; tests compare it with the
// first part of Desk::state().
const QString kEditing = QStringLiteral("0110000000");
// Expected messages use the same three ' | '-separated parts that install.messages() is compared
// against.
const QString kRequired =
    QStringLiteral("Data Error | exclamation | You have not completed all required fields");
// Base colour of boxes that are locked while browsing; greenReadOnly compares QPalette::Base with
// it.
const QColor kGreen(0, 255, 0);

// Builds the invalid-entry message for a noun, for example notvalid("fax number") for a bad fax
// box.
QString notvalid(const QString& what)
{
    return QStringLiteral("Data error | information | The %1 you have entered is not valid, "
                          "please read the manual for more information")
        .arg(what);
}

// Builds the duplicate-name message that the validation rows expect when a new entry's name
// matches an existing one in another letter case.
QString used(const QString& noun)
{
    return QStringLiteral("Data error | information | The %1 you have entered is already being "
                          "used")
        .arg(noun);
}

// Picks `entry` in the find window the way the user does: typing its start, then a
// double-click on the selected entry.
void pick(ModalScript& script, const QString& entry)
{
    script.then<common::frmfind>([entry](common::frmfind& find) {
        QTest::keyClicks(find.txtfind, entry);
        // Emitting doubleClicked with the current index picks the entry without needing its
        // position in the list.
        emit find.List1->doubleClicked(find.List1->currentIndex());
    });
}

// The new database's placeholder rows (source 99999, agent 999999) and `more` of each,
// numbered upwards, with one window of `Window` open on them.
template <typename Window> struct Desk
{
    // more adds agents 80101 upwards and sources 70101 upwards, with source i tied to agent i;
    // empty first deletes every row, placeholders included, so empty with more = 0 gives windows
    // with no records.
    explicit Desk(int more, bool empty = false)
    {
        database = install.installDatabase();
        db::Connection& c = install.program.dbconn;
        if (empty)
            c.executeScript("DELETE FROM source; DELETE FROM agent;");
        for (int i = 1; i <= more; ++i) {
            // Agents are inserted before sources because each source row names agent 80100 + i;
            // with more = 2, sources 70101 and 70102 point at agents 80101 and 80102.
            c.execute("INSERT INTO agent (agent_id, company, add1, county, postcode, contact1, "
                      "tel, email) VALUES (?, ?, 'A1', 'Kent', 'CT1', 'Jo', '01', 'a@b.org')",
                      {80100 + i, QStringLiteral("Agency %1").arg(i).toStdString()});
            c.execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, email, "
                      "agent_id, graphictype, agerange) VALUES (?, ?, 'A1', 'Kent', 'CT1', '01', "
                      "'s@b.org', ?, 'Unknown', 'Target Unknown')",
                      {70100 + i, QStringLiteral("Studio %1").arg(i).toStdString(), 80100 + i});
        }
        // The window is built after the inserts; agentsComeInNumberOrder rebuilds it to see rows
        // added later.
        window = std::make_unique<Window>(install.program);
        window->show();
    }

    QString state() const
    {
        // The mask from test::buttonmask, a space, then the counter label, for example "1000010001
        // Source 1 of 1" for a single source.
        return test::buttonmask(window->cmdbutton) + u" "_s + window->lblreccount->text();
    }
    void press(std::size_t button) const { window->cmdbutton[button]->click(); }
    QLineEdit* line(std::size_t index) const
    {
        // qobject_cast returns null for a box that is not a QLineEdit, such as a note, so line()
        // must only be used on single-line boxes.
        return qobject_cast<QLineEdit*>(window->txtbox[index]);
    }
    QString box(std::size_t index) const { return line(index)->text(); }
    qint64 counter(const char* column) const
    {
        // column is pasted into the SQL text, so only fixed sysinfo column names such as
        // nextsource or nextagent are passed.
        return install.program.dbconn.scalar(std::string("SELECT ") + column + " FROM sysinfo")
            .toInt();
    }
    // A complete entry; sources also pick the placeholder agent.
    void fill(const QString& name)
    {
        // Box indices paired with the text each needs; box 6 is the telephone that the validation
        // rows later overwrite with their own values.
        const std::array<std::pair<std::size_t, const char*>, 6> required{{{1, "1 High Street"},
                                                                           {4, "Kent"},
                                                                           {5, "CT1 1AA"},
                                                                           {6, "(01227) 760000"},
                                                                           {10, "desk@example.org"},
                                                                           {12, "Jo Bloggs"}}};
        line(0)->setText(name);
        for (const auto& [index, text] : required) {
            // A source's box 12 is its first note.
            QLineEdit* box = index < window->txtbox.size() ? line(index) : nullptr;
            // Indices past the window's boxes, boxes that are not QLineEdit and read-only boxes
            // are all skipped, so one list serves both windows.
            if (box != nullptr && !box->isReadOnly())
                box->setText(QString::fromUtf8(text));
        }
        // Compile-time branch: only frmsource has cmdagent, combgfx and cmbage, so the agent
        // window never instantiates this code.
        if constexpr (std::is_same_v<Window, frmsource>) {
            ModalScript script;
            // The pick is set up before cmdagent is clicked because that click opens the find
            // window it answers; it chooses the placeholder agent 999999.
            pick(script, QStringLiteral("No Agent"));
            window->cmdagent->click();
            // Both lists start on a blank entry while adding, which blankListEntryIsRequired shows
            // is refused, so non-blank values are set here.
            window->combgfx->setCurrentText(QStringLiteral("Unknown"));
            window->cmbage->setCurrentText(QStringLiteral("Target Unknown"));
        }
    }

    // Declared before window, so members are destroyed in reverse order and the window goes before
    // the program it was built from.
    AdminInstall install;
    // Path of the installed database, passed to test::runelsewhere for changes made by another
    // station.
    std::filesystem::path database;
    std::unique_ptr<Window> window;
};

const QString kSaveFirst =
    QStringLiteral("Vantrel | information | Please save or cancel the record you are working on "
                   "before you close this window");

// Closing by the frame while adding (button 0) or editing (button 5) keeps the window, what
// was typed and the record set; once cancelled it closes.
template <typename Window> void closingWaitsForSaveOrCancel(std::size_t start)
{
    Desk<Window> desk(1);
    desk.press(start);
    QTest::keyClicks(desk.window->txtbox[1], QStringLiteral("typed"));
    // close() goes through the close event the same way a frame close does; it must be refused
    // with exactly one message and must keep the typed text and the record set in program.mainrs.
    desk.window->close();
    QCOMPARE(desk.install.messages(), QStringList{kSaveFirst});
    QVERIFY(desk.window->isVisible());
    QVERIFY(desk.state().startsWith(kEditing));
    QVERIFY(desk.box(1).contains(QStringLiteral("typed")));
    QVERIFY(desk.install.program.mainrs.has_value());

    // Button 2 cancels; after that the close goes through, mainrs is emptied and no second message
    // is raised, so the count stays at 1.
    desk.press(2);
    desk.window->close();
    QVERIFY(!desk.window->isVisible());
    QVERIFY(!desk.install.program.mainrs.has_value());
    QCOMPARE(desk.install.messages().size(), 1);
}

// A note takes several lines up to its column's 200 characters, is green and read-only while
// browsing and white while adding, and is stored as typed.
template <typename Window> void notesTakeSeveralLines(std::size_t note, const std::string& stored)
{
    Desk<Window> desk(0);
    // Notes are QPlainTextEdit boxes, so they are cast here rather than read through line().
    auto* area = qobject_cast<QPlainTextEdit*>(desk.window->txtbox[note]);
    QVERIFY(area != nullptr);
    QVERIFY(area->isReadOnly());
    QCOMPARE(area->palette().color(QPalette::Base), kGreen);
    desk.press(0);
    QVERIFY(!area->isReadOnly());
    QCOMPARE(area->palette().color(QPalette::Base), QColor(Qt::white));
    desk.fill(QStringLiteral("Noted"));
    // "first line" is 10 characters and the newline makes 11, so only 189 of the 250 x's fit the
    // 200-character limit: 11 + 189 = 200.
    QTest::keyClicks(area, QStringLiteral("first line"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QString(250, QLatin1Char('x')));
    const QString typed = area->toPlainText();
    QCOMPARE(typed, QStringLiteral("first line\n") + QString(189, QLatin1Char('x')));
    // Button 1 saves; fill has completed the required fields, so no message is expected and the
    // stored note equals the text as typed, newline included.
    desk.press(1);
    QCOMPARE(desk.install.messages(), QStringList{});
    QCOMPARE(desk.install.program.dbconn.scalar(stored), db::Value(typed.toStdString()));
}

bool greenReadOnly(const QLineEdit* box)
{
    // The look of a box locked while browsing: read-only, with the green base colour.
    return box->isReadOnly() && box->palette().color(QPalette::Base) == kGreen;
}

} // namespace

class tst_entrywindows : public QObject
{
    Q_OBJECT

private slots:
    // Clears VTR_DB_KEY before any Desk installs a database, so every test runs with it unset
    // whatever the caller's environment holds.
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    // Each row picks the window, whether the placeholders are deleted, how many numbered rows to
    // add, the buttons to press and the expected states; with more = 2 and placeholders kept there
    // are three records.
    void masksAndCountersFollowThePosition_data()
    {
        QTest::addColumn<bool>("agents");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("more");
        QTest::addColumn<QList<std::size_t>>("presses");
        QTest::addColumn<QStringList>("states"); // before any press, then after each
        QTest::newRow("no sources; a cancelled first addition")
            << false << true << 0 << QList<std::size_t>{kNew, kCancel}
            << QStringList{u"1000000001 There are no image sources set up"_s,
                           kEditing + u" Adding new a source"_s,
                           u"1000000001 There are no image sources set up"_s};
        QTest::newRow("one source: Find is off too") << false << false << 0 << QList<std::size_t>{}
                                                     << QStringList{u"1000010001 Source 1 of 1"_s};
        QTest::newRow("three sources, every move")
            << false << false << 2 << QList<std::size_t>{kNext, kLast, kPrevious, kFirst}
            << QStringList{u"1000011111 Source 1 of 3"_s, u"1001111111 Source 2 of 3"_s,
                           u"1001110011 Source 3 of 3"_s, u"1001111111 Source 2 of 3"_s,
                           u"1000011111 Source 1 of 3"_s};
        QTest::newRow("no agents") << true << true << 0 << QList<std::size_t>{kNew, kCancel}
                                   << QStringList{u"1000000001 There are no agents set up"_s,
                                                  kEditing + u" Adding new a agent"_s,
                                                  u"1000000001 There are no agents set up"_s};
        QTest::newRow("one agent") << true << false << 0 << QList<std::size_t>{}
                                   << QStringList{u"1000010001 Agent 1 of 1"_s};
        QTest::newRow("three agents, every move")
            << true << false << 2 << QList<std::size_t>{kLast, kPrevious, kNext, kFirst}
            << QStringList{u"1000011111 Agent 1 of 3"_s, u"1001110011 Agent 3 of 3"_s,
                           u"1001111111 Agent 2 of 3"_s, u"1001110011 Agent 3 of 3"_s,
                           u"1000011111 Agent 1 of 3"_s};
    }

    void masksAndCountersFollowThePosition()
    {
        QFETCH(bool, agents);
        QFETCH(bool, empty);
        QFETCH(int, more);
        QFETCH(QList<std::size_t>, presses);
        QFETCH(QStringList, states);
        // A generic lambda runs the same checks on either Desk type, since both expose the same
        // members.
        const auto run = [&](auto& desk) {
            QStringList seen{desk.state()};
            for (const std::size_t index : presses) {
                desk.press(index);
                seen << desk.state();
            }
            QCOMPARE(seen, states);
            QVERIFY(desk.install.messages().isEmpty());
            // Box 0, the name, and box 14, the key, stay locked while browsing; the key box takes
            // focus only by click.
            QVERIFY(greenReadOnly(desk.line(0)));
            QVERIFY(greenReadOnly(desk.line(14)));
            QCOMPARE(desk.line(14)->focusPolicy(), Qt::ClickFocus);
        };
        if (agents) {
            Desk<frmagent> desk(more, empty);
            run(desk);
        } else {
            Desk<frmsource> desk(more, empty);
            run(desk);
            // While browsing, cmdagent is disabled; newSourcesAreNumberedFromTheCounter shows it
            // enabled while adding.
            QVERIFY(!desk.window->cmdagent->isEnabled());
            if (more > 0) // the unbound fields follow the row
                QCOMPARE(desk.window->txtagent->text(), QStringLiteral("Agency 1"));
        }
    }

    void newSourcesAreNumberedFromTheCounter()
    {
        // more = 0 leaves only the placeholder source 99999 and agent 999999, with nextsource at
        // 70000.
        Desk<frmsource> desk(0);
        desk.press(0);
        QVERIFY(desk.window->cmdagent->isEnabled());
        QVERIFY(desk.window->txtagent->isReadOnly()); // filled only through the picker
        // While adding, the graphic type list starts on its blank entry, whose text is two spaces.
        QCOMPARE(desk.window->combgfx->currentText(), QStringLiteral("  "));
        desk.fill(QStringLiteral("Picture House (UK)-2"));
        desk.press(1);
        QCOMPARE(desk.install.messages(), QStringList{});
        // Read afresh in number order: the new source comes first.
        QCOMPARE(desk.state(), QStringLiteral("1000011111 Source 1 of 2"));
        // The new source takes the counter's 70000, which sorts before 99999, and the counter
        // moves to 70001; the second save below takes 70001 and leaves 70002.
        QCOMPARE(desk.box(14), QStringLiteral("70000"));
        QCOMPARE(desk.window->txtagent->text(), QStringLiteral("No Agent"));
        QCOMPARE(desk.counter("nextsource"), 70001);
        const db::Row row =
            desk.install.program.dbconn
                .query("SELECT name, agent_id, graphictype, agerange, add2 FROM source WHERE "
                       "source_id = 70000")
                .at(0);
        // agent_id 999999 shows that the picker's No Agent choice is stored by key.
        QCOMPARE(row, (db::Row{"Picture House (UK)-2", 999999, "Unknown", "Target Unknown", {}}));

        desk.press(0);
        desk.fill(QStringLiteral("Second Studio"));
        desk.press(1);
        QCOMPARE(desk.install.program.dbconn
                     .scalar("SELECT source_id FROM source WHERE name = 'Second Studio'")
                     .toInt(),
                 70001);
        QCOMPARE(desk.counter("nextsource"), 70002);
    }

    // Agents stored out of number order come by number, the placeholder (999999) last.
    void agentsComeInNumberOrder()
    {
        Desk<frmagent> desk(0);
        // The first window is closed and dropped before the inserts so the new window reads them;
        // 80109 is inserted before 80102 so that insertion order alone cannot pass the check.
        desk.window->close();
        desk.window.reset();
        for (const int id : {80109, 80102})
            desk.install.program.dbconn.execute(
                "INSERT INTO agent (agent_id, company, add1, county, postcode, contact1, tel, "
                "email) VALUES (?, ?, 'A1', 'Kent', 'CT1', 'Jo', '01', 'a@b.org')",
                {id, "Agency " + std::to_string(id)});
        desk.window = std::make_unique<frmagent>(desk.install.program);
        desk.window->show();
        QStringList seen{desk.box(0)};
        // Button 6 pressed twice walks from row 1 to row 3.
        for (int i = 1; i < 3; ++i) {
            desk.press(6);
            seen << desk.box(0);
        }
        QCOMPARE(seen, (QStringList{u"Agency 80102"_s, u"Agency 80109"_s, u"No Agent"_s}));
    }

    void newAgentsAreNumberedAndTheFirstShown()
    {
        Desk<frmagent> desk(0);
        // The new agent takes 80000 from the counter, which then reads 80001.
        desk.press(0);
        desk.fill(QStringLiteral("Art Agency"));
        desk.press(1);
        QCOMPARE(desk.install.messages(), QStringList{});
        QCOMPARE(desk.state(), QStringLiteral("1000011111 Agent 1 of 2"));
        QCOMPARE(desk.box(0), QStringLiteral("No Agent"));
        QCOMPARE(desk.counter("nextagent"), 80001);
        QCOMPARE(desk.install.program.dbconn
                     .scalar("SELECT agent_id FROM agent WHERE company = 'Art Agency'")
                     .toInt(),
                 80000);
    }

    void validationRunsInOrder_data()
    {
        QTest::addColumn<bool>("agents");
        QTest::addColumn<QStringList>("typed"); // name, then telephone, alt., fax, alt. fax
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("focus");
        // A telephone the checks accept, used in rows that test another field.
        const QString phone = QStringLiteral("(020) 7946 0000");
        for (const bool agents : {false, true}) {
            const QString noun = agents ? QStringLiteral("agent") : QStringLiteral("source");
            // Existing names in another letter case, so the duplicate check must ignore case.
            const QString taken =
                agents ? QStringLiteral("NO agent") : QStringLiteral("dummy SOURCE");
            const auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", qPrintable(noun), name) << agents;
            };
            // Rows follow the order of the checks: a taken or badly formed name is reported before
            // any telephone fault, and focus gives the box index the window must focus.
            row("name taken in another letter case")
                << QStringList{taken, phone, u""_s, u""_s, u""_s} << used(noun) << 0;
            row("name taken before a bad telephone")
                << QStringList{taken, u"0-1"_s, u""_s, u""_s, u""_s} << used(noun) << 0;
            for (const char* bad : {"O'Brien", "Smith & Sons", "Art/Design", "Images Ltd."})
                row(bad) << QStringList{QString::fromUtf8(bad), phone, u""_s, u""_s, u""_s}
                         << notvalid(noun) << 0;
            row("bad name before bad telephone")
                << QStringList{u"A.B"_s, u"+44"_s, u""_s, u""_s, u""_s} << notvalid(noun) << 0;
            row("hyphen in telephone")
                << QStringList{u"Ok Name"_s, u"020-7946"_s, u""_s, u""_s, u""_s}
                << notvalid(u"telephone number"_s) << 6;
            row("plus in alternate telephone")
                << QStringList{u"Ok Name"_s, phone, u"+44 20"_s, u""_s, u""_s}
                << notvalid(u"alternate telephone number"_s) << 7;
            row("fax") << QStringList{u"Ok Name"_s, phone, u""_s, u"1-2"_s, u""_s}
                       << notvalid(u"fax number"_s) << 8;
            row("alternate fax") << QStringList{u"Ok Name"_s, phone, u""_s, u""_s, u"1/2"_s}
                                 << notvalid(u"alternate fax number"_s) << 9;
            // Spaces alone count as blank, so this row gives the required-field message rather
            // than the invalid-entry one.
            row("blank telephone is required")
                << QStringList{u"Ok Name"_s, u"   "_s, u""_s, u""_s, u""_s} << kRequired << 6;
        }
    }

    void validationRunsInOrder()
    {
        QFETCH(bool, agents);
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        QFETCH(int, focus);
        const auto run = [&](auto& desk, const char* table) {
            const auto rows = [&] {
                return desk.install.program.dbconn
                    .scalar(std::string("SELECT count(*) FROM ") + table)
                    .toInt();
            };
            // fill puts a valid telephone in box 6; the loop then overwrites boxes 6 to 9 with the
            // row's telephone, alternate telephone, fax and alternate fax.
            desk.press(0);
            desk.fill(typed[0]);
            for (std::size_t i = 1; i < 5; ++i)
                desk.line(5 + i)->setText(typed[static_cast<qsizetype>(i)]);
            desk.press(1);
            QCOMPARE(desk.install.messages(), QStringList{expected});
            QCOMPARE(desk.window->focusWidget(),
                     desk.window->txtbox[static_cast<std::size_t>(focus)]);
            QCOMPARE(desk.state(),
                     kEditing + (agents ? u" Adding new a agent"_s : u" Adding new a source"_s));
            QCOMPARE(desk.box(0), typed[0]);
            // Only the placeholder row remains, so nothing was saved, and the window stays in
            // adding mode with the typed name.
            QCOMPARE(rows(), 1);
        };
        if (agents) {
            Desk<frmagent> desk(0);
            run(desk, "agent");
        } else {
            Desk<frmsource> desk(0);
            run(desk, "source");
        }
    }

    void blankListEntryIsRequired()
    {
        Desk<frmsource> desk(0);
        desk.press(0);
        desk.fill(QStringLiteral("New Studio"));
        // Index 0 is the age list's blank entry, which fill had moved away from.
        desk.window->cmbage->setCurrentIndex(0);
        desk.press(1);
        QCOMPARE(desk.install.messages(), QStringList{kRequired});
        QCOMPARE(desk.window->focusWidget(), desk.window->cmbage);
    }

    void editKeepsTheNameAndWhereTheWindowIs()
    {
        Desk<frmsource> sources(2);
        // Button 7 goes to the last record, the placeholder 99999, and button 5 starts editing it.
        sources.press(7);
        sources.press(5);
        QVERIFY(greenReadOnly(sources.line(0)));
        QVERIFY(greenReadOnly(sources.line(14)));
        QVERIFY(!sources.line(1)->isReadOnly());
        QVERIFY(sources.window->cmdagent->isEnabled());
        sources.line(1)->setText(QStringLiteral("2 Low Road"));
        sources.press(1);
        QCOMPARE(sources.install.messages(), QStringList{});
        // Read afresh: the first source is shown again; the name test is for new ones only.
        QCOMPARE(sources.state(), QStringLiteral("1000011111 Source 1 of 3"));
        QCOMPARE(
            sources.install.program.dbconn.scalar("SELECT add1 FROM source WHERE source_id = 99999")
                .toText(),
            "2 Low Road");

        // The agent window keeps its row after the save, unlike the source window above, and an
        // edit takes no number, so nextagent stays at 80000.
        Desk<frmagent> agents(2);
        agents.press(6);
        agents.press(5);
        QVERIFY(greenReadOnly(agents.line(0)));
        agents.line(13)->setText(QStringLiteral("Al Smith"));
        agents.press(1);
        QCOMPARE(agents.install.messages(), QStringList{});
        QCOMPARE(agents.state(), QStringLiteral("1001111111 Agent 2 of 3"));
        QCOMPARE(agents.box(0), QStringLiteral("Agency 2"));
        QCOMPARE(agents.box(13), QStringLiteral("Al Smith"));
        QCOMPARE(agents.counter("nextagent"), 80000);
    }

    // Keys are shown whole: the placeholder agent's six digits are not cut to the five that
    // the box would take typed.
    void keysAreShownWhole()
    {
        Desk<frmagent> agents(0);
        QCOMPARE(agents.box(14), QStringLiteral("999999"));
        Desk<frmsource> sources(0);
        QCOMPARE(sources.box(14), QStringLiteral("99999"));
    }

    // The agent box reads from its start, with the whole company as its tooltip.
    void longValuesShowFromTheirStart()
    {
        const QString company = QStringLiteral("Northern Skylight Picture Agency of Great Britain");
        Desk<frmsource> desk(2);
        // Agency 1 is renamed after the window opened; moving to row 2 and back with button 4
        // shows the new name, so txtagent is read again when the row changes.
        desk.install.program.dbconn.execute("UPDATE agent SET company = ? WHERE agent_id = 80101",
                                            {company.toStdString()});
        desk.press(6);
        desk.press(4);
        QCOMPARE(desk.window->txtagent->text(), company);
        QCOMPARE(desk.window->txtagent->cursorPosition(), 0);
        QCOMPARE(test::hovertip(*desk.window->txtagent), company);
        // The key box has no tooltip; only the agent box carries one.
        QCOMPARE(test::hovertip(*desk.window->txtbox[14]), QString());
    }

    void findReachesRowsBeforeAndAfter_data()
    {
        QTest::addColumn<bool>("agents");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("counter");
        // With two added rows, row 1 is Studio 1 or Agency 1 and row 3 is the placeholder, so a
        // find started on row 2 must reach rows on both sides.
        QTest::newRow("source before") << false << "Studio 1"
                                       << "Source 1 of 3";
        QTest::newRow("source after") << false << "Dummy"
                                      << "Source 3 of 3";
        QTest::newRow("agent before") << true << "Agency 1"
                                      << "Agent 1 of 3";
        QTest::newRow("agent after") << true << "No Agent"
                                     << "Agent 3 of 3";
    }

    void findReachesRowsBeforeAndAfter()
    {
        QFETCH(bool, agents);
        QFETCH(QString, chosen);
        QFETCH(QString, counter);
        const auto run = [&](auto& desk, const QString& caption) {
            // Button 6 moves to row 2 before Find, button 8, opens the modal window.
            desk.press(6);
            ModalScript script;
            script.then<common::frmfind>([&](common::frmfind& find) {
                QCOMPARE(find.lbltable->text(), caption);
                QTest::keyClicks(find.txtfind, chosen);
                emit find.List1->doubleClicked(find.List1->currentIndex());
            });
            desk.press(8);
            // No queued action is left, so the find window did open and the pick ran.
            QCOMPARE(script.pending(), std::size_t{0});
            QCOMPARE(desk.window->lblreccount->text(), counter);
        };
        if (agents) {
            Desk<frmagent> desk(2);
            run(desk, QStringLiteral("Please enter an agent to find"));
        } else {
            Desk<frmsource> desk(2);
            run(desk, QStringLiteral("Please enter an source to find"));
        }
    }

    void refusedSavesLoseNothing()
    {
        // Another station takes the number the counter is about to give.
        Desk<frmagent> agents(0);
        // The other station takes 80000 directly, so the counter still offers that number and the
        // insert fails.
        test::runelsewhere(
            agents.database,
            u"INSERT INTO agent (agent_id, company, add1, county, postcode, "
            "contact1, tel) VALUES (80000, 'Elsewhere', 'a', 'b', 'c', 'd', '1');"_s);
        agents.press(0);
        agents.fill(QStringLiteral("Art Agency"));
        agents.press(1);
        QCOMPARE(agents.install.messages(),
                 QStringList{u"Database Error | critical | The database could not carry out "
                             "this command."_s});
        // The window stays in adding mode with the typed name, so nothing typed is lost after the
        // refusal.
        QCOMPARE(agents.state(), kEditing + u" Adding new a agent"_s);
        QCOMPARE(agents.box(0), QStringLiteral("Art Agency"));
        QCOMPARE(agents.counter("nextagent"), 80000); // rolled back with the insert

        // Another station changes the shown source while it is edited.
        Desk<frmsource> sources(0);
        sources.press(5);
        sources.line(1)->setText(QStringLiteral("Mine"));
        // The shown row changes after it was read, so the save is refused, the typed text is kept
        // and the window stays in editing mode on the same record.
        test::runelsewhere(sources.database,
                           u"UPDATE source SET add1 = 'Theirs' WHERE source_id = 99999;"_s);
        sources.press(1);
        QCOMPARE(sources.install.messages(),
                 QStringList{u"Record Changed | exclamation | Another user changed this record "
                             "after it was shown here, so your change has not been saved."_s});
        QCOMPARE(sources.state(), kEditing + u" Source 1 of 1"_s);
        QCOMPARE(sources.box(1), QStringLiteral("Mine"));
    }

    void agentRenamedElsewhereRefusesTheSave()
    {
        Desk<frmsource> desk(0);
        desk.press(0);
        desk.fill(QStringLiteral("New Studio"));
        // The rename goes through the program's own connection; the refusal names the agent as it
        // was picked, moves focus to cmdagent and leaves nextsource untouched.
        desk.install.program.dbconn.execute(
            "UPDATE agent SET company = 'Renamed' WHERE agent_id = 999999");
        desk.press(1);
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Data error | information | The agent No Agent no longer exists, "
                             "please choose the source's agent again"_s});
        QCOMPARE(desk.window->focusWidget(), desk.window->cmdagent);
        QCOMPARE(desk.state(), kEditing + u" Adding new a source"_s);
        QCOMPARE(desk.counter("nextsource"), 70000);
    }

    void keysMoveThroughTheRecords()
    {
        Desk<frmagent> desk(2);
        // The window must be active so that key clicks reach its focus widget.
        desk.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(desk.window.get()));
        // Ctrl+End goes to the last record and PageUp back one; button 3's tooltip names its key,
        // Ctrl+Home.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(desk.state(), QStringLiteral("1001110011 Agent 3 of 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
        QCOMPARE(desk.state(), QStringLiteral("1001111111 Agent 2 of 3"));
        QCOMPARE(desk.window->cmdbutton[3]->toolTip(), QStringLiteral("First record (Ctrl+Home)"));
    }

    void closingWhileAddingOrEditingIsRefused()
    {
        // Each window is checked starting from adding (button 0) and from editing (button 5).
        closingWaitsForSaveOrCancel<frmsource>(0);
        closingWaitsForSaveOrCancel<frmsource>(5);
        closingWaitsForSaveOrCancel<frmagent>(0);
        closingWaitsForSaveOrCancel<frmagent>(5);
    }

    void notesAreMultiLine()
    {
        // Sources keep their notes in boxes 12 and 13, agents in boxes 15 and 16.
        notesTakeSeveralLines<frmsource>(12, "SELECT note1 FROM source WHERE name = 'Noted'");
        notesTakeSeveralLines<frmsource>(13, "SELECT note2 FROM source WHERE name = 'Noted'");
        notesTakeSeveralLines<frmagent>(15, "SELECT note1 FROM agent WHERE company = 'Noted'");
        notesTakeSeveralLines<frmagent>(16, "SELECT note2 FROM agent WHERE company = 'Noted'");
    }

    void typingStopsAtTheBoxLengths()
    {
        // Three of the agent's telephone boxes are one shorter than the column: all but the
        // alternate fax.
        Desk<frmagent> agents(0);
        Desk<frmsource> sources(0);
        agents.press(0);
        sources.press(0);
        const QString digits = QStringLiteral("01234567890123456789");
        const auto phones = agents.window->phoneboxes();
        // Both windows use the same box indices for their telephone boxes.
        QCOMPARE(sources.window->phoneboxes(), phones);
        for (const std::size_t phone : phones) {
            QTest::keyClicks(agents.window->txtbox[phone], digits);
            QTest::keyClicks(sources.window->txtbox[phone], digits);
            // Twenty digits are typed into each box; the last agent phone box and every source
            // phone box keep 15.
            QCOMPARE(agents.box(phone).size(), phone == phones.back() ? 15 : 14);
            QCOMPARE(sources.box(phone).size(), 15);
        }
        // Sixty characters are typed and the source name box keeps 50.
        QTest::keyClicks(sources.window->txtbox[0], digits + digits + digits);
        QCOMPARE(sources.box(0).size(), 50);
    }
};

// Builds the QApplication and runs the private slots, starting with initTestCase.
QTEST_MAIN(tst_entrywindows)
#include "tst_entrywindows.moc"
