/*
 * Drives the work list window, frmworklist over WorkListModel, against records in a TrackingDesk.
 * It covers which rows are listed and in what order, the count label, the due-date colours,
 * keyboard navigation into the tracking window and back, paging of long lists, CSV export and the
 * printed report. ListDesk plants five records whose due dates are set relative to today, so the
 * overdue and due-today marks hold on whatever day the tests run. Printing goes through
 * test::ModalSteps, which catches the report window and hands back what it showed. The report
 * files are copied into the desk's install folder first.
 */
#include "reportdesk.h"
#include "trackingdesk.h"

#include "client/frmtracking.h"
#include "client/frmworklist.h"
#include "client/maskedbox.h"
#include "client/trackingfields.h"
#include "client/worklistmodel.h"

#include "reportviewer/viewer.h"
#include "support/files.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

using namespace vtr;
using client::frmtracking;
using client::frmworklist;
using client::WorkListModel;
using test::ShownReport;
using test::TrackingDesk;

namespace {

constexpr std::size_t kRoughsDue = 14; // the tracking window's date box for roughsdue

// A stored timestamp at midnight `days` before today; a negative count lies in the future, so
// daysAgo(-4) is four days ahead.
std::string daysAgo(int days)
{
    return QDate::currentDate()
               .addDays(-days)
               .toString(QStringLiteral("yyyy-MM-dd"))
               .toStdString() +
           " 00:00:00";
}

// Keys go where the focus is, or to the active window, as a user's would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // Falls back to the active window when nothing has focus; a failed QVERIFY here records the
    // failure and returns from this helper only.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr)
        focus = QApplication::activeWindow();
    QVERIFY(focus != nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// Viewer dialogs that ask nothing: every save goes to the given file, printer setup is declined
// and any error message fails the test.
class ExportTo final : public report::ViewerDialogs
{
public:
    explicit ExportTo(QString file) : file_(std::move(file)) {}
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override
    {
        return file_;
    }
    bool setUpPrinter(QWidget*, QPrinter&) override { return false; }
    void showError(QWidget*, const QString& message) override { QFAIL(qPrintable(message)); }

private:
    QString file_;
};

// Five records: two overdue, one due today, one ahead, one with nothing due.
struct ListDesk : TrackingDesk
{
    // 10001 has roughs three days late, 10003 images nine days late, 10002 artwork due today,
    // 10004 a return date four days ahead and 10005 no dates; only 10003 is given a publication
    // here.
    ListDesk()
    {
        addRecord(10001, {{"reference", "PD/Gulls"}, {"roughsdue", daysAgo(3)}});
        addRecord(10002, {{"reference", "PD/Owls"}, {"artworkdue", daysAgo(0)}});
        addRecord(10003, {{"reference", "PD/Terns"},
                          {"imagesdue", daysAgo(9)},
                          {"publication", "Rivers of England"}});
        addRecord(10004, {{"reference", "PD/Kites"}, {"returndate", daysAgo(-4)}});
        addRecord(10005, {{"reference", "PD/Rooks"}});
    }

    frmworklist& openList() { return shown(std::make_unique<frmworklist>(program)); }
    frmworklist& openList(report::ViewerDialogs& dialogs)
    {
        return shown(std::make_unique<frmworklist>(program, dialogs));
    }

    // Replaces any list opened before, shows it and waits until it is the active window, so keys
    // from press() reach it. QVERIFY sits in a lambda because it returns nothing on failure, while
    // this method must return a reference.
    frmworklist& shown(std::unique_ptr<frmworklist> opened)
    {
        list = std::move(opened);
        list->show();
        QCoreApplication::processEvents();
        list->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(list.get())); }();
        return *list;
    }

    // Record numbers in the model's row order, covering only the rows loaded so far.
    QList<std::int64_t> listed() const
    {
        QList<std::int64_t> out;
        for (int row = 0; row < list->model().rowCount(); ++row)
            out.append(list->model().rowat(row).record);
        return out;
    }

    // The record at the grid's current row.
    std::int64_t selected() const
    {
        return list->model().rowat(list->grdlist->currentIndex().row()).record;
    }

    std::unique_ptr<frmworklist> list;
};

