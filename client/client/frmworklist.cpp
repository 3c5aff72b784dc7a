/*
 * A non-modal work list window that filters and sorts tracking records into a table backed by
 * WorkListModel. Edits to the search box (after a typing pause), the check boxes, lists, date
 * boxes or sort choice all run applyfilter. It builds a Filter from the controls and requeries the
 * model, unless the dates are refused. The first show fills the pick lists and runs the first
 * query, and activated_ keeps filter signals from querying before then. Opening a row hides this
 * window and shows frmtracking on that record. When that window finishes, the list is refreshed
 * and the record is selected again. The listed rows can also be exported to CSV or printed from a
 * report file.
 */
#include "client/frmworklist.h"

#include "client/frmtracking.h"
#include "client/maskedbox.h"
#include "client/trackingfields.h"
#include "client/worklistmodel.h"

#include "common/command.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include "deskreports/limits.h"

#include "client/runreport.h"
#include "report/report.h"
#include "reportviewer/viewer.h"
#include "values/stored.h"
#include "values/text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace vtr::client {

using common::MessageIcon;
using schema::worklist::Filter;
using values::utf8;

namespace {

// Search text is applied only once typing has paused this long, so each keystroke does not
// requery; Return applies it at once.
constexpr int kTypingPauseMs = 300;
// Used when this workstation's settings file holds no removal days.
constexpr int kDefaultRemovalDays = 30;

// One pick list: its label caption, with & marking the access key, and the query whose first
// column fills it.
struct ListDef
{
    const char* caption;
    const char* query;
};

// filter() maps list index i to a Filter field in this same order, so the two must change
// together.
constexpr std::array<ListDef, frmworklist::kLists> kListDefs{{
    {"&Publication", "SELECT publication FROM publication ORDER BY publication"},
    {"Desi&gner", "SELECT designer FROM designer ORDER BY designer"},
    {"&Editor", "SELECT editor FROM editor ORDER BY editor"},
    {"Desk &user", "SELECT login FROM userinfo ORDER BY login"},
    {"St&atus", "SELECT status FROM trackingstatus ORDER BY status"},
    {"Sou&rce", "SELECT name FROM source ORDER BY name"},
}};

// The first entry of every pick list. Index 0 means no choice, so filter() reads only indexes
// above 0.
const QString kAny = QStringLiteral("any");

const QString kReportFile = QStringLiteral("worklist.rpt");
// The supplied query of the report file, and the names its template gives the columns.
const QString kPrintedRows = QStringLiteral("rows");
// These names label the cells that WorkListModel::shown gives for each printed row, in the order
// of those cells.
const QStringList kPrintColumns{
    QStringLiteral("record"),   QStringLiteral("reference"), QStringLiteral("publication"),
    QStringLiteral("designer"), QStringLiteral("editor"),    QStringLiteral("user"),
    QStringLiteral("source"),   QStringLiteral("status"),    QStringLiteral("nextdue"),
    QStringLiteral("dayslate"), QStringLiteral("removal"),   QStringLiteral("complete")};

// The removal days are this workstation's own: kept beside the program, not in the shared file.
QSettings workstationsettings(const common::Program& program)
{
    return QSettings(
        QDir(program.platform().installFolder).filePath(QStringLiteral("worklist.ini")),
        QSettings::IniFormat);
}

const QString kRemovalDaysKey = QStringLiteral("RemovalWithinDays");

// What a date box holds: nothing, a date, or text that is no date.
struct TypedDate
{
    // Set whenever the box differs from kEmptyDate. Text that takedate cannot read gives given
    // true but no date, and filter() refuses it.
    bool given = false;
    std::optional<QDate> date;
};

TypedDate typeddate(const MaskEdBox& box)
{
    // An untouched box counts as no date, so that end of the range stays open.
    if (box.shown() == kEmptyDate)
        return {};
    return {true, takedate(box.shown())};
}

QString legendtext()
{
    // Black text on the model's own row colour keeps the legend words readable on either swatch.
    const auto swatch = [](const QColor& colour, const QString& words) {
        return QStringLiteral(
                   "<span style=\"background-color:%1; color:black\">&nbsp;%2&nbsp;</span>")
            .arg(colour.name(), words);
    };
    return swatch(WorkListModel::kOverdue, QStringLiteral("Overdue")) +
           QStringLiteral(": Days late gives how late &nbsp; ") +
           swatch(WorkListModel::kDueToday, QStringLiteral("Due today")) +
           QStringLiteral(": Days late says due today");
}

// With auto-default off, Return pressed elsewhere in the dialog does not click these buttons; in
// the search box Return applies the filter instead.
QPushButton* plainbutton(const QString& caption, QWidget* parent)
{
    auto* made = new QPushButton(caption, parent);
    made->setAutoDefault(false);
    return made;
}

} // namespace

