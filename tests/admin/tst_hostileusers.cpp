// The hostile-input table through the administrator's User Maintenance window, offscreen:
// each text pasted into the log-in ID and the first and last names of a new account and the
// names of an edited one, saved, and read again in a window opened afresh. The boxes keep 15
// characters; a log-in ID of anything but letters and digits is refused with the window's
// message, and never as "already being used", which a text taken for a pattern would give.
// Names come back as typed. No statement is changed by the text, and the schema and row counts
// are as the steps leave them.

#include "adminfixture.h"

#include "admin/frmusers.h"

#include "support/hostiletexts.h"
#include "support/sqlwatch.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>
#include <set>

using namespace vtr;
using admin::frmusers;

namespace {

enum Button { Add, Save, Cancel, First, Previous, Edit, Next, Last, Disable, Exit };

const QString kUsed = QStringLiteral(
    "Data error | information | The login ID you have selected is already being used");
const QString kNotValid =
    QStringLiteral("Data error | information | The login ID you have selected is not valid, "
                   "please read the manual for more information");
const QString kAdded = QStringLiteral("hostile1");

void paste(QLineEdit* box, const QString& text)
{
    QApplication::clipboard()->setText(text);
    box->selectAll();
    box->paste();
}

bool lettersAndDigits(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

db::Row account(const db::Connection& connection, const QString& login)
{
    const auto rows = connection.query(
        "SELECT login, first_name, last_name, status FROM userinfo WHERE login = ?",
        {login.toStdString()});
    return rows.size() == 1 ? rows.front() : db::Row{};
}

void compareShown(const frmusers& window, const QString& login, const QString& name)
{
    QCOMPARE(window.txtbox[0]->text(), login);
    QCOMPARE(window.txtbox[1]->text(), name);
    QCOMPARE(window.txtbox[2]->text(), name);
}

// Shows the account `login` by moving from the first.
void moveTo(const frmusers& window, const QString& login)
{
    window.cmdbutton[First]->click();
    for (int guard = 0; window.txtbox[0]->text() != login && guard < 10; ++guard)
        window.cmdbutton[Next]->click();
    QCOMPARE(window.txtbox[0]->text(), login);
}

void exercise(const std::string& utf8, std::set<std::string>& statements)
{
    const QString text = QString::fromStdString(utf8);
    const QString kept = text.left(15); // what a box of the window keeps
    test::AdminInstall install;
    install.installDatabase();
    db::Connection& connection = install.program.dbconn;
    connection.execute("INSERT INTO userinfo (first_name, last_name, login, password, status) "
                       "VALUES ('First', 'Last', 'jsmith', 'hash', 0)");
    const auto schema = test::schemaOf(connection);
    auto counts = test::rowCounts(connection);
    {
        const test::SqlRecorder recorder(connection);
        auto window = std::make_unique<frmusers>(install.program);
        window->show();

        // A new account: the text as its log-in ID and names.
        window->cmdbutton[Add]->click();
        paste(window->txtbox[0], text);
        paste(window->txtbox[1], text);
        paste(window->txtbox[2], text);
        window->txtbox[3]->setText(QStringLiteral("pw"));
        window->txtconfirm->setText(QStringLiteral("pw"));
        compareShown(*window, kept, kept);
        window->cmdbutton[Save]->click();
        QString login = kept;
        if (!lettersAndDigits(kept)) {
            QCOMPARE(install.messages(), QStringList{kNotValid});
            QCOMPARE(test::rowCounts(connection), counts);
            paste(window->txtbox[0], kAdded);
            window->cmdbutton[Save]->click();
            login = kAdded;
        }
        QCOMPARE(install.messages().size(), lettersAndDigits(kept) ? 0 : 1);
        counts["userinfo"] += 1;
        const db::Row added = account(connection, login);
        QCOMPARE(added.size(), std::size_t{4});
        QCOMPARE(added.at(0), db::Value(login.toStdString()));
        QCOMPARE(added.at(1), db::Value(kept.toStdString()));
        QCOMPARE(added.at(2), db::Value(kept.toStdString()));

        // The names of an existing account edited to the text.
        window->cmdbutton[First]->click();
        QCOMPARE(window->txtbox[0]->text(), QStringLiteral("jsmith"));
        window->cmdbutton[Edit]->click();
        paste(window->txtbox[1], text);
        paste(window->txtbox[2], text);
        window->cmdbutton[Save]->click();
        const db::Row edited = account(connection, QStringLiteral("jsmith"));
        QCOMPARE(edited.at(1), db::Value(kept.toStdString()));
        QCOMPARE(edited.at(2), db::Value(kept.toStdString()));
        QCOMPARE(edited.at(3), db::Value(0));

        // Read again in a window opened afresh.
        window->close();
        window = std::make_unique<frmusers>(install.program);
        window->show();
        moveTo(*window, QStringLiteral("jsmith"));
        compareShown(*window, QStringLiteral("jsmith"), kept);
        moveTo(*window, login);
        compareShown(*window, login, kept);

        // The same ID again, in another letter case: refused as used.
        window->cmdbutton[Add]->click();
        paste(window->txtbox[0], login.toUpper());
        for (std::size_t i = 1; i < 4; ++i)
            window->txtbox[i]->setText(QStringLiteral("x"));
        window->txtconfirm->setText(QStringLiteral("x"));
        window->cmdbutton[Save]->click();
        QCOMPARE(install.messages().size(), lettersAndDigits(kept) ? 1 : 2);
        QCOMPARE(install.messages().last(), kUsed);
        window->cmdbutton[Cancel]->click();
        window->close();
        statements = recorder.statements();
    }
    // One creation entry for the account added; the names edited are entries of jsmith's.
    QCOMPARE(connection
                 .scalar("SELECT count(*) FROM history WHERE tablename = 'userinfo' AND "
                         "newvalue = 'created'")
                 .toInt(),
             1);
    counts["history"] = test::rowCounts(connection)["history"];
    QCOMPARE(test::schemaOf(connection), schema);
    QCOMPARE(test::rowCounts(connection), counts);
}

} // namespace

class tst_hostileusers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qunsetenv("VTR_DB_KEY"); }

    void userWindow_data()
    {
        QTest::addColumn<int>("index");
        const auto& table = test::hostileTexts();
        for (std::size_t i = 0; i < table.size(); ++i)
            QTest::newRow(table[i].name) << static_cast<int>(i);
    }

    void userWindow()
    {
        QFETCH(int, index);
        const test::HostileText& hostile = test::hostileTexts().at(static_cast<std::size_t>(index));
        std::set<std::string> plain;
        exercise(test::kBenignText, plain);
        if (QTest::currentTestFailed())
            return;
        std::set<std::string> seen;
        exercise(hostile.text, seen);
        for (const std::string& statement : seen)
            QVERIFY2(plain.contains(statement), statement.c_str());
        QVERIFY(!seen.empty());
    }

    // Which of the table's texts the log-in ID box keeps whole, and which it refuses: only
    // letters and digits pass, so no text of the table is ever a log-in ID.
    void noTableTextIsALoginId()
    {
        for (const test::HostileText& hostile : test::hostileTexts())
            QVERIFY2(!lettersAndDigits(QString::fromStdString(hostile.text).left(15)),
                     hostile.name);
    }
};

QTEST_MAIN(tst_hostileusers)
#include "tst_hostileusers.moc"