// The work list's report, as installed beside the program.
void installPrintReport(const TrackingDesk& desk)
{
    // Copies the report, its HTML and the stylesheet from the reports directory into the install
    // folder; QFile::copy refuses an existing target, so this runs once per desk.
    const QDir installed(QStringLiteral(VTR_REPORTS_DIR));
    for (const QString& name : {QStringLiteral("worklist.rpt"), QStringLiteral("worklist.html"),
                                QStringLiteral("report.css")})
        QVERIFY(QFile::copy(installed.filePath(name),
                            QDir(desk.program.platform().installFolder).filePath(name)));
}

// Presses the list's Print and gives what the report window showed.
std::optional<ShownReport> printed(const frmworklist& list)
{
    // The steps are in place before the click that opens the report window; shown stays empty if
    // no report window appears.
    std::optional<ShownReport> shown;
    const test::ModalSteps steps({test::reportStep(shown)});
    QTest::mouseClick(list.cmdprint, Qt::LeftButton);
    return shown;
}

frmtracking* openTrackingWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmtracking*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

// More records than the list's first page holds.
constexpr int kLongList = 450;

// Records 1 to `count`, in one write.
void addRecords(TrackingDesk& desk, int count)
{
    desk.execute("BEGIN");
    for (int id = 1; id <= count; ++id)
        desk.addRecord(id);
    desk.execute("COMMIT");
}

} // namespace