// This window owns the report dialogs that reportdialogs makes.
frmworklist::frmworklist(common::Program& program, QWidget* parent)
    : frmworklist(program, reportdialogs(program), nullptr, parent)
{
}

// Uses the caller's dialogs, which must outlive this window; nothing is owned.
frmworklist::frmworklist(common::Program& program, report::ViewerDialogs& dialogs, QWidget* parent)
    : frmworklist(program, nullptr, &dialogs, parent)
{
}

// Both public constructors end here. dialogs_ binds to the caller's dialogs when a pointer is
// passed, otherwise to the owned ones.
frmworklist::frmworklist(common::Program& program, std::unique_ptr<report::ViewerDialogs> owned,
                         report::ViewerDialogs* dialogs, QWidget* parent)
    : QDialog(parent), program_(program), owneddialogs_(std::move(owned)),
      dialogs_(dialogs != nullptr ? *dialogs : *owneddialogs_)
{
    setWindowTitle(QStringLiteral("Work List"));
    setModal(false);
    // Failures the model reports through this callback are shown as a message on this window.
    model_ = new WorkListModel(
        program_.dbconn,
        [this](const std::exception& e) { program_.message(this, common::failuremessage(e)); },
        this);
    // The model's counted signal reruns showcount, so the label turns exact once matching() has a
    // value.
    connect(model_, &WorkListModel::counted, this, &frmworklist::showcount);
    // build creates every control that connectfilters wires, so it must run first.
    build();
    connectfilters();
}

frmworklist::~frmworklist() = default;

