#include "common/frmfind.h"
#include "common/program.h"

#include "support/modal.h"
#include "support/scriptedplatform.h"
#include "support/tempdatabase.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

using namespace vtr;
using namespace vtr::common;

namespace {

// A program connected to a database whose tracking references and designers are given.
struct FindFixture
{
    explicit FindFixture(const std::vector<db::Value>& references)
        : desk(QString::fromStdString(db.folder().string())),
          program(clientIdentity(), desk.platform())
    {
        program.dbconn = db.open();
        int id = 0;
        for (const db::Value& reference : references) {
            ++id;
            program.dbconn.execute(
                "INSERT INTO tracking (tracking_id, reference, designer, user, publication, "
                "noofimages, source_id, status, complete, editor) "
                "VALUES (?, ?, ?, 'u', 'p', 0, 0, 's', 0, 'e')",
                {id, reference, id % 2 == 0 ? "Adams" : "Baker"});
        }
    }

    test::TempDatabase db;
    test::ScriptedPlatform desk;
    Program program;
};

const QString kReferences = u"SELECT reference FROM tracking ORDER BY tracking_ID"_s;

// 1,500 references r00000 to r01499 with record numbers in another order; gives them in the
// list's order.
QStringList longList(db::Connection& connection)
{
    constexpr int kCount = 1500;
    db::Transaction transaction(connection);
    std::map<int, QString> byNumber;
    for (int i = 0; i < kCount; ++i) {
        const int number = (i * 7919) % kCount + 1;
        const QString reference = u"r%1"_s.arg(i, 5, 10, QLatin1Char('0'));
        connection.execute("INSERT INTO tracking (tracking_id, reference, designer, user, "
                           "publication, noofimages, source_id, status, complete, editor) "
                           "VALUES (?, ?, 'd', 'u', 'p', 0, 0, 's', 0, 'e')",
                           {number, reference.toStdString()});
        byNumber.emplace(number, reference);
    }
    transaction.commit();
    QStringList inOrder;
    for (const auto& entry : byNumber)
        inOrder.append(entry.second);
    return inOrder;
}

QString selected(const frmfind& find)
{
    return find.List1->currentIndex().data().toString();
}

// The window as a user meets it at the keyboard: shown, active, the search box focused.
bool showForKeys(frmfind& find)
{
    find.recordsource(kReferences);
    find.show();
    find.activateWindow();
    if (!QTest::qWaitForWindowActive(&find))
        return false;
    find.txtfind->setFocus();
    return true;
}

} // namespace

class tst_frmfind : public QObject
{
    Q_OBJECT

private slots:
    void showsPromptRowsAndCount()
    {
        FindFixture fixture({"Adams", "Baker", db::Value(), "Carter"});
        frmfind find(fixture.program);
        find.addcaption(QStringLiteral("Please enter the first part of the reference number"));
        find.recordsource(kReferences);
        find.show();

        QCOMPARE(find.windowTitle(), QStringLiteral("Find Record"));
        QCOMPARE(find.lbltable->text(),
                 QStringLiteral("Please enter the first part of the reference number"));
        QCOMPARE(find.lblclick->text(), QStringLiteral("Double Click to Select an Item"));
        QCOMPARE(find.cmdcancel->text(), QStringLiteral("&Cancel"));
        QVERIFY(find.List1->isEnabled());
        const QAbstractItemModel* model = find.List1->model();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(model->index(2, 0).data().toString(), QString()); // a null reference

        QTest::keyClicks(find.txtfind, QStringLiteral("zz"));
        QCOMPARE(find.lblcount->text(), QStringLiteral("There are 4 records"));
    }

