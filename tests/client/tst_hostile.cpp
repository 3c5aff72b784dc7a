// The hostile-input table through the tracking window, offscreen: each text pasted into the
// Reference, Description and Delivery Note boxes of a new record and of an edited one, saved,
// and read again in a window opened afresh; a find by the reference lands on its record and a
// find by each decoy on the decoy's. What a box cannot hold is dropped by the box (its maximum
// length), and the description keeps a line break as one LF, as a multi-line box does;
// everything else comes back as typed. No statement is changed by the text, and the schema
// and row counts are as the steps leave them. The log-in matches its name exactly, letter
// case aside.

#include "trackingdesk.h"

#include "client/account.h"
#include "client/frmtracking.h"
#include "client/listfield.h"

#include "common/textarea.h"

#include "db/recordset.h"

#include "support/hostiletexts.h"
#include "support/modal.h"
#include "support/sqlwatch.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <set>

using namespace vtr;
using client::frmtracking;
using test::TrackingDesk;

namespace {

enum Button { New, Save, Cancel, First, Previous, Edit, Next, Last, Find, Exit };

constexpr std::size_t kReferenceBox = 0;
constexpr std::size_t kDescriptionBox = 4;
constexpr std::size_t kDeliveryBox = 23;
constexpr int kEditedId = 9500;   // a record that holds no hostile text until it is edited
constexpr int kFirstDecoy = 9001; // the decoys' records, before it
constexpr int kNewId = 10001;     // what the counter gives the new record

QLineEdit* line(const frmtracking& window, std::size_t i)
{
    return qobject_cast<QLineEdit*>(window.txtbox[i]);
}

common::TextArea* area(const frmtracking& window)
{
    return dynamic_cast<common::TextArea*>(window.txtbox[kDescriptionBox]);
}

void press(const frmtracking& window, Button button)
{
    QTest::mouseClick(window.cmdbutton[button], Qt::LeftButton);
}

int shownId(const frmtracking& window)
{
    return line(window, 1)->text().toInt();
}

void findReference(const frmtracking& window, const QString& reference)
{
    const auto answer = test::chooseExactly(reference);
    press(window, Find);
    QVERIFY(answer->answered());
}

// Pastes `text` over what the box holds, as the user would.
void paste(QWidget* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    if (auto* edit = qobject_cast<QLineEdit*>(box)) {
        edit->selectAll();
        edit->paste();
    } else {
        auto* plain = qobject_cast<QPlainTextEdit*>(box);
        plain->selectAll();
        plain->paste();
    }
}

void pasteAll(const frmtracking& window, const QString& text)
{
    for (const std::size_t box : {kReferenceBox, kDescriptionBox, kDeliveryBox})
        paste(window.txtbox[box], text);
}

// What each box keeps of a pasted text: a line box its maximum length; the description its
// maximum length of the text with each CR LF (or lone CR) as one line break.
struct Kept
{
    QString reference;
    QString description;
    QString delivery;
};

Kept keptOf(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return {text.left(30), lines.left(200), text.left(50)};
}

void compareStored(const TrackingDesk& desk, int id, const Kept& kept)
{
    const TrackingDesk::Fields stored = desk.record(id);
    QCOMPARE(stored.at("reference"), db::Value(kept.reference.toStdString()));
    QCOMPARE(stored.at("description"), db::Value(kept.description.toStdString()));
    QCOMPARE(stored.at("deliverynote"), db::Value(kept.delivery.toStdString()));
}

void compareShown(const frmtracking& window, const Kept& kept)
{
    QCOMPARE(line(window, kReferenceBox)->text(), kept.reference);
    QCOMPARE(area(window)->toPlainText(), kept.description);
    QCOMPARE(line(window, kDeliveryBox)->text(), kept.delivery);
}

void moveTo(const frmtracking& window, int id)
{
    press(window, First);
    for (int guard = 0; shownId(window) != id && guard < 100; ++guard)
        press(window, Next);
    QCOMPARE(shownId(window), id);
}

// The table's steps on a fresh desk with `text`; `statements` the window prepared.
void exercise(const std::string& utf8, const std::vector<std::string>& decoys,
              std::set<std::string>& statements)
{
    const QString text = QString::fromStdString(utf8);
    const Kept kept = keptOf(text);
    TrackingDesk desk;
    for (std::size_t i = 0; i < decoys.size(); ++i)
        desk.addRecord(kFirstDecoy + static_cast<int>(i), {{"reference", decoys[i]}});
    desk.addRecord(kEditedId, {{"reference", "PD/edit"}});
    const db::Connection& connection = desk.program.dbconn;
    const auto schema = test::schemaOf(connection);
    auto counts = test::rowCounts(connection);
    {
        const test::SqlRecorder recorder(connection);
        frmtracking* window = &desk.open();

        // A new record.
        press(*window, New);
        test::fillRequiredButReference(*window);
        pasteAll(*window, text);
        compareShown(*window, kept);
        press(*window, Save);
        QCOMPARE(desk.messages().join(QStringLiteral(" / ")), QString());
        QCOMPARE(shownId(*window), kNewId);
        compareStored(desk, kNewId, kept);
        counts["tracking"] += 1;

        // An edited record.
        moveTo(*window, kEditedId);
        press(*window, Edit);
        pasteAll(*window, text);
        press(*window, Save);
        QCOMPARE(desk.messages().join(QStringLiteral(" / ")), QString());
        compareStored(desk, kEditedId, kept);
        QCOMPARE(desk.record(kEditedId).at("recstatus"), db::Value(0));

        // Read again in a window opened afresh.
        press(*window, Exit);
        window = &desk.open();
        moveTo(*window, kNewId);
        compareShown(*window, kept);
        moveTo(*window, kEditedId);
        compareShown(*window, kept);

        // Found exactly: the first record holding the reference, never a decoy, and each
        // decoy finds its own record.
        press(*window, Last);
        findReference(*window, kept.reference);
        QCOMPARE(shownId(*window), kEditedId);
        for (std::size_t i = 0; i < decoys.size(); ++i) {
            if (decoys[i].empty())
                continue; // the find window takes an empty choice for none
            press(*window, Last);
            findReference(*window, QString::fromStdString(decoys[i]));
            QVERIFY(shownId(*window) < kEditedId);
            QCOMPARE(desk.record(shownId(*window)).at("reference"), db::Value(decoys[i]));
        }
        QCOMPARE(desk.messages().join(QStringLiteral(" / ")), QString());
        press(*window, Exit);
        statements = recorder.statements();
    }
    // The new record's creation and the edited record's changed fields, however many.
    QCOMPARE(connection
                 .scalar("SELECT count(*) FROM history WHERE keyvalue = ? AND newvalue = 'created'",
                         {kNewId})
                 .toInt(),
             1);
    QVERIFY(
        connection.scalar("SELECT count(*) FROM history WHERE keyvalue = ?", {kEditedId}).toInt() >
        0);
    counts["history"] = test::rowCounts(connection)["history"];
    QCOMPARE(test::schemaOf(connection), schema);
    QCOMPARE(test::rowCounts(connection), counts);
}

} // namespace

