/*
 * Qt Test cases for the single-value lookup list window, each opened by clicking a menu button in
 * a freshly installed database. Desk installs the database and runs an optional SQL script before
 * the menu exists. It then clicks the chosen menu button and picks up the visible list window. Its
 * state() joins the button mask and the record counter into one string, so a single comparison
 * checks both. The data table of everyListOpensFromTheMenu_data is reused by the ordering test,
 * which indexes admin::lookuplists() with the button number minus 3. The rows must therefore stay
 * in step with that table.
 */
#include "adminfixture.h"

#include "admin/frmmenu.h"
#include "admin/frmsingleitem.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace vtr;
using admin::frmmenu;
using admin::frmsingleitem;
using test::AdminInstall;

namespace {

// Refusal expected for a blank or empty value, in the "title | icon | text" form that the
// fixture's messages() list records.
const QString kRequired =
    QStringLiteral("Data Error | exclamation | You have not completed all required fields");

// Returns the first visible frmsingleitem among the top-level windows, or nullptr if none is
// shown; the visibility test keeps a list hidden by an earlier step from being picked.
frmsingleitem* openlist()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<frmsingleitem*>(window); list != nullptr && list->isVisible())
            return list;
    }
    return nullptr;
}

// The new database with the menu open, and the list behind menu button `button` opened from it.
struct Desk
{
    // The script runs before the menu is built, so its rows are already stored when the list first
    // reads them; window stays null if the click opens no list, which each test checks with
    // QVERIFY.
    explicit Desk(std::size_t button, const char* before = nullptr)
    {
        database = install.installDatabase();
        if (before != nullptr)
            install.program.dbconn.executeScript(before);
        menu = std::make_unique<frmmenu>(install.program);
        menu->show();
        menu->cmdbutton[button]->click();
        window = openlist();
    }
    // Closes the list only if it still exists; the QPointer reads null once the window has been
    // deleted.
    ~Desk()
    {
        if (window != nullptr)
            window->close();
    }

    QString state() const
    {
        // With three stored values on the first one this gives, for example, "10000111 Record 1 of
        // 3".
        return test::buttonmask(window->cmdbutton) + u" "_s + window->lblreccount->text();
    }
    void press(std::size_t button) const { window->cmdbutton[button]->click(); }

    // Declared first so it is destroyed last, after the menu and window that were built on
    // install.program.
    AdminInstall install;
    std::filesystem::path database;
    std::unique_ptr<frmmenu> menu;
    // A QPointer, so a list deleted when it closes reads as null instead of dangling; see the
    // check after Exit.
    QPointer<frmsingleitem> window;
};

} // namespace

