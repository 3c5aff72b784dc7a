/*
 * Tests the read-only source and agent detail windows against a seeded database. Each window is
 * loaded by name, shown, and its boxes compared with fixed expected lists. Modal windows that open
 * during a click are handled by ModalSteps callbacks. These inspect the modal, change the database
 * through elsewhere() as another station would, and then close it. That lets the tests check what
 * the window underneath shows afterwards. The menu's lookup buttons are driven the same way
 * through findStep, for both a chosen and a cancelled pick.
 */
#include "reportdesk.h"
#include "rows.h"

#include "client/frmagent.h"
#include "client/frmmenu.h"
#include "client/frmsource.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace vtr;
using client::DetailWindow;
using client::frmagent;
using client::frmsource;
using test::FindSeen;
using test::ModalSteps;
using test::ReportDesk;
using test::ShownReport;

namespace {

// Indexes into the menu's cmdbutton array for the source and agent lookup buttons.
constexpr int kSourceLookup = 3;
constexpr int kAgentLookup = 4;

// A source with every column filled (its name ends in a blank), its agent, and a source whose
// agent row is gone.
struct DetailDesk : ReportDesk
{
    // The agent goes in before its source, so source 70001 can refer to agent 80001. Source 70002
    // points at agent 80999, which is never inserted.
    DetailDesk()
    {
        test::insertAgent(elsewhere(), 80001, "Lens Agency",
                          {{"add2", "Unit 4"}, {"contact2", "Sam"}, {"note1", "Calls first"}});
        // The trailing blank in the name is kept so the tests can see that lookups and printing
        // pass the name unchanged.
        test::insertSource(elsewhere(), 70001, "Harbour Images ", 80001,
                           {{"add2", "Quay Side"},
                            {"add3", "Old Town"},
                            {"alttel", "01632 000001"},
                            {"fax", "01632 000002"},
                            {"altfax", "01632 000003"},
                            {"email", "pics@harbour.example"},
                            {"altemail", "alt@harbour.example"},
                            {"note1", "Line one\nline two"},
                            {"note2", "Keep credits"}});
        test::insertSource(elsewhere(), 70002, "Orphan Pictures", 80999);
    }
};

// Collects boxtext for each txtbox entry in index order, so a comparison also checks each value's
// position. For example, entry 14 of kHarbour is the id 70001.
QStringList boxes(const DetailWindow& window)
{
    QStringList texts;
    for (std::size_t i = 0; i < window.txtbox.size(); ++i)
        texts.append(window.boxtext(static_cast<int>(i)));
    return texts;
}

// Returns false at the first box that accepts typing. Each box is read as a QLineEdit, or
// otherwise as a QPlainTextEdit.
bool allReadOnly(const DetailWindow& window)
{
    for (QWidget* box : window.txtbox) {
        const auto* line = qobject_cast<QLineEdit*>(box);
        const auto* note = qobject_cast<QPlainTextEdit*>(box);
        if (!(line ? line->isReadOnly() : note->isReadOnly()))
            return false;
    }
    return true;
}

// Expected boxes of source 70001 in window order. Entries not passed to insertSource, such as the
// first address line, county and telephone, come from that helper's defaults.
const QStringList kHarbour{u"Harbour Images "_s,
                           u"1 High Street"_s,
                           u"Quay Side"_s,
                           u"Old Town"_s,
                           u"Kent"_s,
                           u"CT1 1AA"_s,
                           u"01227 000000"_s,
                           u"01632 000001"_s,
                           u"01632 000002"_s,
                           u"01632 000003"_s,
                           u"pics@harbour.example"_s,
                           u"alt@harbour.example"_s,
                           u"Line one\nline two"_s,
                           u"Keep credits"_s,
                           u"70001"_s,
                           u"Photograph"_s,
                           u"Adult"_s};

// Expected boxes of agent 80001 in window order. The empty strings are boxes the agent row leaves
// blank.
const QStringList kLens{u"Lens Agency"_s,
                        u"2 Low Road"_s,
                        u"Unit 4"_s,
                        u""_s,
                        u"Essex"_s,
                        u"CM1 1AA"_s,
                        u"01245 000000"_s,
                        u""_s,
                        u""_s,
                        u""_s,
                        u""_s,
                        u""_s,
                        u"Contact"_s,
                        u"Sam"_s,
                        u"80001"_s,
                        u"Calls first"_s,
                        u""_s};

} // namespace