    void typeAheadSelectsFirstMatchIgnoringCase_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("b") << QStringList{u"b"_s} << "Baker";
        QTest::newRow("upper case") << QStringList{u"BAKEW"_s} << "Bakewell";
        QTest::newRow("first in list order wins") << QStringList{u"bak"_s} << "Baker";
        QTest::newRow("no match keeps the selection") << QStringList{u"b"_s, u"bz"_s} << "Baker";
        QTest::newRow("no match, nothing selected") << QStringList{u"z"_s} << QString();
        QTest::newRow("emptied box") << QStringList{u"c"_s, u""_s} << "Adams";
    }

    void typeAheadSelectsFirstMatchIgnoringCase()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, expected);
        FindFixture fixture({"Adams", "Baker", "Bakewell", "Carter", "baker"});
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();

        for (const QString& text : typed)
            find.txtfind->setText(text);
        QCOMPARE(selected(find), expected);
        QCOMPARE(find.List1->model()->rowCount(), 5); // never filtered
    }

    void typingInTheBoxSelects()
    {
        FindFixture fixture({"Adams", "Baker"});
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        QTest::keyClicks(find.txtfind, QStringLiteral("b"));
        QCOMPARE(selected(find), QStringLiteral("Baker"));
    }

    void doubleClickChoosesAndCloses_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("result");
        QTest::newRow("value") << 1 << "Baker";
        QTest::newRow("null entry") << 0 << QString();
    }

    void doubleClickChoosesAndCloses()
    {
        QFETCH(int, row);
        QFETCH(QString, result);
        FindFixture fixture({db::Value(), "Baker"});
        fixture.program.findresult = QStringLiteral("stale");
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        QVERIFY(QTest::qWaitForWindowExposed(&find));

        const QModelIndex index = find.List1->model()->index(row, 0);
        const QPoint centre = find.List1->visualRect(index).center();
        QTest::mouseClick(find.List1->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(find.List1->viewport(), Qt::LeftButton, {}, centre);

        QCOMPARE(fixture.program.findresult, result);
        QVERIFY(!find.isVisible());
        QCOMPARE(find.result(), int(QDialog::Accepted));
    }

    void keysChooseWithoutTheMouse_data()
    {
        QTest::addColumn<QList<int>>("keys"); // pressed on whichever control has the focus
        QTest::addColumn<QString>("result");  // empty: the window stays open
        QTest::newRow("Return in the search box")
            << QList<int>{Qt::Key_B, Qt::Key_Return} << "Baker";
        QTest::newRow("arrow from the search box")
            << QList<int>{Qt::Key_A, Qt::Key_Down, Qt::Key_Return} << "Baker";
        QTest::newRow("Tab to the list, arrow, Enter")
            << QList<int>{Qt::Key_C, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Enter} << "Baker";
        QTest::newRow("Tab to the list keeps the highlight")
            << QList<int>{Qt::Key_A, Qt::Key_Tab, Qt::Key_Return} << "Adams";
        QTest::newRow("nothing highlighted") << QList<int>{Qt::Key_Z, Qt::Key_Return} << "";
    }

    void keysChooseWithoutTheMouse()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, result);
        FindFixture fixture({"Adams", "Baker", "Carter"});
        frmfind find(fixture.program);
        QVERIFY(showForKeys(find));

        for (const int key : keys) {
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused != nullptr);
            QTest::keyClick(focused, static_cast<Qt::Key>(key));
        }
        QCOMPARE(fixture.program.findresult, result);
        QCOMPARE(find.isVisible(), result.isEmpty());
    }

    void tabReachesTheListThenCancel()
    {
        FindFixture fixture({"Adams", "Baker"});
        frmfind find(fixture.program);
        QVERIFY(showForKeys(find));
        QTest::keyClick(find.txtfind, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), find.List1);
        QTest::keyClick(find.List1, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), find.cmdcancel);
    }

    void cancelAfterTypingChoosesNothing()
    {
        FindFixture fixture({"Adams", "Baker"});
        fixture.program.findresult = QStringLiteral("stale");
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        QTest::keyClicks(find.txtfind, QStringLiteral("bak"));
        find.cmdcancel->click();

        QVERIFY(fixture.program.findresult.isEmpty());
        QVERIFY(!find.isVisible());
        QCOMPARE(find.result(), int(QDialog::Rejected));
    }

    void emptyQueryGivesDisabledListAndZero()
    {
        FindFixture fixture({});
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        QVERIFY(!find.List1->isEnabled());
        QCOMPARE(find.List1->model()->rowCount(), 0);
        QCOMPARE(find.lblcount->text(), QStringLiteral("There are 0 records"));
    }

    void distinctQueryListsEachValueOnce()
    {
        FindFixture fixture({"R1", "R2", "R3", "R4"});
        frmfind find(fixture.program);
        find.recordsource(
            QStringLiteral("Select distinct designer From tracking order by designer"));
        find.show();
        QCOMPARE(find.lblcount->text(), QStringLiteral("There are 2 records"));
        QCOMPARE(find.List1->model()->index(1, 0).data().toString(), QStringLiteral("Baker"));
    }

    // More references than the list reads at a time, numbered out of their order: what the
    // list shows, and what type-ahead finds, must be what reading them all would give.
    void aLongListShowsAndFindsWhereAFullReadWould()
    {
        FindFixture fixture({});
        const QStringList references = longList(fixture.program.dbconn);
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        QCOMPARE(find.lblcount->text(), QStringLiteral("There are 1500 records"));
        QAbstractItemModel* model = find.List1->model();
        for (const int row : {0, 1499, 700, 512, 511})
            QCOMPARE(model->index(row, 0).data().toString(), references.at(row));
        for (const QString& typed : {u"R"_s, u"r0140"_s, u"R01499"_s, u"r00700x"_s}) {
            find.txtfind->setText(typed);
            const auto first =
                std::find_if(references.cbegin(), references.cend(), [&](const QString& r) {
                    return r.startsWith(typed, Qt::CaseInsensitive);
                });
            if (first != references.cend())
                QCOMPARE(find.List1->currentIndex().row(),
                         static_cast<int>(first - references.cbegin()));
        }
        QCOMPARE(selected(find), u"r01499"_s); // the last match stays for a text with none
    }

    void aListThatCannotBeReadSaysSo()
    {
        FindFixture fixture({});
        longList(fixture.program.dbconn);
        frmfind find(fixture.program);
        find.recordsource(kReferences);
        find.show();
        fixture.program.dbconn.execute("DROP TABLE tracking");
        find.txtfind->setText(u"r01400"_s);
        QCOMPARE(fixture.desk.messages.shown().size(), std::size_t{1});
        QCOMPARE(test::describe(fixture.desk.messages.shown().front()),
                 u"Database Error | critical | The database could not carry out this command."_s);
    }

    void showfindRunsModallyAndReturnsTheChoice()
    {
        FindFixture fixture({"Adams", "Baker"});
        test::ModalAnswer pick([](QWidget& window) {
            auto* find = qobject_cast<frmfind*>(&window);
            QVERIFY(find != nullptr);
            find->txtfind->setText(QStringLiteral("a"));
            emit find->List1->doubleClicked(find->List1->currentIndex());
        });
        QCOMPARE(showfind(fixture.program, nullptr, QStringLiteral("Please select an agent"),
                          kReferences),
                 QStringLiteral("Adams"));
        QVERIFY(pick.answered());
    }
};

QTEST_MAIN(tst_frmfind)
#include "tst_frmfind.moc"