class tst_frmsingleitem : public QObject
{
    Q_OBJECT

private slots:
    // Clears VTR_DB_KEY so the process environment does not vary between runs.
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    void everyListOpensFromTheMenu_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("length");
        // length is the most characters the entry box accepts; values is how many rows the list
        // shows before anything is added.
        QTest::addColumn<int>("values"); // in the new database
        QTest::newRow("3") << 3 << "Target Entry"
                           << "Target" << 45 << 1;
        QTest::newRow("4") << 4 << "Designer Entry"
                           << "Designer" << 30 << 0;
        QTest::newRow("5") << 5 << "Editor Entry"
                           << "Editor" << 30 << 0;
        QTest::newRow("6") << 6 << "Graphic Type Entry"
                           << "Type" << 30 << 1;
        QTest::newRow("7") << 7 << "Passed to Entry"
                           << "Passed to" << 30 << 1;
        QTest::newRow("8") << 8 << "Publication Entry"
                           << "Publication" << 45 << 0;
        QTest::newRow("9") << 9 << "Status Entry"
                           << "Status" << 25 << 8;
        QTest::newRow("10") << 10 << "Rights Entry"
                            << "Rights" << 45 << 5;
        QTest::newRow("11") << 11 << "Usage Entry"
                            << "Usage" << 30 << 1;
        QTest::newRow("12") << 12 << "Web Type Entry"
                            << "Webtype" << 30 << 1;
    }

    void everyListOpensFromTheMenu()
    {
        QFETCH(int, button);
        QFETCH(QString, title);
        QFETCH(QString, field);
        QFETCH(int, length);
        QFETCH(int, values);
        Desk desk(static_cast<std::size_t>(button));
        QVERIFY(desk.window != nullptr);
        QVERIFY(!desk.menu->isVisible());
        QCOMPARE(desk.window->windowTitle(), title);
        QCOMPARE(desk.window->lblfield->text(), field);
        QCOMPARE(desk.window->cmdbutton[0]->text(), QStringLiteral("&Add ") + field);
        // A single value shows mask "10000001" and more than one shows "10000111"; Status, with 8
        // values, starts at "10000111 Record 1 of 8".
        const QString first = values > 1 ? QStringLiteral("10000111") : QStringLiteral("10000001");
        QCOMPARE(desk.state(), values == 0 ? QStringLiteral("10000001 There are no records set up")
                                           : first + QStringLiteral(" Record 1 of %1").arg(values));

        // Typing stops at the column's length, and such a value is stored whole.
        const QString longest(length, QLatin1Char('x'));
        // Add, then type five characters past the limit; only the first length characters may land
        // in the box.
        desk.press(0);
        QTest::keyClicks(desk.window->txtbox, longest + QStringLiteral("yyyyy"));
        QCOMPARE(desk.window->txtbox->text(), longest);
        // Saving returns to record 1 with the count one higher. The new all-x value shows there
        // only when it was the first value, because otherwise an existing value is record 1.
        desk.press(1);
        QCOMPARE(desk.install.messages(), QStringList{});
        QCOMPARE(desk.state(),
                 (values == 0 ? QStringLiteral("10000001") : QStringLiteral("10000111")) +
                     QStringLiteral(" Record 1 of %1").arg(values + 1));
        QCOMPARE(desk.window->txtbox->text() == longest, values == 0); // the first value again

        // Button 7 leaves the list and brings the menu back; the window may be deleted or only
        // hidden.
        desk.press(7);
        QVERIFY(desk.menu->isVisible());
        QVERIFY(desk.window == nullptr || !desk.window->isVisible());
    }

    void everyListComesInItsValuesOrder_data() { everyListOpensFromTheMenu_data(); }

    // Values stored last but sorting first come first: the order never depends on how the file
    // is laid out, which a repair changes.
    void everyListComesInItsValuesOrder()
    {
        QFETCH(int, button);
        QFETCH(int, values);
        // The record source is split on spaces; its second word is used as the column and its
        // fourth as the table for the inserts below.
        const QStringList query =
            QString::fromUtf8(
                admin::lookuplists()[static_cast<std::size_t>(button - 3)].recordsource)
                .split(QLatin1Char(' '));
        QString stored;
        // Three values are inserted out of alphabetical order and after the default rows, so a
        // list read in stored order would fail.
        for (const char* value : {"zz last", "AA first", "mm middle"})
            stored += QStringLiteral("INSERT INTO %1 (%2) VALUES ('%3');")
                          .arg(query[3], query[1], QString::fromUtf8(value));
        const std::string script = stored.toStdString();
        Desk desk(static_cast<std::size_t>(button), script.c_str());
        QVERIFY(desk.window != nullptr);
        QStringList seen{desk.window->txtbox->text()};
        // The list holds values + 3 rows, so values + 2 presses of button 5 visit each one once.
        for (int i = 1; i < values + 3; ++i) {
            desk.press(5);
            seen << desk.window->txtbox->text();
        }
        QStringList sorted = seen;
        // Case-insensitive sort, so "AA first" and the mixed-case default values compare by
        // letters alone; the list must already be in this order.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(seen.front(), QStringLiteral("AA first"));
        QCOMPARE(seen, sorted);
    }

    void masksAndCountersFollowThePosition()
    {
        Desk desk(4, "INSERT INTO designer VALUES ('Ann'); INSERT INTO designer VALUES ('Bo');"
                     "INSERT INTO designer VALUES ('Cy');");
        QStringList seen{desk.state()};
        // Presses next, last, previous, then first; the counter moves 1, 2, 3, 2, 1 and the mask
        // changes at each end.
        for (const std::size_t button : {5, 6, 4, 3}) {
            desk.press(button);
            seen << desk.state();
        }
        QCOMPARE(seen, (QStringList{u"10000111 Record 1 of 3"_s, u"10011111 Record 2 of 3"_s,
                                    u"10011001 Record 3 of 3"_s, u"10011111 Record 2 of 3"_s,
                                    u"10000111 Record 1 of 3"_s}));
        QCOMPARE(desk.window->txtbox->text(), QStringLiteral("Ann"));
        // Browsing leaves the value read-only; only Add makes the box editable.
        QVERIFY(desk.window->txtbox->isReadOnly());
    }

    void closingWhileAddingIsRefused()
    {
        Desk desk(4);
        desk.press(0);
        QTest::keyClicks(desk.window->txtbox, QStringLiteral("Typed"));
        // Closing mid-add must be refused with a message; the list stays open, the menu stays
        // hidden and the typed text survives.
        desk.window->close();
        QCOMPARE(desk.install.messages(),
                 QStringList{u"Vantrel | information | Please save or cancel the record you are "
                             "working on before you close this window"_s});
        QVERIFY(desk.window->isVisible());
        QVERIFY(!desk.menu->isVisible());
        QCOMPARE(desk.window->txtbox->text(), QStringLiteral("Typed"));
        // After Cancel (button 2) the same close goes through and the menu shows again.
        desk.press(2);
        desk.window->close();
        QVERIFY(desk.menu->isVisible());
    }

    void addingRefusesBlanksAndValuesInUse_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("expected");
        // Runs on the Status list (button 9), whose new database already holds "Roughs"; a
        // duplicate in other capitals is refused too, blanks count as empty, and an apostrophe is
        // stored as typed.
        QTest::newRow("a status of the new database")
            << "Roughs" << QStringList{u"Data Error | exclamation | Roughs is already in use"_s};
        QTest::newRow("the same in another letter case")
            << "rOUGHS" << QStringList{u"Data Error | exclamation | rOUGHS is already in use"_s};
        QTest::newRow("blanks only") << "  " << QStringList{kRequired};
        QTest::newRow("empty") << "" << QStringList{kRequired};
        QTest::newRow("an apostrophe") << "Roughs' Back" << QStringList{};
        QTest::newRow("a longer value") << "Roughs Late" << QStringList{};
    }

    void lettersBeyondAToZCompareLetterCaseAside_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inUse");
        // "école" and "ZOË O'BRIEN" differ from stored values only in capitals, so they are in
        // use; "Ecole" drops the accent and so is a new value.
        QTest::newRow("accent kept, case changed") << QStringLiteral("école") << true;
        QTest::newRow("all capitals") << QStringLiteral("ZOË O'BRIEN") << true;
        QTest::newRow("accent dropped") << QStringLiteral("Ecole") << false;
    }

    // A UK reader's order, and the same value in other capitals refused as in use.
    void lettersBeyondAToZCompareLetterCaseAside()
    {
        QFETCH(QString, typed);
        QFETCH(bool, inUse);
        // Five designers stored in no sorted order; the list must show École, tanaka, Ünal, Vance,
        // Zoë O'Brien, ordering by letters with case and accents set aside.
        Desk desk(4, "INSERT INTO designer VALUES ('Zoë O''Brien'), ('Ünal'), ('Vance'), "
                     "('École'), ('tanaka')");
        QStringList seen{desk.window->txtbox->text()};
        for (int i = 1; i < 5; ++i) {
            desk.press(5);
            seen << desk.window->txtbox->text();
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("École"), QStringLiteral("tanaka"),
                                    QStringLiteral("Ünal"), QStringLiteral("Vance"),
                                    QStringLiteral("Zoë O'Brien")}));
        desk.press(0);
        // setText, not key clicks, so the whole value reaches the box whatever the column length.
        desk.window->txtbox->setText(typed);
        desk.press(1);
        QCOMPARE(desk.install.messages(),
                 inUse ? QStringList{QStringLiteral("Data Error | exclamation | ") + typed +
                                     QStringLiteral(" is already in use")}
                       : QStringList{});
        // A refused value leaves the count at the five inserted rows; an accepted one makes six.
        QCOMPARE(desk.install.program.dbconn.scalar("SELECT count(*) FROM designer").toInt(),
                 inUse ? 5 : 6);
        if (inUse)
            desk.press(2); // a refused value leaves the window adding, which may not close
    }

    void addingRefusesBlanksAndValuesInUse()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, expected);
        // The Status list, with its eight values in the new database.
        Desk desk(9);
        desk.press(0);
        QCOMPARE(desk.state(), QStringLiteral("01100000 Adding new record"));
        QVERIFY(!desk.window->txtbox->isReadOnly());
        desk.window->txtbox->setText(typed);
        desk.press(1);
        QCOMPARE(desk.install.messages(), expected);
        // COLLATE BINARY counts only the exact spelling: "Roughs" finds the existing row (1),
        // while "rOUGHS" finds none (0).
        const qint64 stored =
            desk.install.program.dbconn
                .scalar("SELECT count(*) FROM trackingstatus WHERE status = ? COLLATE BINARY",
                        {typed.toStdString()})
                .toInt();
        // Any refusal keeps the window adding, with the typed text still in the box.
        if (!expected.isEmpty()) {
            QCOMPARE(desk.state(), QStringLiteral("01100000 Adding new record"));
            QCOMPARE(desk.window->txtbox->text(), typed);
            QCOMPARE(stored, typed == QStringLiteral("Roughs") ? 1 : 0);
            desk.press(2); // Cancel drops the new row
            QCOMPARE(desk.state(), QStringLiteral("10000111 Record 1 of 8"));
            return;
        }
        QCOMPARE(stored, 1);
        QCOMPARE(desk.state(), QStringLiteral("10000111 Record 1 of 9"));
        // After a save the list goes back to record 1, the first status by name.
        QCOMPARE(desk.window->txtbox->text(), QStringLiteral("Awaiting Return")); // first by name
    }
};

QTEST_MAIN(tst_frmsingleitem)
#include "tst_frmsingleitem.moc"