class tst_details : public QObject
{
    Q_OBJECT

private slots:
    // Loading by the lower-case name still finds the row, so the lookup ignores letter case. The
    // agent name is read from the agent table, not the source row.
    void sourceShowsEveryColumnReadOnly()
    {
        DetailDesk desk;
        frmsource window(desk.program);
        window.srcid(u"harbour images "_s);
        window.show();

        QCOMPARE(window.windowTitle(), QStringLiteral("Source Details"));
        QCOMPARE(boxes(window), kHarbour);
        QCOMPARE(window.txtagent->text(), QStringLiteral("Lens Agency"));
        QVERIFY(allReadOnly(window) && window.txtagent->isReadOnly());
        QCOMPARE(window.focusWidget(), window.cmdbutton[0]);
        QCOMPARE(window.lblinfo.at(16)->text(), QStringLiteral("Agent"));
        QCOMPARE(window.cmdprint->text(), QStringLiteral("Print Source"));
    }

    // Neither row shows an agent or any message. An unknown name clears the id as well, while a
    // source whose agent is gone still shows its own id, 70002.
    void aNameThatSelectsNoRowShowsEmptyFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("id");
        QTest::newRow("no such source") << "Nobody"
                                        << "";
        QTest::newRow("agent row gone") << "Orphan Pictures"
                                        << "70002";
    }

    void aNameThatSelectsNoRowShowsEmptyFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, id);
        DetailDesk desk;
        frmsource window(desk.program);
        window.srcid(name);
        window.show();
        QCOMPARE(window.boxtext(DetailWindow::kIdBox), id);
        QCOMPARE(window.txtagent->text(), QString());
        QVERIFY(desk.messages().isEmpty());
    }

    // The agent opened from the source is the one the menu opens; on return the source is
    // shown again with its agent's name read afresh.
    void agentDetailsOverTheSourceAndBack()
    {
        DetailDesk desk;
        frmsource window(desk.program);
        window.srcid(u"Harbour Images "_s);
        window.show();
        QStringList overSource;
        // Runs while the agent window is modal over the source. It records the agent's boxes,
        // renames the agent from another connection, and closes the window with its first button.
        const ModalSteps steps({[&](QWidget& shown) {
            auto& agent = dynamic_cast<frmagent&>(shown);
            overSource = boxes(agent);
            desk.elsewhere().execute("UPDATE agent SET company = 'Lens Agency Ltd'");
            agent.cmdbutton[0]->click();
        }});

        QTest::mouseClick(window.cmdagentdetails, Qt::LeftButton);

        QCOMPARE(overSource, kLens);
        // The source boxes are unchanged, yet txtagent shows the new company, so the agent name is
        // read again once the agent window closes.
        QCOMPARE(boxes(window), kHarbour);
        QCOMPARE(window.txtagent->text(), QStringLiteral("Lens Agency Ltd"));
        QCOMPARE(window.focusWidget(), window.cmdbutton[0]);

        client::frmmenu menu(desk.program);
        menu.show();
        FindSeen seen;
        QStringList fromMenu;
        // Two steps run in order. findStep answers the menu's find window with the renamed company
        // and records its prompt. The second step captures the agent window opened from the menu,
        // then closes it.
        const ModalSteps lookup({test::findStep(seen, u"Lens Agency Ltd"_s), [&](QWidget& shown) {
                                     auto& agent = dynamic_cast<frmagent&>(shown);
                                     QCOMPARE(agent.windowTitle(), QStringLiteral("Agent Lookup"));
                                     fromMenu = boxes(agent);
                                     agent.close();
                                 }});
        QTest::mouseClick(menu.cmdbutton[kAgentLookup], Qt::LeftButton);
        QCOMPARE(seen.prompt, QStringLiteral("Please select an agent"));
        QVERIFY(menu.isVisible());
        // Patching entry 0 lets the two captures be compared: apart from the company, the window
        // from the menu must match the one opened over the source.
        overSource[0] = u"Lens Agency Ltd"_s;
        QCOMPARE(fromMenu, overSource);
    }

    void sourceLookupFromTheMenu_data()
    {
        QTest::addColumn<std::optional<QString>>("choice");
        QTest::addColumn<bool>("opens");
        QTest::newRow("chosen") << std::optional<QString>(u"Harbour Images "_s) << true;
        QTest::newRow("cancelled") << std::optional<QString>() << false;
    }

    void sourceLookupFromTheMenu()
    {
        QFETCH(std::optional<QString>, choice);
        QFETCH(bool, opens);
        DetailDesk desk;
        client::frmmenu menu(desk.program);
        menu.show();
        FindSeen seen;
        QStringList shown;
        // With no choice the find window is cancelled, so the second step never runs and shown
        // stays empty. That is why answered() counts 1 instead of 2.
        const ModalSteps steps({test::findStep(seen, choice), [&](QWidget& window) {
                                    shown = boxes(dynamic_cast<frmsource&>(window));
                                    window.close();
                                }});

        QTest::mouseClick(menu.cmdbutton[kSourceLookup], Qt::LeftButton);
        QTest::qWait(50);

        QCOMPARE(seen.prompt, QStringLiteral("Please select an image supplier "));
        // The offered entry keeps its trailing blank, as stored.
        QCOMPARE(seen.entries, QStringList({u"Harbour Images "_s, u"Orphan Pictures"_s}));
        QCOMPARE(steps.answered(), std::size_t{opens ? 2u : 1u});
        QCOMPARE(shown, opens ? kHarbour : QStringList());
    }

    // Print passes the name as shown, its blank included, and the window shows its row
    // afresh when the viewer closes.
    void printingRunsTheWindowsReport_data()
    {
        QTest::addColumn<bool>("source");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("shownName");
        QTest::newRow("source") << true << "srcdts.rpt"
                                << "Harbour Images ";
        QTest::newRow("agent") << false << "agdts.rpt"
                               << "Lens Agency";
    }

    void printingRunsTheWindowsReport()
    {
        QFETCH(bool, source);
        QFETCH(QString, file);
        QFETCH(QString, shownName);
        DetailDesk desk;
        // Either window is held through the shared DetailWindow base, so the checks below run the
        // same way for both rows.
        std::unique_ptr<DetailWindow> window;
        if (source) {
            auto shown = std::make_unique<frmsource>(desk.program);
            shown->srcid(shownName);
            window = std::move(shown);
        } else {
            auto shown = std::make_unique<frmagent>(desk.program);
            shown->agentid(shownName);
            window = std::move(shown);
        }
        window->show();
        std::optional<ShownReport> printed;
        // Both tables are changed while the viewer is up, then reportStep records the report.
        // Comparing the report with the window after the click shows what was read before and what
        // was read after.
        const ModalSteps steps({[&](QWidget& viewer) {
            desk.elsewhere().execute("UPDATE source SET note2 = 'changed'");
            desk.elsewhere().execute("UPDATE agent SET company = 'Renamed'");
            test::reportStep(printed)(viewer);
        }});

        QTest::mouseClick(window->cmdprint, Qt::LeftButton);

        QVERIFY(printed);
        QCOMPARE(printed->file, file);
        QCOMPARE(printed->report.mainTable().rows.size(), std::size_t{1});
        // The html is searched for the trimmed name, while box 0 must still show the name with its
        // blank.
        QVERIFY(printed->report.html.contains(QString(shownName).trimmed()));
        QCOMPARE(window->boxtext(0), shownName);
        // For the source row, txtagent reads Renamed after printing, so the agent name is read
        // again once the viewer closes.
        if (source)
            QCOMPARE(qobject_cast<frmsource*>(window.get())->txtagent->text(),
                     QStringLiteral("Renamed"));
        QCOMPARE(window->focusWidget(), window->cmdbutton[0]);
    }
};

QTEST_MAIN(tst_details)
#include "tst_details.moc"