class tst_hostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    void trackingWindow_data()
    {
        QTest::addColumn<int>("index");
        const auto& table = test::hostileTexts();
        for (std::size_t i = 0; i < table.size(); ++i)
            QTest::newRow(table[i].name) << static_cast<int>(i);
    }

    void trackingWindow()
    {
        QFETCH(int, index);
        const test::HostileText& hostile = test::hostileTexts().at(static_cast<std::size_t>(index));
        std::set<std::string> plain;
        exercise(test::kBenignText, hostile.decoys, plain);
        if (QTest::currentTestFailed())
            return;
        std::set<std::string> seen;
        exercise(hostile.text, hostile.decoys, seen);
        for (const std::string& statement : seen)
            QVERIFY2(plain.contains(statement), statement.c_str());
        QVERIFY(!seen.empty());
    }

    // The boxes keep what the table's texts become, so each is exactly as asserted above:
    // the reference box drops what is beyond 30 characters, the description what is beyond
    // 200 and takes CR LF as one line break.
    void boxRulesForTheLongAndTheMultiLineText()
    {
        const Kept longText = keptOf(QString::fromStdString(test::hostileLongText()));
        QCOMPARE(longText.reference, QStringLiteral("0001-0002-0003-0004-0005-0006-"));
        QCOMPARE(longText.description.size(), 200);
        QCOMPARE(longText.delivery.size(), 50);
        QCOMPARE(keptOf(QStringLiteral("line1\r\nline2")).description,
                 QStringLiteral("line1\nline2"));
    }

    // Typed key by key into the reference of a new record: the box enters what the keyboard
    // gives it, printable characters and formatting marks (U+200F, U+202E), not control
    // characters (tab, CR, LF, \x01, \x1b, the zero character), up to 30; saved as shown.
    void typedReferenceIsSavedAsEntered()
    {
        TrackingDesk desk;
        frmtracking& window = desk.open();
        int id = kNewId;
        for (const test::HostileText& hostile : test::hostileTexts()) {
            const QString text = QString::fromStdString(hostile.text);
            QString entered;
            for (const QChar c : text)
                if (c.isPrint() || c.category() == QChar::Other_Format)
                    entered += c;
            entered = entered.left(30);
            press(window, New);
            test::fillRequiredButReference(window);
            QLineEdit* reference = line(window, kReferenceBox);
            reference->clear();
            reference->setFocus();
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, reference, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
            QVERIFY2(reference->text() == entered, hostile.name);
            press(window, Save);
            QCOMPARE(desk.messages().join(QStringLiteral(" / ")), QString());
            QCOMPARE(desk.record(id).at("reference"), db::Value(entered.toStdString()));
            ++id;
        }
    }

    // A description stored with CR LF (written elsewhere, as the original program wrote it)
    // is left as stored when an edit changes another box; one retyped keeps LF.
    void untouchedDescriptionKeepsItsLineBreaks()
    {
        TrackingDesk desk;
        desk.addRecord(9001, {{"description", "line1\r\nline2\rline3 \xC2\xA0nbsp"}});
        frmtracking& window = desk.open();
        QCOMPARE(area(window)->toPlainText(), QStringLiteral("line1\nline2\nline3 \u00A0nbsp")
                                                  .replace(QChar(0xA0), QLatin1Char(' ')));
        press(window, Edit);
        line(window, 2)->setText(QStringLiteral("978-0-12"));
        press(window, Save);
        QCOMPARE(desk.messages().join(QStringLiteral(" / ")), QString());
        QCOMPARE(desk.record(9001).at("ISBN"), db::Value("978-0-12"));
        QCOMPARE(desk.record(9001).at("description"),
                 db::Value("line1\r\nline2\rline3 \xC2\xA0nbsp"));

        press(window, Edit);
        paste(area(window), QStringLiteral("one\r\ntwo"));
        press(window, Save);
        QCOMPARE(desk.record(9001).at("description"), db::Value("one\ntwo"));
    }

    // The desk's log-in finds its account by the name exactly, letter case aside: no text of
    // the table is taken for a pattern, cut short or matched past a zero character.
    void loginMatchesTheNameExactly()
    {
        test::ClientDesk desk;
        desk.addUser(QStringLiteral("jsmith"), QStringLiteral("Secret1"));
        desk.addUser(QStringLiteral("a"), QStringLiteral("Secret1"));
        const db::Recordset accounts =
            db::Recordset::open(desk.program.dbconn, "SELECT * FROM userinfo ORDER BY login");
        for (const test::HostileText& hostile : test::hostileTexts()) {
            const QString login = QString::fromStdString(hostile.text);
            QCOMPARE(client::logintoaccount(desk.program.dbconn, accounts, login,
                                            QStringLiteral("Secret1"), QStringLiteral("DESK-09"))
                         .outcome,
                     client::LoginOutcome::Incorrect);
        }
        for (const char* other : {"j_mith", "jsmith%", "%", "jsmith ", "jsmit"})
            QCOMPARE(client::logintoaccount(desk.program.dbconn, accounts, QString::fromUtf8(other),
                                            QStringLiteral("Secret1"), QStringLiteral("DESK-09"))
                         .outcome,
                     client::LoginOutcome::Incorrect);
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->status, 0);
        QCOMPARE(desk.account(QStringLiteral("a"))->status, 0);
        QCOMPARE(client::logintoaccount(desk.program.dbconn, accounts, QStringLiteral("JSMITH"),
                                        QStringLiteral("Secret1"), QStringLiteral("DESK-09"))
                     .outcome,
                 client::LoginOutcome::LoggedIn);
        QCOMPARE(desk.account(QStringLiteral("jsmith"))->workstation, QStringLiteral("DESK-09"));
    }
};

QTEST_MAIN(tst_hostile)
#include "tst_hostile.moc"
