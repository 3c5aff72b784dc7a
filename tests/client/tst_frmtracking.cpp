/*
 * Drives the tracking window against a TrackingDesk database. It covers browsing and the button
 * mask, adding and editing with record locks, validation refusals, rows changed elsewhere,
 * re-checks of the login, date boxes, layout and scrolling, find, source details, reports, history
 * and notes. The helpers reach the window's public controls by index: mask() turns the ten buttons
 * into a '1'/'0' string in Button order, press() clicks one, and box() casts a txtbox entry to
 * QLineEdit. Modal windows are answered by test::ModalAnswer callbacks created before the click
 * that opens them. Results are read from the desk's messages and from rows fetched with record().
 */
#include "trackingdesk.h"

#include "client/frmaddnote.h"
#include "client/frmmenu.h"
#include "client/frmsource.h"
#include "client/frmtracking.h"
#include "client/frmviewnotes.h"
#include "client/listfield.h"
#include "client/maskedbox.h"
#include "client/runreport.h"
#include "client/trackingfields.h"

#include "common/frmfind.h"
#include "common/frmhistory.h"
#include "common/textarea.h"

#include "report/report.h"

#include "support/hover.h"
#include "support/modal.h"
#include "support/pgserver.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>

#include <tuple>

using namespace Qt::StringLiterals;

using namespace vtr;
using client::frmtracking;
using test::TrackingDesk;

namespace {

// Indices into cmdbutton, in the order mask() reports them. For example, "1001110011" means New,
// First, Previous, Edit, Find and Exit are enabled while Save, Cancel, Next and Last are not,
// which is the row shown on the last record.
enum Button { New, Save, Cancel, First, Previous, Edit, Next, Last, Find, Exit };

// lockRefused and lockMeetsAChangedRow append the lock holder's login to this prefix.
const QString kLocked = QStringLiteral("Record Locked | information | This record is current "
                                       "locked by ");
const QString kInvalidNumber =
    QStringLiteral("Data Error | information | You have entered an invalid number");
const QString kInvalidDate =
    QStringLiteral("Data Error | information | You have entered an invalid date");

QLineEdit* box(const frmtracking& window, std::size_t i)
{
    // Yields nullptr for an entry that is not a QLineEdit, so callers use it only on line-edit
    // boxes. The description box txtbox[4] is reached through TextArea instead.
    return qobject_cast<QLineEdit*>(window.txtbox[i]);
}

QString mask(const frmtracking& window)
{
    // One character per button in cmdbutton order, so position i lines up with Button value i.
    QString out;
    for (const QPushButton* button : window.cmdbutton)
        out += button->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

void press(const frmtracking& window, Button button)
{
    QTest::mouseClick(window.cmdbutton[button], Qt::LeftButton);
}

// Chooses `entry` in the next find window, as a double-click on it would.
std::unique_ptr<test::ModalAnswer> chooseInFind(const QString& entry)
{
    // An empty entry presses Cancel, which leaves the shown record where it was (findByReference
    // checks this). For a named entry, the double-click on List1's current index relies on the
    // typed text making the matching entry current, as findByReference and
    // counterLeavesTheLayoutAlone show. The caller keeps the returned answer alive across the
    // click that opens the find window.
    return std::make_unique<test::ModalAnswer>([entry](QWidget& modal) {
        auto& find = dynamic_cast<common::frmfind&>(modal);
        if (entry.isEmpty()) {
            find.cmdcancel->click();
            return;
        }
        find.txtfind->setText(entry);
        emit find.List1->doubleClicked(find.List1->currentIndex());
    });
}

void pickSource(const frmtracking& window, const QString& name)
{
    // QVERIFY returns only from this helper on failure; the calling test carries on and fails on
    // its own later checks.
    const auto answer = chooseInFind(name);
    QTest::mouseClick(window.cmdsource, Qt::LeftButton);
    QVERIFY(answer->answered());
}

// Fills every required field of a new record.
void fillRequired(const frmtracking& window)
{
    // The reference is set here and everything else by the shared helper. validation() expects
    // "PD/1" to still be there after a refused Save.
    box(window, 0)->setText(QStringLiteral("PD/1"));
    test::fillRequiredButReference(window);
}

int shownId(const frmtracking& window)
{
    // Box 1 holds the record number. An empty box gives 0 from toInt, which masks() expects when
    // there are no records.
    return box(window, 1)->text().toInt();
}

// Shows the window active, so that clicks give the focus and keys reach their shortcuts.
frmtracking& openActive(TrackingDesk& desk)
{
    frmtracking& window = desk.open();
    window.activateWindow();
    // QVERIFY needs a function returning void, so it runs in a lambda. A failure is recorded, but
    // the window is still returned.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&window)); }();
    return window;
}

// Where a click puts the cursor at `position` of `box`.
QPoint pointAt(QLineEdit& box, int position)
{
    // Scans across the middle row of the box and returns the first point that maps to `position`.
    // A null QPoint means none does, which clickingIntoADateBox checks.
    for (int x = 0; x < box.width(); ++x) {
        const QPoint point(x, box.height() / 2);
        if (box.cursorPositionAt(point) == position)
            return point;
    }
    return {};
}

} // namespace

// Every slot builds a fresh TrackingDesk, and each data-driven slot takes its rows from the
// matching _data slot.
class tst_frmtracking : public QObject
{
    Q_OBJECT

private slots:
    // The button row and counter for every position, with 0, 1 and 3 records.
    void masks_data()
    {
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("moves"); // presses of ">" after opening
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("counter");
        // A single record disables Find as well as the moves, leaving New, Edit and Exit. "middle"
        // presses Next once from 10001, which shows 10002 with every move enabled.
        QTest::newRow("none") << 0 << 0 << "1000000001"
                              << "There are no records";
        QTest::newRow("one") << 1 << 0 << "1000010001"
                             << "Record 1 of 1";
        QTest::newRow("first") << 3 << 0 << "1000011111"
                               << "Record 1 of 3";
        QTest::newRow("middle") << 3 << 1 << "1001111111"
                                << "Record 2 of 3";
        QTest::newRow("last") << 3 << 2 << "1001110011"
                              << "Record 3 of 3";
    }
    void masks()
    {
        QFETCH(int, records);
        QFETCH(int, moves);
        TrackingDesk desk;
        // Records are numbered from 10001, so the record shown after `moves` presses of Next is
        // 10001 + moves.
        for (int i = 0; i < records; ++i)
            desk.addRecord(10001 + i);
        frmtracking& window = desk.open();
        for (int i = 0; i < moves; ++i)
            press(window, Next);
        QTEST(mask(window), "mask");
        QTEST(window.lblreccount->text(), "counter");
        QCOMPARE(window.cmdprtrecord->isEnabled(), records > 0);
        QCOMPARE(shownId(window), records == 0 ? 0 : 10001 + moves);
        QVERIFY(!window.chkbox->isEnabled() && !window.cmdsource->isEnabled() &&
                !window.cmdaddnote->isEnabled() && !window.cmdviewnote->isEnabled());
        // Every tagged field is read-only, the record number always.
        QVERIFY(box(window, 0)->isReadOnly() && box(window, 1)->isReadOnly());
        QVERIFY(!window.mskdate[0]->isEnabled());
        // Only three records give room to try Last, Previous and First, the moves the data rows do
        // not reach.
        if (records == 3) {
            press(window, Last);
            press(window, Previous);
            QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 2 of 3"));
            press(window, First);
            QCOMPARE(shownId(window), 10001);
        }
    }