void frmworklist::build()
{
    // The label is the control's buddy, so the label's & key moves focus to the control.
    const auto labelled = [this](QGridLayout* grid, const QString& caption, QWidget* control,
                                 int row, int column) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(control);
        grid->addWidget(label, row, column);
        grid->addWidget(control, row, column + 1);
    };
    auto* filters = new QGridLayout;
    txtsearch = new QLineEdit(this);
    txtsearch->setPlaceholderText(
        QStringLiteral("reference, description, delivery note, source, notes..."));
    labelled(filters, QStringLiteral("&Search"), txtsearch, 0, 0);
    // Adding the box again after labelled widens it over columns 1 to 3.
    filters->addWidget(txtsearch, 0, 1, 1, 3);

    auto* views = new QHBoxLayout;
    chkoverdue = new QCheckBox(QStringLiteral("Over&due"), this);
    chkweek = new QCheckBox(QStringLiteral("Due this &week"), this);
    chkremoval = new QCheckBox(QStringLiteral("Re&moval within"), this);
    spnremoval = new QSpinBox(this);
    spnremoval->setRange(1, 3650);
    spnremoval->setAccessibleName(QStringLiteral("Removal within days"));
    chknotcomplete = new QCheckBox(QStringLiteral("&Not complete"), this);
    chkmine = new QCheckBox(QStringLiteral("M&ine"), this);
    for (QWidget* control : {static_cast<QWidget*>(chkoverdue), static_cast<QWidget*>(chkweek),
                             static_cast<QWidget*>(chkremoval), static_cast<QWidget*>(spnremoval)})
        views->addWidget(control);
    views->addWidget(new QLabel(QStringLiteral("days"), this));
    views->addWidget(chknotcomplete);
    views->addWidget(chkmine);
    views->addStretch();
    filters->addLayout(views, 0, 4, 1, 8);

    // The lists sit on row 1 with two grid columns each: the label at 2i and the box at 2i+1. For
    // example, i = 3 takes columns 6 and 7.
    for (std::size_t i = 0; i < kLists; ++i) {
        cmblist[i] = new QComboBox(this);
        cmblist[i]->setMinimumContentsLength(12);
        labelled(filters, QString::fromUtf8(kListDefs[i].caption), cmblist[i], 1,
                 static_cast<int>(i) * 2);
    }

    cmbdatefield = new QComboBox(this);
    // Each entry shows the caption and carries the column name as item data, which filter() puts
    // into the date range.
    for (const schema::worklist::DateField& field : schema::worklist::dateFields())
        cmbdatefield->addItem(
            QString::fromUtf8(field.caption.data(), static_cast<qsizetype>(field.caption.size())),
            QString::fromUtf8(field.column.data(), static_cast<qsizetype>(field.column.size())));
    labelled(filters, QStringLiteral("Date fie&ld"), cmbdatefield, 2, 0);
    mskfrom = new MaskEdBox(this);
    labelled(filters, QStringLiteral("&From"), mskfrom, 2, 2);
    mskto = new MaskEdBox(this);
    labelled(filters, QStringLiteral("&To"), mskto, 2, 4);
    lbldateerror = new QLabel(this);
    lbldateerror->setStyleSheet(QStringLiteral("color: #b00000"));
    filters->addWidget(lbldateerror, 2, 6, 1, 2);
    cmbsort = new QComboBox(this);
    // Sort entries follow the model's column order, so sort() can cast the index straight to a
    // schema::worklist::Column.
    for (int c = 0; c < schema::worklist::kColumnCount; ++c)
        cmbsort->addItem(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    labelled(filters, QStringLiteral("Sort &by"), cmbsort, 2, 8);
    chkreverse = new QCheckBox(QStringLiteral("Re&verse"), this);
    filters->addWidget(chkreverse, 2, 10);

    lblcount = new QLabel(this);
    lbllegend = new QLabel(legendtext(), this);
    lbllegend->setTextFormat(Qt::RichText);
    auto* counts = new QHBoxLayout;
    counts->addWidget(lblcount, 1);
    counts->addWidget(lbllegend);

    grdlist = new QTableView(this);
    grdlist->setModel(model_);
    grdlist->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdlist->setSelectionMode(QAbstractItemView::SingleSelection);
    grdlist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then leaves the grid instead of moving from cell to cell.
    grdlist->setTabKeyNavigation(false);
    grdlist->verticalHeader()->hide();
    // Heading clicks go to sortbyheading; the view's own sorting is not enabled, so the indicator
    // only mirrors the chosen sort.
    grdlist->horizontalHeader()->setSectionsClickable(true);
    grdlist->horizontalHeader()->setSortIndicatorShown(true);

    cmdopen = plainbutton(QStringLiteral("&Open"), this);
    cmdexport = plainbutton(QStringLiteral("Export &CSV..."), this);
    // Every letter of "Print" is another control's key already.
    cmdprint = plainbutton(QStringLiteral("Print t&his list"), this);
    cmdexit = plainbutton(QStringLiteral("E&xit"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdopen);
    buttons->addWidget(cmdexport);
    buttons->addWidget(cmdprint);
    buttons->addStretch();
    buttons->addWidget(cmdexit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addLayout(counts);
    layout->addWidget(grdlist, 1);
    layout->addLayout(buttons);
    resize(1100, 600);
}

void frmworklist::connectfilters()
{
    // Single shot and restarted on each edit, so it fires once, kTypingPauseMs after the last
    // keystroke.
    typing_ = new QTimer(this);
    typing_->setSingleShot(true);
    typing_->setInterval(kTypingPauseMs);
    connect(typing_, &QTimer::timeout, this, &frmworklist::applyfilter);
    // textEdited, unlike textChanged, ignores text set by code, so only typing starts the timer.
    connect(txtsearch, &QLineEdit::textEdited, typing_, qOverload<>(&QTimer::start));
    connect(txtsearch, &QLineEdit::returnPressed, this, [this] {
        // Stopping the pending timer keeps the same search from running a second time.
        typing_->stop();
        applyfilter();
    });
    for (QCheckBox* box : {chkoverdue, chkweek, chkremoval, chknotcomplete, chkmine, chkreverse})
        connect(box, &QCheckBox::toggled, this, &frmworklist::applyfilter);
    // Mine overrides the user list in filter(), so the list is disabled while Mine is ticked.
    connect(chkmine, &QCheckBox::toggled, cmblist[kUserList], &QWidget::setDisabled);
    // Each change is saved at once, but it requeries only while Removal within is ticked, since
    // otherwise filter() ignores the days.
    connect(spnremoval, &QSpinBox::valueChanged, this, [this](int days) {
        workstationsettings(program_).setValue(kRemovalDaysKey, days);
        if (chkremoval->isChecked())
            applyfilter();
    });
    for (QComboBox* list : cmblist)
        connect(list, &QComboBox::currentIndexChanged, this, &frmworklist::applyfilter);
    for (QComboBox* list : {cmbdatefield, cmbsort})
        connect(list, &QComboBox::currentIndexChanged, this, &frmworklist::applyfilter);
    // Dates are applied when the box loses focus or gets Return, not on each keystroke, so a
    // half-typed date is not refused.
    for (MaskEdBox* date : {mskfrom, mskto})
        connect(date, &QLineEdit::editingFinished, this, &frmworklist::applyfilter);
    connect(grdlist->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &frmworklist::sortbyheading);
    // Activating a row, by double-click for example, opens it just as Open does.
    connect(grdlist, &QAbstractItemView::activated, this, &frmworklist::openrecord);
    connect(cmdopen, &QPushButton::clicked, this, &frmworklist::openrecord);
    connect(cmdexport, &QPushButton::clicked, this, &frmworklist::exportcsv);
    connect(cmdprint, &QPushButton::clicked, this, &frmworklist::printlist);
    connect(cmdexit, &QPushButton::clicked, this, &frmworklist::exitwindow);
}

void frmworklist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show runs opening; later shows, such as the one in comeback, skip it.
    if (activated_)
        return;
    // When runcommand reports that opening did not succeed, exitwindow is queued so the window
    // closes after showEvent returns, not during it.
    if (!common::runcommand(program_, this, [this] { opening(); }))
        QMetaObject::invokeMethod(this, &frmworklist::exitwindow, Qt::QueuedConnection);
}

void frmworklist::opening()
{
    const common::WaitCursor wait;
    // This runs while activated_ is still false, so the valueChanged it fires saves the value back
    // but runs no query.
    spnremoval->setValue(
        workstationsettings(program_).value(kRemovalDaysKey, kDefaultRemovalDays).toInt());
    // Adding the first items changes each list's current index; applyfilter ignores that because
    // activated_ is not yet set.
    filllists();
    activated_ = true;
    requery(*filter());
    grdlist->setFocus();
}

void frmworklist::filllists()
{
    for (std::size_t i = 0; i < kLists; ++i) {
        db::Statement statement = program_.dbconn.prepare(kListDefs[i].query);
        // kAny comes first and then the query's rows in order, so each value's index is its row
        // number plus one.
        QStringList entries{kAny};
        while (statement.step())
            entries.append(QString::fromStdString(statement.column(0).toText()));
        cmblist[i]->addItems(entries);
    }
}

std::optional<Filter> frmworklist::filter()
{
    // Returns nullopt when a date box cannot be read or From is after To, with the reason shown in
    // lbldateerror; applyfilter then leaves the current rows in place.
    Filter f;
    f.text = utf8(txtsearch->text());
    f.overdue = chkoverdue->isChecked();
    if (chkweek->isChecked())
        f.dueWithinDays = schema::worklist::kThisWeekDays;
    if (chkremoval->isChecked())
        f.removalWithinDays = spnremoval->value();
    f.notComplete = chknotcomplete->isChecked();
    const std::array<std::optional<std::string>*, kLists> chosen{
        &f.publication, &f.designer, &f.editor, &f.user, &f.status, &f.source};
    for (std::size_t i = 0; i < kLists; ++i)
        if (cmblist[i]->currentIndex() > 0)
            *chosen[i] = utf8(cmblist[i]->currentText());
    // Ticking Mine replaces any user picked in the list with the signed-in user.
    if (chkmine->isChecked())
        f.user = utf8(program_.currentuser);

    const TypedDate from = typeddate(*mskfrom);
    const TypedDate to = typeddate(*mskto);
    QString refusal;
    // Only the first failing check is reported, and From is checked before To.
    if (from.given && !from.date)
        refusal = QStringLiteral("The From date is not a date");
    else if (to.given && !to.date)
        refusal = QStringLiteral("The To date is not a date");
    else if (from.date && to.date && *from.date > *to.date)
        refusal = QStringLiteral("The From date is after the To date");
    // Setting the empty refusal on success clears any earlier message.
    lbldateerror->setText(refusal);
    if (!refusal.isEmpty())
        return std::nullopt;
    // A range is set when either end is given, and the missing end stays open. For example, From
    // alone gives every date from that day on, in the column chosen in Date field.
    if (from.date || to.date) {
        const auto day = [](const std::optional<QDate>& date) {
            return date ? std::optional(dayof(*date)) : std::nullopt;
        };
        f.dates = schema::worklist::DateRange{utf8(cmbdatefield->currentData().toString()),
                                              day(from.date), day(to.date)};
    }
    return f;
}

schema::worklist::Sort frmworklist::sort() const
{
    return {static_cast<schema::worklist::Column>(cmbsort->currentIndex()),
            chkreverse->isChecked()};
}

void frmworklist::applyfilter()
{
    // Signals raised while opening fills the controls, or after exitwindow, do nothing.
    if (!activated_)
        return;
    common::runcommand(program_, this, [this] {
        if (const std::optional<Filter> chosen = filter())
            requery(*chosen);
    });
}

void frmworklist::requery(const Filter& filter)
{
    const common::WaitCursor wait;
    // today() is read at each requery, so overdue and due-this-week are always measured from the
    // current day.
    model_->setquery(schema::worklist::Query(filter, sort(), today()));
    grdlist->horizontalHeader()->setSortIndicator(cmbsort->currentIndex(),
                                                  chkreverse->isChecked() ? Qt::DescendingOrder
                                                                          : Qt::AscendingOrder);
    showcount();
    // Selecting the first row gives Open a current row straight away.
    if (model_->rowCount() > 0)
        grdlist->setCurrentIndex(model_->index(0, 0));
}

void frmworklist::showcount()
{
    const QLocale& uk = values::ukLocale();
    const std::optional<std::int64_t> matching = model_->matching();
    // Until the count is in, the rows read so far are all that is known.
    QString text =
        (matching ? QStringLiteral("%1 of %2 records") : QStringLiteral("%1 or more of %2 records"))
            .arg(uk.toString(static_cast<qlonglong>(matching.value_or(model_->rowCount()))),
                 uk.toString(static_cast<qlonglong>(model_->total())));
    const std::string words = schema::worklist::describe(model_->query()->filter());
    // Words from describe for the active filter follow a colon; without any, the count stands
    // alone.
    if (!words.empty())
        text += QStringLiteral(": ") + QString::fromStdString(words);
    lblcount->setText(text);
}

// Looks for the record, fetching through the old row if it is not loaded yet. If the record is
// gone, the same row number is used, clamped to the last row: row 7 in a list now 5 long selects
// row 4. An empty list selects nothing.
void frmworklist::select(std::int64_t record, int row)
{
    std::optional<int> at = model_->rowof(record);
    if (!at) {
        model_->fetchthrough(row);
        at = model_->rowof(record);
    }
    if (!at && model_->rowCount() > 0)
        at = std::min(row, model_->rowCount() - 1);
    if (!at)
        return;
    const QModelIndex index = model_->index(*at, 0);
    grdlist->setCurrentIndex(index);
    grdlist->scrollTo(index);
}

// Clicking the heading already sorted on flips Reverse, and any other heading sorts ascending on
// that column. Signals are blocked during the change so that only the single applyfilter below
// runs.
void frmworklist::sortbyheading(int column)
{
    {
        const QSignalBlocker sortblock(cmbsort);
        const QSignalBlocker reverseblock(chkreverse);
        chkreverse->setChecked(column == cmbsort->currentIndex() && !chkreverse->isChecked());
        cmbsort->setCurrentIndex(column);
    }
    applyfilter();
}

void frmworklist::openrecord()
{
    const QModelIndex current = grdlist->currentIndex();
    // With no current row there is nothing to open.
    if (!current.isValid())
        return;
    common::runcommand(program_, this, [this, row = current.row()] {
        const std::int64_t record = model_->rowat(row).record;
        // The row may have been deleted since the list was read, so the record is checked before
        // opening. If it is gone, the list is refreshed and the nearest row is selected.
        if (program_.dbconn.scalar("SELECT count(*) FROM tracking WHERE tracking_id = ?", {record})
                .toInt() == 0) {
            program_.message(this, {QStringLiteral("Record Deleted"), MessageIcon::Exclamation,
                                    QStringLiteral("Another user deleted record %1 after it was "
                                                   "listed here, so it cannot be opened.")
                                        .arg(record)});
            model_->refresh();
            showcount();
            select(record, row);
            return;
        }
        // Kept so that comeback can reselect this record, or a row near it.
        opened_ = record;
        openedrow_ = row;
        auto* window = new frmtracking(program_, this);
        window->openat(record);
        // The tracking window frees itself once closed. Its finished signal brings this hidden
        // window back through comeback.
        window->setAttribute(Qt::WA_DeleteOnClose);
        connect(window, &QDialog::finished, this, &frmworklist::comeback);
        hide();
        window->show();
    });
}

void frmworklist::comeback()
{
    // activated_ is still true, so this show does not rerun opening.
    show();
    common::runcommand(program_, this, [this] {
        // Refreshing picks up changes made in the record window before the opened record is
        // selected again.
        model_->refresh();
        showcount();
        select(opened_, openedrow_);
    });
    grdlist->setFocus();
}

void frmworklist::exportcsv()
{
    common::runcommand(program_, this, [this] {
        const QString file = dialogs_.saveFileName(
            this, QStringLiteral("Export rows to CSV"),
            QDir(dialogs_.exportFolder()).filePath(QStringLiteral("Work List.csv")),
            QStringLiteral("CSV files (*.csv)"));
        // An empty name means the save dialog was cancelled.
        if (file.isEmpty())
            return;
        const common::WaitCursor wait;
        QStringList headings;
        // Headings come from the model, so the CSV columns match the grid's.
        for (int c = 0; c < schema::worklist::kColumnCount; ++c)
            headings.append(model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        report::writeTableCsv(listedrows(headings), values::topath(file));
        // The chosen file's folder is passed back to the same dialogs object whose exportFolder
        // gave the starting folder.
        dialogs_.exportedTo(QFileInfo(file).absolutePath());
    });
}

report::Table frmworklist::listedrows(const QStringList& columns) const
{
    // Reads every matching row again from the database, not only the rows the model has fetched.
    // It counts first and then fetches that many rows from row 0, clamping the count to INT_MAX
    // because fetch takes an int.
    const schema::worklist::Query& query = *model_->query();
    report::Table table{kPrintedRows, columns, {}, {}};
    const std::int64_t rows = query.count(program_.dbconn);
    for (const schema::worklist::Row& row :
         query.fetch(program_.dbconn, 0, static_cast<int>(std::min<std::int64_t>(rows, INT_MAX))))
        table.rows.push_back(WorkListModel::shown(row));
    return table;
}

void frmworklist::printlist()
{
    // The report's title text is the filter description, and the rows go in as the table named
    // kPrintedRows that the report file expects.
    showreport(program_, this, [this] {
        const std::string words = schema::worklist::describe(model_->query()->filter());
        return report::run(report::loadDefinition(reportfile(program_, kReportFile)),
                           program_.dbconn, deskreports::reportlimits(),
                           QString::fromStdString(words), {listedrows(kPrintColumns)});
    });
}

void frmworklist::exitwindow()
{
    // Clearing activated_ stops any later filter signal from requerying, and a later show runs
    // opening again.
    activated_ = false;
    QDialog::accept();
}

void frmworklist::reject()
{
    // Escape and the frame's close button end the window through exitwindow, so it finishes the
    // same way whatever closes it.
    exitwindow();
}

} // namespace vtr::client