class tst_worklist : public QObject
{
    Q_OBJECT

private slots:
    void showsEveryRecordWithWhatIsLateMarked()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        QCOMPARE(desk.listed(), QList<std::int64_t>({10001, 10002, 10003, 10004, 10005}));
        // The count shows listed over total, and the first row is selected on opening.
        QCOMPARE(list.lblcount->text(), QStringLiteral("5 of 5 records"));
        QCOMPARE(desk.selected(), 10001);
        const WorkListModel& model = list.model();
        const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model.data(model.index(row, column), role);
        };
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        // Column 8 is the next due date with its kind in brackets and column 9 the days late, so a
        // date three days ago gives 3.
        QCOMPARE(cell(0, 8).toString(),
                 QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy")) +
                     QStringLiteral(" (Roughs)"));
        QCOMPARE(cell(0, 9).toString(), QStringLiteral("3"));
        // Late rows take kOverdue as background and rows due today kDueToday; a row due ahead, or
        // with nothing due, gets no background and no days late.
        QCOMPARE(cell(0, 0, Qt::BackgroundRole).value<QColor>(), WorkListModel::kOverdue);
        QCOMPARE(cell(1, 8).toString(), today + QStringLiteral(" (Artwork)"));
        QCOMPARE(cell(1, 9).toString(), QStringLiteral("due today"));
        QCOMPARE(cell(1, 3, Qt::BackgroundRole).value<QColor>(), WorkListModel::kDueToday);
        QCOMPARE(cell(3, 9).toString(), QString());
        QVERIFY(!cell(3, 0, Qt::BackgroundRole).isValid());
        QCOMPARE(cell(4, 8).toString(), QString());
        // The legend names both colours, so it follows any change to them.
        QVERIFY(list.lbllegend->text().contains(WorkListModel::kOverdue.name()));
        QVERIFY(list.lbllegend->text().contains(WorkListModel::kDueToday.name()));
    }

    // By keys alone: a quick view, a sort, the list, a record opened in the tracking window
    // and back to the same filter, sort and record, now showing what changed meanwhile.
    void keyboardRoundTripThroughTheTrackingWindow()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        press(Qt::Key_D, Qt::AltModifier); // Overdue, pressed as a click is, a moment later
        // QTRY_ retries until the filter has been applied.
        QTRY_COMPARE(desk.listed(), QList<std::int64_t>({10001, 10003}));
        QCOMPARE(list.lblcount->text(), QStringLiteral("2 of 5 records: overdue"));
        press(Qt::Key_B, Qt::AltModifier); // Sort by
        press(Qt::Key_Down);               // Reference
        press(Qt::Key_V, Qt::AltModifier); // Reverse
        // Reference sort reversed: Terns before Gulls.
        QTRY_COMPARE(desk.listed(), QList<std::int64_t>({10003, 10001}));
        press(Qt::Key_Tab);
        // Tab from the filters reaches the grid, where Down moves the selection from 10003 to
        // 10001.
        QCOMPARE(QApplication::focusWidget(), list.grdlist);
        press(Qt::Key_Down);
        QCOMPARE(desk.selected(), 10001);

        // Return opens the selected record in the tracking window and hides the list.
        press(Qt::Key_Return);
        QPointer<frmtracking> tracking = openTrackingWindow();
        QVERIFY(tracking != nullptr);
        QVERIFY(!list.isVisible());
        QCOMPARE(qobject_cast<QLineEdit*>(tracking->txtbox[1])->text(), QStringLiteral("10001"));
        // The late date box says how late it is and shows its text red even while disabled.
        QCOMPARE(tracking->mskdate[kRoughsDue]->toolTip(), QStringLiteral("Overdue by 3 days"));
        QCOMPARE(tracking->mskdate[kRoughsDue]->palette().color(QPalette::Disabled, QPalette::Text),
                 QColor(Qt::red));
        QCOMPARE(tracking->mskdate[kRoughsDue + 2]->toolTip(), QString()); // artwork: none due
        // Changed behind the open window; the list must show the change after returning.
        desk.execute("UPDATE tracking SET status = 'Received' WHERE tracking_id = 10001");
        // Escape closes the tracking window and deletes it, which the QPointer sees as null.
        QTest::keyClick(tracking, Qt::Key_Escape);
        QTRY_VERIFY(tracking.isNull());

        // Back on the list, the filter, sort, reverse and selection are as they were, and the rows
        // have been re-read.
        QVERIFY(list.isVisible());
        QVERIFY(list.chkoverdue->isChecked());
        QCOMPARE(list.cmbsort->currentText(), QStringLiteral("Reference"));
        QVERIFY(list.chkreverse->isChecked());
        QCOMPARE(desk.listed(), QList<std::int64_t>({10003, 10001}));
        QCOMPARE(desk.selected(), 10001);
        QCOMPARE(list.model().rowat(1).status, "Received");
        QCOMPARE(desk.messages(), QStringList());
    }

    void recordDeletedElsewhereLeavesTheListAndSaysSo()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        press(Qt::Key_Down);
        QCOMPARE(desk.selected(), 10002);
        // Deleted by the desk after the list was read, as another station would.
        desk.execute("DELETE FROM tracking WHERE tracking_id = 10002");
        press(Qt::Key_Return);
        QCOMPARE(desk.messages(),
                 QStringList({QStringLiteral("Record Deleted | exclamation | Another user deleted "
                                             "record 10002 after it was listed here, so it "
                                             "cannot be opened.")}));
        QVERIFY(openTrackingWindow() == nullptr);
        // The list reloads without it, the total drops to four and the selection moves to the next
        // row, 10003.
        QCOMPARE(desk.listed(), QList<std::int64_t>({10001, 10003, 10004, 10005}));
        QCOMPARE(list.lblcount->text(), QStringLiteral("4 of 4 records"));
        QCOMPARE(desk.selected(), 10003);
    }

    // The table's count is kept between filters, but not past another station's change.
    void totalFollowsAnotherStationsRecords()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        QCOMPARE(list.lblcount->text(), QStringLiteral("5 of 5 records"));
        // Added after the list opened; the next filter change picks up both the new total and this
        // overdue record, giving 3 of 6.
        desk.addRecord(10006, {{"roughsdue", daysAgo(1)}});
        list.chkoverdue->setChecked(true);
        QCOMPARE(list.lblcount->text(), QStringLiteral("3 of 6 records: overdue"));
        desk.execute("DELETE FROM tracking WHERE tracking_id = 10005");
        list.chkoverdue->setChecked(false);
        // After the delete, clearing the filter counts again, giving 5 of 5.
        QCOMPARE(list.lblcount->text(), QStringLiteral("5 of 5 records"));
    }

    void dateRangeFromAfterToIsRefusedInWords()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        // Types day, month and year digits over the box's text, so 10122099 reads as 10/12/2099.
        const auto type = [&](client::MaskEdBox* box, const QString& digits) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, digits);
            list.cmbsort->setFocus(); // leaving the box applies it
        };
        type(list.mskfrom, QStringLiteral("10122099"));
        const QString shown = QStringLiteral("0 of 5 records: Roughs Due from 10/12/2099");
        QCOMPARE(list.lblcount->text(), shown);
        // A To date before From is refused in the label, leaving the list and its count as they
        // were, with no message box.
        type(list.mskto, QStringLiteral("01122099"));
        QCOMPARE(list.lbldateerror->text(), QStringLiteral("The From date is after the To date"));
        QCOMPARE(list.lblcount->text(), shown);
        QCOMPARE(desk.messages(), QStringList());

        // Moving From before To clears the error and applies both dates.
        type(list.mskfrom, QStringLiteral("01112099"));
        QCOMPARE(list.lbldateerror->text(), QString());
        QCOMPARE(list.lblcount->text(),
                 QStringLiteral("0 of 5 records: Roughs Due from 01/11/2099 to 01/12/2099"));
    }

    void searchAndListsCombine()
    {
        ListDesk desk;
        frmworklist& list = desk.openList();
        // Choosing the publication in the first list narrows to 10003; index 0 removes that
        // condition again.
        list.cmblist[0]->setCurrentText(QStringLiteral("Rivers of England"));
        QCOMPARE(desk.listed(), QList<std::int64_t>({10003}));
        list.cmblist[0]->setCurrentIndex(0);
        list.txtsearch->setFocus();
        // Search text matches regardless of case, so pd/o finds PD/Owls; it is applied on Return.
        QTest::keyClicks(list.txtsearch, QStringLiteral("pd/o"));
        press(Qt::Key_Return);
        QCOMPARE(desk.listed(), QList<std::int64_t>({10002}));
        QCOMPARE(list.lblcount->text(), QStringLiteral("1 of 5 records: text \"pd/o\""));
        // Limiting to the desk user's own records disables the user list and adds the user to the
        // heading.
        list.chkmine->setChecked(true);
        QVERIFY(!list.cmblist[frmworklist::kUserList]->isEnabled());
        QCOMPARE(list.lblcount->text(),
                 QStringLiteral("1 of 5 records: text \"pd/o\", desk user jsmith"));
    }

    void removalDaysAreRememberedOnThisWorkstation()
    {
        ListDesk desk;
        // Defaults to 30 days; a value set before closing is what a new list on this desk starts
        // with.
        QCOMPARE(desk.openList().spnremoval->value(), 30);
        desk.list->spnremoval->setValue(14);
        desk.list.reset();
        QCOMPARE(desk.openList().spnremoval->value(), 14);
    }

    void readsPagesAsTheListScrolls()
    {
        TrackingDesk desk;
        addRecords(desk, kLongList);
        frmworklist list(desk.program);
        list.show();
        QCoreApplication::processEvents();
        // Only the first page is read on opening, but the label counts all 450 records.
        QCOMPARE(list.model().rowCount(), WorkListModel::kPage);
        QCOMPARE(list.lblcount->text(), QStringLiteral("450 of 450 records"));
        list.grdlist->setFocus();
        // Ctrl+End scrolls to the bottom, which reads further pages.
        QTest::keyClick(list.grdlist, Qt::Key_End, Qt::ControlModifier);
        QTRY_VERIFY(list.model().rowCount() > WorkListModel::kPage);

        // A filter that fills the first page is counted once that page is shown.
        list.chknotcomplete->setChecked(true);
        QCOMPARE(list.model().rowCount(), WorkListModel::kPage);
        // Until the count arrives, the label gives only a lower bound.
        QCOMPARE(list.lblcount->text(), QStringLiteral("200 or more of 450 records: not complete"));
        QTRY_COMPARE(list.lblcount->text(), QStringLiteral("450 of 450 records: not complete"));
        QTest::keyClick(list.grdlist, Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(list.model().rowCount(), 450);
    }

    void exportsTheRowsShownAsCsv()
    {
        ListDesk desk;
        const QString file = QDir(QString::fromStdString(desk.dir.path().string()))
                                 .filePath(QStringLiteral("list.csv"));
        ExportTo dialogs(file);
        frmworklist& list = desk.openList(dialogs);
        list.chkoverdue->setChecked(true);
        // Only the overdue rows shown, in list order, go to the file the stub names.
        QTest::mouseClick(list.cmdexport, Qt::LeftButton);
        const std::string bytes = test::readBytes(file.toStdString());
        // The file starts with a three-byte marker, then UTF-8 text with CRLF line ends: one
        // header row and a row per listed record. Fields the test did not set carry the values
        // addRecord gives by default.
        QVERIFY(bytes.starts_with("\xEF\xBB\xBF"));
        QCOMPARE(QString::fromUtf8(bytes.substr(3)),
                 QStringLiteral("Record,Reference,Publication,Designer,Editor,Desk user,Source,"
                                "Status,Next due,Days late,Removal date,Complete\r\n"
                                "10001,PD/Gulls,Atlas of Birds,Ann Lee,Cara Doyle,jsmith,"
                                "Coastline Photos,Commissioned,%1 (Roughs),3,,No\r\n"
                                "10003,PD/Terns,Rivers of England,Ann Lee,Cara Doyle,jsmith,"
                                "Coastline Photos,Commissioned,%2 (Images),9,,No\r\n")
                     .arg(QDate::currentDate().addDays(-3).toString(QStringLiteral("dd/MM/yyyy")),
                          QDate::currentDate().addDays(-9).toString(QStringLiteral("dd/MM/yyyy"))));
    }

    // The report holds what the list shows, row for row in its order, with the filter in
    // words at its head; Alt+H is the button's key.
    void printsTheRowsListedInTheirOrder()
    {
        ListDesk desk;
        installPrintReport(desk);
        frmworklist& list = desk.openList();
        list.chknotcomplete->setChecked(true);
        list.cmbsort->setCurrentText(QStringLiteral("Reference"));
        list.chkreverse->setChecked(true);
        // Not complete keeps all five; reversed by reference the order is Terns, Rooks, Owls,
        // Kites, Gulls.
        QCOMPARE(desk.listed(), QList<std::int64_t>({10003, 10005, 10002, 10004, 10001}));

        std::optional<ShownReport> shown;
        const test::ModalSteps steps({test::reportStep(shown)});
        press(Qt::Key_H, Qt::AltModifier);
        QTRY_VERIFY(shown);
        QCOMPARE(shown->file, QStringLiteral("worklist.rpt"));
        const report::Table& rows = shown->report.mainTable();
        QCOMPARE(rows.rows.size(), std::size_t{5});
        // Each report row equals WorkListModel::shown for the model row at the same position.
        for (int row = 0; row < 5; ++row)
            QCOMPARE(rows.rows[static_cast<std::size_t>(row)],
                     WorkListModel::shown(list.model().rowat(row)));
        // The heading names the filter in words, and the due-today text appears in the body.
        QVERIFY(shown->report.html.contains(QStringLiteral("Filter: not complete")));
        QVERIFY(shown->report.html.contains(QStringLiteral("due today")));
        QCOMPARE(desk.messages(), QStringList());
    }

    // Quotes, % and _ in the search are the text itself, in the query and in the heading.
    void printsATextSearchLiterally()
    {
        ListDesk desk;
        installPrintReport(desk);
        // 10008 would also match if % and _ acted as wildcards; only 10006 holds the text as
        // typed.
        desk.addRecord(10006, {{"reference", "Kay's \"50%_off\""}});
        desk.addRecord(10007, {{"reference", "Kays 50X_off"}});
        desk.addRecord(10008, {{"reference", "Kay's \"5000off\""}});
        frmworklist& list = desk.openList();
        list.txtsearch->setFocus();
        QTest::keyClicks(list.txtsearch, QStringLiteral("'s \"50%_"));
        press(Qt::Key_Return);
        QCOMPARE(desk.listed(), QList<std::int64_t>({10006}));

        const std::optional<ShownReport> shown = printed(list);
        QVERIFY(shown);
        QCOMPARE(shown->firstColumn(), QStringList({QStringLiteral("10006")}));
        // Quotes in the heading are HTML-escaped, while % and _ stay as typed.
        QVERIFY(shown->report.html.contains(
            QStringLiteral("Filter: text &quot;&#39;s &quot;50%_&quot;")));
    }

    void printsEveryRowNotOnlyThoseRead()
    {
        TrackingDesk desk;
        installPrintReport(desk);
        addRecords(desk, kLongList);
        frmworklist list(desk.program);
        list.show();
        QCoreApplication::processEvents();
        // Only the first page is loaded in the model, yet the report must hold all 450 records in
        // order.
        QCOMPARE(list.model().rowCount(), WorkListModel::kPage);

        const std::optional<ShownReport> shown = printed(list);
        QVERIFY(shown);
        QStringList records;
        for (int id = 1; id <= kLongList; ++id)
            records.append(QString::number(id));
        QCOMPARE(shown->firstColumn(), records);
        // With no filter, the heading reads Every record.
        QVERIFY(shown->report.html.contains(QStringLiteral("Every record")));
    }
};

QTEST_MAIN(tst_worklist)
#include "tst_worklist.moc"