    void showsARecord()
    {
        TrackingDesk desk;
        // Money is stored as an integer in which 12345000 shows as £1,234.50 and 5000 as £0.50. A
        // date stored with a time of day shows only its date. "Retired usage" is not one of the
        // list's choices, and "  " is its blank choice. Source 70001 is shown by name.
        desk.addRecord(10001, {{"fee1", 12345000},
                               {"invamt6", 5000},
                               {"roughsdue", "2025-02-28 00:00:00"},
                               {"invrcvd3", "2025-03-01 14:30:00"},
                               {"complete", 1},
                               {"usage", "Retired usage"},
                               {"webtype", "  "},
                               {"noofimages", 12},
                               {"source_id", 70001}});
        // An empty designer and a source_id that names no source show as blanks.
        desk.addRecord(10002, {{"designer", ""}, {"source_id", 12345}});
        frmtracking& window = desk.open();

        QCOMPARE(window.windowTitle(), QStringLiteral("Vantrel"));
        QCOMPARE(window.cmbbox[0]->itemText(0), QStringLiteral("  "));
        QCOMPARE(window.cmbbox[0]->count(), 3);
        QCOMPARE(window.cmbbox[0]->currentText(), QStringLiteral("Commissioned"));
        QCOMPARE(window.cmbbox[9]->currentText(), QStringLiteral("Retired usage"));
        QCOMPARE(window.cmbbox[10]->currentText(), QStringLiteral("  "));
        QCOMPARE(window.txtsource->text(), QStringLiteral("O'Brien Pictures"));
        QCOMPARE(box(window, 6)->text(), QStringLiteral("£1,234.50"));
        QCOMPARE(box(window, 22)->text(), QStringLiteral("£0.50"));
        QCOMPARE(box(window, 7)->text(), QString());
        QCOMPARE(box(window, 24)->text(), QStringLiteral("12"));
        QCOMPARE(window.mskdate[14]->shown(), QStringLiteral("28/02/2025"));
        QCOMPARE(window.mskdate[10]->shown(), QStringLiteral("01/03/2025"));
        QCOMPARE(window.mskdate[0]->shown(), QStringLiteral("  /  /    "));
        QVERIFY(window.chkbox->isChecked());

        press(window, Next);
        QCOMPARE(window.cmbbox[3]->currentText(), QStringLiteral("  "));
        QCOMPARE(window.cmbbox[9]->currentText(), QStringLiteral("  "));
        // A value outside the list is added to the drop-down only while its record is shown.
        QCOMPARE(window.cmbbox[9]->count(), 2); // the foreign value is gone again
        QCOMPARE(window.txtsource->text(), QString());
        QVERIFY(!window.chkbox->isChecked());
        QCOMPARE(window.mskdate[14]->shown(), QStringLiteral("  /  /    "));
    }

    // New records are numbered from the counter; Cancel takes no number.
    void newRecords()
    {
        TrackingDesk desk;
        desk.addRecord(9000);
        frmtracking& window = desk.open();
        // New enables only Save and Cancel, unlocks the entry fields and the source picker, and
        // keeps the source text itself read-only. Notes, print and source details stay off until
        // the record exists.
        press(window, New);
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Adding a new record"));
        // The counter keeps its size between moves, but widens for a wider text.
        QVERIFY(window.lblreccount->width() >= window.lblreccount->sizeHint().width());
        QVERIFY(window.chkbox->isEnabled() && window.cmdsource->isEnabled());
        QVERIFY(!window.cmdaddnote->isEnabled() && !window.cmdviewnote->isEnabled());
        QVERIFY(!window.cmdprtrecord->isEnabled() && !window.cmdsourcedetails->isEnabled());
        QVERIFY(!box(window, 0)->isReadOnly() && window.mskdate[0]->isEnabled());
        QVERIFY(window.txtsource->isReadOnly());
        QCOMPARE(box(window, 0)->text(), QString());
        press(window, Cancel);
        // A cancelled new record leaves the counter at its starting value of 10000. Record 9000
        // was added directly and did not move it.
        QCOMPARE(desk.counter(), db::Value(10000));
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 1 of 1"));

        // Each saved record takes counter + 1, so the two Saves give 10001 and 10002. Each is then
        // shown as the last of 2 and 3 records, since 9000 sorts first: 10001 - 9999 = 2.
        for (int expected : {10001, 10002}) {
            press(window, New);
            fillRequired(window);
            box(window, 0)->setText(QStringLiteral("O'Neil's ref"));
            // Amounts are accepted with or without the pound sign and separators: "1234.5" is
            // stored as 12345000, "£1,234.56" as 12345600 and "1,000" as 10000000. An untouched
            // amount box is stored as NULL.
            box(window, 6)->setText(QStringLiteral("1234.5"));
            box(window, 7)->setText(QStringLiteral("£1,234.56"));
            box(window, 9)->setText(QStringLiteral("1,000"));
            box(window, 23)->setText(QStringLiteral("DN 12a"));
            window.mskdate[2]->setText(QStringLiteral("05/01/2026"));
            window.chkbox->setChecked(true);
            press(window, Save);
            QCOMPARE(desk.messages(), QStringList());
            QCOMPARE(shownId(window), expected);
            QCOMPARE(window.lblreccount->text(),
                     QStringLiteral("Record %1 of %1").arg(expected - 9999));
            QCOMPARE(mask(window), QStringLiteral("1001110011"));
            QCOMPARE(box(window, 6)->text(), QStringLiteral("£1,234.50"));
        }
        QCOMPARE(desk.counter(), db::Value(10002));
        const auto saved = desk.record(10002);
        QCOMPARE(saved.at("reference"), db::Value("O'Neil's ref"));
        QCOMPARE(saved.at("fee1"), db::Value(12345000));
        QCOMPARE(saved.at("invamt1"), db::Value(12345600));
        QCOMPARE(saved.at("fee2"), db::Value(10000000));
        QCOMPARE(saved.at("fee3"), db::Value());
        QCOMPARE(saved.at("publicationdate"), db::Value("2026-01-05 00:00:00"));
        QCOMPARE(saved.at("roughsdue"), db::Value());
        QCOMPARE(saved.at("status"), db::Value("Received"));
        QCOMPARE(saved.at("usage"), db::Value("  ")); // a blank choice is two spaces
        QCOMPARE(saved.at("source_id"), db::Value(70000));
        QCOMPARE(saved.at("complete"), db::Value(1));
        QCOMPARE(saved.at("noofimages"), db::Value(3));
        // hasnotes is stored as the text "0" while recstatus is a number, and a saved row carries
        // no lock.
        QCOMPARE(saved.at("hasnotes"), db::Value("0"));
        QCOMPARE(saved.at("recstatus"), db::Value(0));
        QCOMPARE(saved.at("recuser"), db::Value(""));
    }

    // Edit takes the lock; Save and Cancel release it and show the first record.
    void editSaveAndCancel()
    {
        TrackingDesk desk;
        for (int id : {10001, 10002, 10003})
            desk.addRecord(id, {{"hasnotes", id == 10003 ? "1" : "0"},
                                {"publicationdate", "2025-06-01 10:15:00"},
                                {"usage", "Retired usage"}});
        frmtracking& window = desk.open();
        press(window, Last);
        press(window, Edit);
        // Edit writes the lock into the row itself: recstatus 1 and the user's login in recuser.
        QCOMPARE(desk.record(10003).at("recstatus"), db::Value(1));
        QCOMPARE(desk.record(10003).at("recuser"), db::Value("jsmith"));
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
        QVERIFY(window.cmdaddnote->isEnabled() && window.cmdviewnote->isEnabled());
        QCOMPARE(window.focusWidget(), window.cmbbox[0]);
        QVERIFY(box(window, 1)->isReadOnly());
        box(window, 2)->setText(QStringLiteral("978-0-12"));
        window.mskdate[14]->setText(QStringLiteral("01/02/2026"));
        press(window, Save);
        QCOMPARE(desk.messages(), QStringList());
        // Save releases the lock and returns to the first record, not to the one just edited.
        QCOMPARE(shownId(window), 10001);
        const auto saved = desk.record(10003);
        QCOMPARE(saved.at("ISBN"), db::Value("978-0-12"));
        QCOMPARE(saved.at("roughsdue"), db::Value("2026-02-01 00:00:00"));
        // Unchanged values go back as they were: the time of day, a value not in its list.
        QCOMPARE(saved.at("publicationdate"), db::Value("2025-06-01 10:15:00"));
        QCOMPARE(saved.at("usage"), db::Value("Retired usage"));
        QCOMPARE(saved.at("recstatus"), db::Value(0));
        QCOMPARE(saved.at("hasnotes"), db::Value("1"));

        press(window, Next);
        press(window, Edit);
        // View Notes follows the row's hasnotes: on for 10003 ("1") and off here ("0").
        QVERIFY(!window.cmdviewnote->isEnabled());
        box(window, 2)->setText(QStringLiteral("dropped"));
        press(window, Cancel);
        QCOMPARE(shownId(window), 10001);
        QCOMPARE(desk.record(10002).at("ISBN"), db::Value());
        QCOMPARE(desk.record(10002).at("recstatus"), db::Value(0));
        QCOMPARE(desk.record(10002).at("recuser"), db::Value(""));
        // Cancel discards the typed ISBN and releases the lock, and an edit never touches the
        // number counter.
        QCOMPARE(desk.counter(), db::Value(10000));
    }

    // The server gone at Save: the window says that nothing was saved and keeps the edit.
    void lostServerKeepsTheEdit()
    {
        if (test::deskEngine() != db::Engine::Server)
            QSKIP("a shared file has no server to lose");
        // A private server lets this test stop it without disturbing the shared one.
        test::PgServer own;
        TrackingDesk desk(test::createDeskDatabase(own));
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        press(window, Edit);
        box(window, 2)->setText(QStringLiteral("978-0-99"));
        own.stop();
        press(window, Save);
        QCOMPARE(desk.messages(),
                 QStringList{u"Connection Lost | exclamation | The connection to the database "
                             u"server was lost, so nothing was saved. What you entered is still "
                             u"here; please try again in a moment."_s});
        // Save stays enabled so the user can try again once the server is back.
        QVERIFY(window.cmdbutton[Save]->isEnabled());
        QCOMPARE(box(window, 2)->text(), QStringLiteral("978-0-99"));
    }

    void emptyingADateClearsIt()
    {
        TrackingDesk desk;
        desk.addRecord(10001, {{"roughsdue", "2025-02-28 00:00:00"}});
        frmtracking& window = desk.open();
        press(window, Edit);
        // A cleared date box is saved as NULL and shows the empty mask again.
        window.mskdate[14]->clear();
        press(window, Save);
        QCOMPARE(desk.record(10001).at("roughsdue"), db::Value());
        QCOMPARE(window.mskdate[14]->shown(), QStringLiteral("  /  /    "));
    }

    // A click into an empty date box starts at its first position, wherever it fell; a click
    // into a filled one keeps its place.
    void clickingIntoADateBox_data()
    {
        QTest::addColumn<int>("date");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("clickedAt"); // the cursor position under the click
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Worked cases: an empty box clicked at position 10 still starts typing at the first
        // place, so "14032025" becomes 14/03/2025. A filled box clicked at position 3 overwrites
        // the month's first digit, so 28/02 becomes 28/12. Typing at the end of a full box changes
        // nothing.
        QTest::newRow("empty Roughs Due, clicked at the end") << 14 << "" << 10 << "14032025"
                                                              << "14/03/2025";
        QTest::newRow("empty Publication Date, clicked in the year") << 2 << "" << 8 << "01122024"
                                                                     << "01/12/2024";
        QTest::newRow("empty, clicked on the first place") << 2 << "" << 0 << "0"
                                                           << "0 /  /    ";
        QTest::newRow("filled, clicked in the month") << 14 << "2025-02-28 00:00:00" << 3 << "1"
                                                      << "28/12/2025";
        QTest::newRow("filled, clicked at the end") << 14 << "2025-02-28 00:00:00" << 10 << "7"
                                                    << "28/02/2025";
    }

    void clickingIntoADateBox()
    {
        QFETCH(int, date);
        QFETCH(QString, stored);
        QFETCH(int, clickedAt);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        TrackingDesk desk;
        // The column is looked up from the box's index, so the stored value lands in the box under
        // test. An empty `stored` becomes NULL.
        const std::string column = client::mskdatedefs()[static_cast<std::size_t>(date)].column;
        desk.addRecord(
            10001, {{column, stored.isEmpty() ? db::Value() : db::Value(stored.toStdString())}});
        // The window must be active for the click to give the box focus.
        frmtracking& window = openActive(desk);
        press(window, Edit);
        client::MaskEdBox* field = window.mskdate[static_cast<std::size_t>(date)];
        const QPoint point = pointAt(*field, clickedAt);
        QVERIFY(!point.isNull());
        QTest::mouseClick(field, Qt::LeftButton, {}, point);
        QVERIFY(field->hasFocus());
        QTest::keyClicks(field, typed);
        QCOMPARE(field->shown(), shown);
    }

    // Alt+Down opens a calendar on the box's date; the date picked goes into the box and
    // is saved as typed dates are.
    void altDownPicksADateFromACalendar()
    {
        TrackingDesk desk;
        desk.addRecord(10001, {{"roughsdue", "2025-02-28 00:00:00"}});
        frmtracking& window = openActive(desk);
        press(window, Edit);
        client::MaskEdBox* field = window.mskdate[14];
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down, Qt::AltModifier);
        // Held in a QPointer because the calendar may be deleted once it closes. The later check
        // accepts either deleted or hidden.
        QPointer<QCalendarWidget> calendar = field->findChild<QCalendarWidget*>();
        QVERIFY(calendar != nullptr && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2025, 2, 28));
        // Keys go to the calendar's focus proxy, its day grid, when it has one. Right from
        // 28/02/2025 moves to 01/03/2025, and Return picks that date.
        QWidget* days =
            calendar->focusProxy() != nullptr ? calendar->focusProxy() : calendar.data();
        QTest::keyClick(days, Qt::Key_Right);
        QTest::keyClick(days, Qt::Key_Return);
        QVERIFY(calendar == nullptr || !calendar->isVisible());
        QCOMPARE(field->shown(), QStringLiteral("01/03/2025"));
        // After a pick the box keeps its usual input mask, so later typing behaves as before.
        QCOMPARE(field->inputMask(), QStringLiteral("99/99/9999;_"));
        press(window, Save);
        QCOMPARE(desk.messages(), QStringList{});
        QCOMPARE(desk.record(10001).at("roughsdue"), db::Value("2025-03-01 00:00:00"));
    }

    // The moves answer keys from the focused control while browsing; while editing the keys
    // are the fields' own.
    void keysMoveBetweenRecords()
    {
        TrackingDesk desk;
        for (int i = 0; i < 4; ++i)
            desk.addRecord(10001 + i);
        frmtracking& window = openActive(desk);
        // Sends the key to whatever control has the focus, then returns the record number now
        // shown.
        const auto key = [&](QKeyCombination keys) {
            QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
            return shownId(window);
        };
        // Worked trace: PgDown twice from 10001 gives 10003, and PgUp gives 10002. Ctrl+End goes
        // to 10004, and PgDown at the last record stays there.
        QCOMPARE(key(Qt::Key_PageDown), 10002);
        QCOMPARE(key(Qt::Key_PageDown), 10003);
        QCOMPARE(key(Qt::Key_PageUp), 10002);
        QCOMPARE(key(Qt::CTRL | Qt::Key_End), 10004);
        QCOMPARE(key(Qt::Key_PageDown), 10004);
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 4 of 4"));
        window.cmbbox[0]->setFocus();
        QCOMPARE(key(Qt::CTRL | Qt::Key_Home), 10001);
        QCOMPARE(key(Qt::Key_PageDown), 10002);

        QStringList tips;
        for (const Button move : {First, Previous, Next, Last})
            tips << window.cmdbutton[move]->toolTip();
        QCOMPARE(tips, (QStringList{u"First record (Ctrl+Home)"_s, u"Previous record (PgUp)"_s,
                                    u"Next record (PgDown)"_s, u"Last record (Ctrl+End)"_s}));

        press(window, Edit);
        // While editing 10002, neither PgDown nor Ctrl+End moves the record, and the buttons stay
        // in the editing mask.
        QCOMPARE(key(Qt::Key_PageDown), 10002);
        QCOMPARE(key(Qt::CTRL | Qt::Key_End), 10002);
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 2 of 4"));
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
    }

    // A locked record is refused with its holder, the current user included.
    void lockRefused_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::newRow("another user") << "akhan";
        QTest::newRow("the user himself") << "jsmith";
    }
    void lockRefused()
    {
        QFETCH(QString, holder);
        TrackingDesk desk;
        // The row is already locked when the window opens. Even a lock held by jsmith refuses the
        // Edit, and recuser keeps its holder.
        desk.addRecord(10001, {{"recstatus", 1}, {"recuser", holder.toStdString()}});
        frmtracking& window = desk.open();
        press(window, Edit);
        QCOMPARE(desk.messages(), QStringList{kLocked + holder});
        QCOMPARE(mask(window), QStringLiteral("1000010001"));
        QCOMPARE(desk.record(10001).at("recuser"), db::Value(holder.toStdString()));
    }

    // The window saw the record free, but another station locked or changed it meanwhile.
    void lockMeetsAChangedRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("locked") << "UPDATE tracking SET recstatus = 1, recuser = 'akhan'"
                                << QString(kLocked + u"akhan"_s);
        QTest::newRow("changed")
            << "UPDATE tracking SET reference = 'PD/other'"
            << "Record Changed | exclamation | Another user changed this record after it was "
               "shown here. It is now shown as it is; press Edit again to change it.";
        QTest::newRow("deleted") << "DELETE FROM tracking"
                                 << "Record Deleted | exclamation | Another user deleted this "
                                    "record after it was shown here, so it cannot be edited.";
    }
    void lockMeetsAChangedRow()
    {
        QFETCH(QString, change);
        TrackingDesk desk;
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        // The change runs after the window has read the row, so the window's copy is out of date
        // when Edit is pressed. In the "changed" row the window shows the row as it now is, with
        // the new reference.
        desk.execute(change.toStdString());
        press(window, Edit);
        QTEST(desk.messages().join(QLatin1Char('\n')), "message");
        QCOMPARE(mask(window), QStringLiteral("1000010001"));
        QVERIFY(box(window, 0)->isReadOnly());
        if (change.contains(QStringLiteral("reference")))
            QCOMPARE(box(window, 0)->text(), QStringLiteral("PD/other"));
    }

    // New, Edit and Save re-read the account; Cancel is never refused.
    void loginRefusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("workstation");
        QTest::addColumn<QString>("text");
        QTest::newRow("logged out") << 0 << ""
                                    << "You are not logged in, the operation will cancel";
        QTest::newRow("deactivated") << 2 << "DESK-07"
                                     << "Your account is deactivated, the operation will cancel";
        QTest::newRow("elsewhere") << 1 << "DESK-99"
                                   << "Your account is logged in to a different workstation, the "
                                      "operation will cancel";
        // -1 deletes the account, which gets the same message as being logged out.
        QTest::newRow("account deleted") << -1 << ""
                                         << "You are not logged in, the operation will cancel";
    }
    void loginRefusals()
    {
        QFETCH(int, status);
        QFETCH(QString, workstation);
        QFETCH(QString, text);
        const QString refusal = QStringLiteral("Login Error | critical | ") + text;
        TrackingDesk desk;
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        press(window, Edit);
        box(window, 2)->setText(QStringLiteral("typed"));
        // The change is made after Edit, so only the Save, and the New and Edit that follow, meet
        // the changed account.
        if (status < 0)
            desk.execute("DELETE FROM userinfo WHERE login = 'jsmith'");
        else
            desk.execute("UPDATE userinfo SET status = ?, workstation = ? WHERE login = 'jsmith'",
                         {status, workstation.toStdString()});
        press(window, Save);
        // The refused Save keeps the edit, the typed text and the lock (recstatus 1). Cancel still
        // releases the lock, and then Edit and New are each refused, making three messages in all
        // while the buttons stay in the browsing mask.
        QCOMPARE(desk.messages(), QStringList{refusal});
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
        QCOMPARE(box(window, 2)->text(), QStringLiteral("typed"));
        QCOMPARE(desk.record(10001).at("recstatus"), db::Value(1));
        press(window, Cancel);
        QCOMPARE(desk.record(10001).at("recstatus"), db::Value(0));
        press(window, Edit);
        press(window, New);
        QCOMPARE(desk.messages(), QStringList({refusal, refusal, refusal}));
        QCOMPARE(mask(window), QStringLiteral("1000010001"));
    }

    // Each refusal of Save leaves the record being added with everything typed in place.
    void validation_data()
    {
        QTest::addColumn<QString>("field"); // "box N" or "date N"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("focus"); // objectName-free: "box N" or "date N"
        const QStringList number{kInvalidNumber};
        // Worked rows: "31/02/2005" is a well-formed date that does not exist, and "12/0" is a
        // partly typed one. A blank image count gets the required-fields message rather than the
        // number message, while eleven digits are refused as an invalid number just as letters
        // are.
        QTest::newRow("fee 12a") << "box 6"
                                 << "12a" << number << "box 6";
        QTest::newRow("amount with letters") << "box 22"
                                             << "£1,2x" << number << "box 22";
        QTest::newRow("images three") << "box 24"
                                      << "three" << number << "box 24";
        QTest::newRow("images blank")
            << "box 24"
            << ""
            << QStringList{u"Data Error | exclamation | You have not completed all required "
                           "fields"_s}
            << "box 24";
        QTest::newRow("images too many") << "box 24"
                                         << "99999999999" << number << "box 24";
        QTest::newRow("31/02/2005") << "date 9"
                                    << "31/02/2005" << QStringList{kInvalidDate} << "date 9";
        QTest::newRow("partly typed") << "date 20"
                                      << "12/0" << QStringList{kInvalidDate} << "date 20";
        QTest::newRow("two-digit year") << "date 0"
                                        << "01/02/05" << QStringList{kInvalidDate} << "date 0";
    }
    void validation()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, focus);
        TrackingDesk desk;
        frmtracking& window = desk.open();
        press(window, New);
        fillRequired(window);
        const auto control = [&](const QString& name) -> QWidget* {
            // The index comes after the space, so "date 20" means mskdate[20] and "box 6" means
            // txtbox[6].
            const int index = name.section(QLatin1Char(' '), 1).toInt();
            if (name.startsWith(QStringLiteral("date")))
                return window.mskdate[static_cast<std::size_t>(index)];
            return window.txtbox[static_cast<std::size_t>(index)];
        };
        qobject_cast<QLineEdit*>(control(field))->setText(typed);
        press(window, Save);
        QTEST(desk.messages(), "messages");
        // After a refusal the focus is on the offending control, the window is still adding, no
        // number is taken from the counter, and the typed reference stays.
        QCOMPARE(window.focusWidget(), control(focus));
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Adding a new record"));
        QCOMPARE(desk.counter(), db::Value(10000));
        QCOMPARE(box(window, 0)->text(), QStringLiteral("PD/1"));
    }

    void badFeeAndBadCountGiveTwoMessages()
    {
        TrackingDesk desk;
        frmtracking& window = desk.open();
        press(window, New);
        fillRequired(window);
        box(window, 9)->setText(QStringLiteral("12a"));
        box(window, 10)->setText(QStringLiteral("x"));
        box(window, 24)->setText(QStringLiteral("three"));
        press(window, Save);
        // Three bad numbers in boxes 9, 10 and 24 give two messages, and the focus ends on box 24.
        QCOMPARE(desk.messages(), QStringList({kInvalidNumber, kInvalidNumber}));
        QCOMPARE(window.focusWidget(), window.txtbox[24]);
    }

    void overlongTextIsStoppedByTheBoxes()
    {
        TrackingDesk desk;
        frmtracking& window = desk.open();
        press(window, New);
        // The reference box keeps 30 of the 40 characters typed; the description keeps 200 of the
        // 205 typed.
        QTest::keyClicks(box(window, 0), QString(40, QLatin1Char('r')));
        QCOMPARE(box(window, 0)->text().size(), 30);
        auto* description = dynamic_cast<common::TextArea*>(window.txtbox[4]);
        description->setFocus();
        QTest::keyClicks(description, QString(205, QLatin1Char('d')));
        QCOMPARE(description->toPlainText().size(), 200);
    }

    // Changes made elsewhere during an edit refuse the Save, keep everything typed, and
    // leave Cancel working.
    void saveMeetsAChangedRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("unlocked by the administrator")
            << "UPDATE tracking SET recstatus = 0, recuser = ''"
            << "Record Changed | exclamation | Another user changed this record after it was "
               "shown here, so your change has not been saved.";
        QTest::newRow("deleted by the administrator")
            << "DELETE FROM tracking"
            << "Record Deleted | exclamation | Another user deleted this record after it was "
               "shown here, so your change has not been saved.";
        // The window still holds source 70000 under its old name, Coastline Photos, so Save cannot
        // find a source with that name.
        QTest::newRow("source renamed")
            << "UPDATE source SET name = 'Coastline Images' WHERE source_id = 70000"
            << "Data Error | exclamation | There is no longer a source called Coastline Photos; "
               "please pick the source again";
    }
    void saveMeetsAChangedRow()
    {
        QFETCH(QString, change);
        TrackingDesk desk;
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        press(window, Edit);
        box(window, 2)->setText(QStringLiteral("kept"));
        desk.execute(change.toStdString());
        press(window, Save);
        QTEST(desk.messages().join(QLatin1Char('\n')), "message");
        QCOMPARE(mask(window), QStringLiteral("0110000000"));
        QCOMPARE(box(window, 2)->text(), QStringLiteral("kept"));
        press(window, Cancel);
        // After Cancel the first three buttons are back in browsing state (New on, Save and Cancel
        // off).
        QCOMPARE(mask(window).left(3), QStringLiteral("100"));
        // A lock released by the administrator is not taken again by the Cancel.
        if (change.contains(QStringLiteral("recstatus")))
            QCOMPARE(desk.record(10001).at("recstatus"), db::Value(0));
    }

    void closingDuringAnEditIsRefused()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        press(window, Edit);
        // close() returns false while editing, and the record keeps its lock.
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(desk.messages(),
                 QStringList{u"Vantrel | information | Please save or cancel the record you are "
                             "working on before you close this window"_s});
        QCOMPARE(desk.record(10001).at("recstatus"), db::Value(1));
        press(window, Cancel);
        // After Cancel the window closes and the program's mainrs is cleared.
        QVERIFY(window.close());
        QVERIFY(!desk.program.mainrs.has_value());
    }

    void menuOpensTheWindowAndExitReturns()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        client::frmmenu menu(desk.program);
        menu.show();
        // The menu's first button, labelled "&Vantrel", opens the tracking window as a child of
        // the menu with the focus on New. Exit on the tracking window brings the menu back.
        QTest::mouseClick(menu.cmdbutton[0], Qt::LeftButton);
        auto* window = menu.findChild<frmtracking*>();
        QVERIFY(window != nullptr && window->isVisible());
        QVERIFY(!menu.isVisible());
        QCOMPARE(shownId(*window), 10001);
        QCOMPARE(window->focusWidget(), window->cmdbutton[New]);
        press(*window, Exit);
        QVERIFY(menu.isVisible());
        QVERIFY(!desk.program.mainrs.has_value());
    }

    // Details shows the picked source; Print Record runs the record sheet for the number shown.
    void sourceDetailsAndPrintRecord()
    {
        TrackingDesk desk;
        // The report definitions are copied into the program's install folder before the window
        // opens, so Print Record finds them there.
        for (const QFileInfo& file :
             QDir(QStringLiteral(VTR_REPORTS_DIR)).entryInfoList(QDir::Files))
            QFile::copy(file.filePath(),
                        QDir(desk.program.platform().installFolder).filePath(file.fileName()));
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        press(window, New);
        // Typing "O'B" in the find window picks "O'Brien Pictures", whose number 70001 is what the
        // details window must show.
        pickSource(window, QStringLiteral("O'B"));
        QCOMPARE(window.txtsource->text(), QStringLiteral("O'Brien Pictures"));
        QVERIFY(window.cmdsourcedetails->isEnabled());
        QString shown;
        {
            test::ModalAnswer answer([&shown](QWidget& modal) {
                auto& details = dynamic_cast<client::frmsource&>(modal);
                shown = details.boxtext(client::DetailWindow::kIdBox);
                details.reject();
            });
            QTest::mouseClick(window.cmdsourcedetails, Qt::LeftButton);
            QVERIFY(answer.answered());
        }
        QCOMPARE(shown, QStringLiteral("70001"));
        press(window, Cancel);

        // Print Record is enabled once a saved record is shown; the test only checks that it opens
        // a frmprintreport.
        QVERIFY(window.cmdprtrecord->isEnabled());
        test::ModalAnswer answer([](QWidget& modal) {
            QVERIFY(dynamic_cast<client::frmprintreport*>(&modal) != nullptr);
            modal.close();
        });
        QTest::mouseClick(window.cmdprtrecord, Qt::LeftButton);
        QVERIFY(answer.answered());
        QCOMPARE(desk.messages(), QStringList());
    }

    void findByReference()
    {
        TrackingDesk desk;
        for (int id : {10001, 10002, 10003, 10004})
            desk.addRecord(id, {{"reference", id >= 10003 ? "O'Hara 7" : "PD/1"}});
        frmtracking& window = desk.open();
        press(window, Next);
        {
            // A cancelled find leaves the window on 10002.
            const auto answer = chooseInFind({});
            press(window, Find);
            QVERIFY(answer->answered());
        }
        QCOMPARE(shownId(window), 10002);
        // 10005 is added after the window opened, yet the count reads 5, so Find re-reads the
        // records. "o'hara" matches "O'Hara 7" whatever the case and picks the first such record,
        // 10003.
        desk.addRecord(10005, {{"reference", "Late one"}});
        {
            const auto answer = chooseInFind(QStringLiteral("o'hara"));
            press(window, Find);
            QVERIFY(answer->answered());
        }
        QCOMPARE(shownId(window), 10003);
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 3 of 5"));
        QCOMPARE(desk.messages(), QStringList());
    }

    // Each list is as wide as a drop-down sized to twelve characters and an icon, whatever its
    // entries.
    void listWidths()
    {
        TrackingDesk desk;
        const frmtracking& window = desk.open();
        // A plain QComboBox with the same size policy gives the expected hints, so every list must
        // match it whatever its entries.
        QComboBox reference;
        reference.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        reference.setMinimumContentsLength(12);
        for (const client::ListField* list : window.cmbbox) {
            QVERIFY(list->count() > 1);
            QCOMPARE(list->sizeHint(), reference.sizeHint());
            QCOMPARE(list->minimumSizeHint(), reference.minimumSizeHint());
        }
    }

    // The counter has room for its longest text from the start, so no text it shows moves the
    // buttons or widens the window.
    void counterLeavesTheLayoutAlone()
    {
        TrackingDesk desk;
        // The 300 inserts run inside one explicit transaction.
        desk.execute("BEGIN");
        for (int id = 10001; id <= 10300; ++id)
            desk.addRecord(id);
        desk.execute("COMMIT");
        frmtracking& window = desk.open();
        const auto layout = [&window] {
            // Pending events are processed first so that any layout change a new counter text
            // triggers has already happened. The window size and two button geometries must then
            // equal the first reading.
            QApplication::processEvents();
            return std::tuple{window.size(), window.cmdbutton[Exit]->geometry(),
                              window.cmdbutton[Next]->geometry()};
        };
        const auto first = layout();
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 1 of 300"));
        {
            const auto answer = chooseInFind(QStringLiteral("PD/10250"));
            press(window, Find);
            QVERIFY(answer->answered());
        }
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Record 250 of 300"));
        QVERIFY(layout() == first);
        press(window, New);
        QCOMPARE(window.lblreccount->text(), QStringLiteral("Adding a new record"));
        QVERIFY(layout() == first);
    }

    // Made smaller than its fields need, the window scrolls them instead of crushing them, and
    // Tab brings each control into view; the buttons stay in sight.
    void smallWindowScrollsItsFields()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        frmtracking& window = desk.open();
        const QRect screen = window.screen()->availableGeometry();
        // The window's opening size fits the available screen before it is shrunk.
        QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
        window.resize(800, 560);
        QApplication::processEvents();
        QVERIFY(window.width() <= 800 && window.height() <= 560);
        auto* area = window.findChild<QScrollArea*>();
        QVERIFY(area != nullptr);
        for (QPushButton* button :
             {window.cmdbutton[Save], window.cmdbutton[Edit], window.cmdbutton[Exit]}) {
            QVERIFY(!area->isAncestorOf(button));
            QVERIFY(!button->visibleRegion().isEmpty());
            // Each button outside the scroll area stays visible and at least as wide as its
            // caption without the '&'.
            QVERIFY(button->width() >=
                    button->fontMetrics().horizontalAdvance(button->text().remove(u'&')));
        }
        const QList<QWidget*> controls =
            area->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        QVERIFY(controls.size() > 100);
        for (QWidget* control : controls) {
            // The source picker's ".." is held narrower than a button would be, on purpose.
            const QSize least = control->minimumSizeHint().boundedTo(control->maximumSize());
            QVERIFY2(control->size() == control->size().expandedTo(least),
                     control->metaObject()->className());
            area->ensureWidgetVisible(control);
            QVERIFY(!control->visibleRegion().isEmpty());
        }

        press(window, New);
        QCOMPARE(QApplication::focusWidget(), window.txtbox[client::kReference]);
        QSet<QWidget*> reached;
        // Tabbing starts at the reference box and stops when the focus returns to a control
        // already reached or leaves the scroll area. Each control reached must be visible, the
        // last date box must be among them, and the area must have scrolled down.
        while (!reached.contains(QApplication::focusWidget()) &&
               area->isAncestorOf(QApplication::focusWidget())) {
            QWidget* focused = QApplication::focusWidget();
            reached.insert(focused);
            QVERIFY(!focused->visibleRegion().isEmpty());
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        QVERIFY(reached.contains(window.mskdate.back()));
        QVERIFY(area->verticalScrollBar()->value() > 0);
    }

    // A value is read from its start; one too long for its box is the box's tooltip. After a
    // save the reference is read from its start again, not from where the typing ended.
    void longValuesShowFromTheirStart()
    {
        const QString publication = QStringLiteral("Ancient Rome Explained to the Curious");
        const QString source = QStringLiteral("Peter Lambert-Whitfield Coastal Photography");
        TrackingDesk desk;
        desk.execute("UPDATE source SET name = ? WHERE source_id = 70000", {source.toStdString()});
        desk.addRecord(10001, {{"publication", publication.toStdString()}});
        frmtracking& window = desk.open();
        QCOMPARE(window.txtsource->text(), source);
        // The long source name is shown from its first character, and its full text is the hover
        // tip. The record number "10001" fits, so it gets no tip.
        QCOMPARE(window.txtsource->cursorPosition(), 0);
        QCOMPARE(test::hovertip(*window.txtsource), source);
        QCOMPARE(test::hovertip(*window.cmbbox[1]), publication);
        QCOMPARE(test::hovertip(*box(window, 1)), QString()); // "10001" fits

        press(window, Edit);
        box(window, 0)->setText(QStringLiteral("PD/ANCIENT-ROME-EXPLAINED-0001"));
        // Typing the 30-character reference leaves the cursor at 30; after Save it is back at 0.
        QCOMPARE(box(window, 0)->cursorPosition(), 30);
        press(window, Save);
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.record(10001).at("reference"), db::Value("PD/ANCIENT-ROME-EXPLAINED-0001"));
        QCOMPARE(box(window, 0)->cursorPosition(), 0);
    }

    // The window and every report that prints money show an amount alike, halves of a penny
    // included.
    void amountsReadAlikeInTheWindowAndTheReports()
    {
        // Pounds as typed: 1.005, 0.015, -0.005, 99.999, 100000 and 0.
        const std::array<std::int64_t, 6> stored{10050, 150, -50, 999990, 1000000000, 0};
        TrackingDesk desk;
        for (std::size_t i = 0; i < stored.size(); ++i)
            desk.addRecord(10001 + static_cast<int>(i), {{"fee1", stored[i]}});
        frmtracking& window = desk.open();
        QStringList inWindow;
        for (std::size_t i = 0; i < stored.size(); ++i) {
            inWindow << box(window, 6)->text();
            press(window, Next);
        }
        // Worked values: 10050 (1.005) shows as £1.01, 150 as £0.02 and -50 as -£0.01, so halves
        // of a penny round away from zero. 999990 shows as £100.00.
        QCOMPARE(inWindow, QStringList({u"£1.01"_s, u"£0.02"_s, u"-£0.01"_s, u"£100.00"_s,
                                        u"£100,000.00"_s, u"£0.00"_s}));

        // One column of the report's rows, as printed.
        const auto printed = [&desk](const char* file, const QString& parameter,
                                     const QString& column) {
            // Runs a report definition with one parameter and collects one named column of its
            // main table. An unknown column gives -1 from indexOf, and row.value then yields empty
            // strings.
            const report::Report run =
                report::run(report::loadDefinition(std::filesystem::path(VTR_REPORTS_DIR) / file),
                            desk.program.dbconn, report::Limits{}, parameter);
            const qsizetype at = run.mainTable().columns.indexOf(column);
            QStringList shown;
            for (const QStringList& row : run.mainTable().rows)
                shown << row.value(at);
            return shown;
        };
        QStringList onRecordSheets;
        for (std::size_t i = 0; i < stored.size(); ++i)
            onRecordSheets << printed("recdets.rpt", QString::number(10001 + i), u"fee1"_s);
        QCOMPARE(onRecordSheets, inWindow);
        const QString sourcename = QString::fromStdString(
            desk.program.dbconn.scalar("SELECT name FROM source WHERE source_id = 70000").toText());
        // Each history report, run for the designer, the publication or the source that all six
        // records share, must list the same six amounts in the same order.
        QCOMPARE(printed("designerhist.rpt", u"Ann Lee"_s, u"fees"_s), inWindow);
        QCOMPARE(printed("pubhist.rpt", u"Atlas of Birds"_s, u"fees"_s), inWindow);
        QCOMPARE(printed("imagehist.rpt", sourcename, u"fees"_s), inWindow);
    }

    // Notes: one per opening of the add window, "View Notes" at once, hasnotes on Cancel.
    // History lists the record's changes newest first, values as the window shows them: its
    // creation, one entry per field an edit changed (none for the lock or unchanged fields), a
    // note added; on a file that keeps no history the button stays disabled.
    void history()
    {
        TrackingDesk desk;
        frmtracking& window = desk.open();
        press(window, New);
        box(window, client::kReference)->setText(QStringLiteral("REF-H"));
        test::fillRequiredButReference(window);
        press(window, Save);
        QCOMPARE(desk.messages(), QStringList());
        QVERIFY(window.cmdhistory->isEnabled());
        press(window, Edit);
        // History is disabled while editing.
        QVERIFY(!window.cmdhistory->isEnabled());
        box(window, client::kReference)->setText(QStringLiteral("REF-H2"));
        box(window, client::controlof(client::txtboxdefs(), "fee1"))
            ->setText(QStringLiteral("1234.5"));
        window.mskdate[14]->setText(QStringLiteral("01/02/2026"));
        press(window, Save);
        QCOMPARE(desk.messages(), QStringList());
        // The creation entry, the one with an empty column name, is given a fixed UTC time, so its
        // When cell can be compared with that time shown in local time.
        desk.execute("UPDATE history SET changed = '2026-01-01 12:00:00' WHERE columnname = ''");

        QStringList rows;
        test::ModalAnswer answer([&rows](QWidget& modal) {
            auto& shown = dynamic_cast<common::frmhistory&>(modal);
            QCOMPARE(shown.windowTitle(), QStringLiteral("History of record 10001"));
            QCOMPARE(shown.grdhistory->editTriggers(), QAbstractItemView::NoEditTriggers);
            for (int row = 0; row < shown.grdhistory->rowCount(); ++row) {
                QStringList cells;
                // Column 0 is skipped; each row joins the remaining cells with '|', and the last
                // cells hold the column name, old value and new value.
                for (int column = 1; column < shown.grdhistory->columnCount(); ++column)
                    cells << shown.grdhistory->item(row, column)->text();
                rows << cells.join(u'|');
            }
            QCOMPARE(shown.grdhistory->item(rows.size() - 1, common::frmhistory::kWhen)->text(),
                     QDateTime(QDate(2026, 1, 1), QTime(12, 0), QTimeZone::utc())
                         .toLocalTime()
                         .toString(QStringLiteral("dd/MM/yyyy hh:mm")));
            shown.cmdclose->click();
        });
        QTest::mouseClick(window.cmdhistory, Qt::LeftButton);
        QVERIFY(answer.answered());
        const QString who = QStringLiteral("jsmith|") + desk.desk.computerName + u'|';
        // Newest first: the three fields the edit changed, then the creation entry last. The
        // unchanged fields and the lock produce no entries.
        QCOMPARE(rows, (QStringList{who + QStringLiteral("fee1||£1,234.50"),
                                    who + QStringLiteral("roughsdue||01/02/2026"),
                                    who + QStringLiteral("reference|REF-H|REF-H2"),
                                    who + QStringLiteral("||created")}));

        if (desk.onServer())
            return; // a server database is never of the version before history
        // The window is dropped and the database file is turned back to version one. After
        // reopening, History is disabled but editing and saving still work.
        desk.window.reset();
        test::toVersionOne(desk.database().toStdString());
        desk.program.openfromini();
        frmtracking& older = desk.open();
        QVERIFY(!older.cmdhistory->isEnabled());
        press(older, Edit);
        box(older, client::kReference)->setText(QStringLiteral("REF-V1"));
        press(older, Save);
        QCOMPARE(desk.messages(), QStringList());
        QCOMPARE(desk.record(10001).at("reference"), db::Value("REF-V1"));
    }

    void notes()
    {
        TrackingDesk desk;
        desk.addRecord(10001);
        // A note by akhan already exists, but the row's hasnotes is not set, so View Notes starts
        // disabled during the edit.
        desk.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) VALUES "
                     "(10001, '2026-01-05 09:30:00', 'akhan', 'First note')");
        frmtracking& window = desk.open();
        press(window, Edit);
        QVERIFY(!window.cmdviewnote->isEnabled());
        {
            test::ModalAnswer answer([](QWidget& modal) {
                auto& add = dynamic_cast<client::frmaddnote&>(modal);
                QCOMPARE(add.windowTitle(), QStringLiteral("Add a note"));
                QCOMPARE(add.txtbox->text(), QStringLiteral("10001"));
                QVERIFY(add.txtbox->isReadOnly());
                // Saving an empty note does nothing and leaves Save enabled. The note box keeps
                // 254 of 260 typed characters, and a saved note disables Save for the rest of that
                // opening.
                add.cmdsave->click(); // an empty note: nothing happens
                QVERIFY(add.cmdsave->isEnabled());
                QTest::keyClicks(add.txtnote, QString(260, QLatin1Char('n')));
                QCOMPARE(add.txtnote->toPlainText().size(), 254);
                add.txtnote->setPlainText(QStringLiteral("Second note"));
                add.cmdsave->click();
                QVERIFY(!add.cmdsave->isEnabled());
                add.cmdexit->click();
            });
            QTest::mouseClick(window.cmdaddnote, Qt::LeftButton);
            QVERIFY(answer.answered());
        }
        QVERIFY(window.cmdviewnote->isEnabled());
        // View Notes is enabled as soon as a note is added, and opening it twice shows the same 13
        // lines. Each note is laid out as two empty lines, a "date time - taker" line, an empty
        // line, the text, then a line of 129 dashes and a space.
        for (int opening = 0; opening < 2; ++opening) {
            QString shown;
            test::ModalAnswer answer([&shown](QWidget& modal) {
                auto& view = dynamic_cast<client::frmviewnotes&>(modal);
                QCOMPARE(view.windowTitle(), QStringLiteral("Notes"));
                QVERIFY(view.txtnote->isReadOnly());
                shown = view.txtnote->toPlainText();
                view.cmdexit->click();
            });
            QTest::mouseClick(window.cmdviewnote, Qt::LeftButton);
            QVERIFY(answer.answered());
            const QStringList lines = shown.split(QLatin1Char('\n'));
            QCOMPARE(lines.size(), 13);
            QCOMPARE(
                lines.mid(0, 7),
                QStringList({u""_s, u""_s, u"05/01/2026 09:30:00 - akhan"_s, u""_s, u"First note"_s,
                             QString(129, QLatin1Char('-')) + u" "_s, u""_s}));
            QVERIFY(lines[8].endsWith(QStringLiteral(" - jsmith")));
            QCOMPARE(lines[10], QStringLiteral("Second note"));
        }
        press(window, Cancel);
        // Cancel discards the edit, but the row keeps hasnotes "1" from the added note and its
        // lock is released.
        QCOMPARE(desk.record(10001).at("hasnotes"), db::Value("1"));
        QCOMPARE(desk.record(10001).at("recstatus"), db::Value(0));
    }
};

QTEST_MAIN(tst_frmtracking)
#include "tst_frmtracking.moc"
