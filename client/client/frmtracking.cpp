/*
 * Builds and runs the tracking record window. Builder creates the text, list and date controls
 * from their definition tables, binds the text boxes to columns through a RecordForm, lays
 * everything out in a scrolling grid that contains a six-invoice sub-grid, and sets the tab order.
 * On the first show the window opens every tracking row into the program's shared mainrs, along
 * with the user's account row and the source names, fills the lists, then hands the rows to the
 * form. The lists, dates, source and Complete box are not bound, so showbrowsing fills them
 * whenever the form shows a position, and entry() collects them for saving. Editing requires a
 * login check, a free or released record lock and a successful lock, and saving also needs valid
 * fields; Cancel and Exit give back what was taken.
 */
#include "client/frmtracking.h"

#include "client/account.h"
#include "client/frmaddnote.h"
#include "client/frmsource.h"
#include "client/frmviewnotes.h"
#include "client/listfield.h"
#include "client/maskedbox.h"
#include "client/runreport.h"
#include "client/trackingfields.h"
#include "client/worklistmodel.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/frmfind.h"
#include "common/frmhistory.h"
#include "common/program.h"
#include "common/recordform.h"
#include "common/showvalue.h"
#include "common/textarea.h"
#include "common/waitcursor.h"

#include "db/error.h"
#include "values/money.h"
#include "values/text.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vtr::client {

using common::MessageIcon;

namespace {

using common::recordbar::kCancel;
using common::recordbar::kEdit;
using common::recordbar::kExit;
using common::recordbar::kFind;
using common::recordbar::kNew;
using common::recordbar::kSave;
// The row of the main grid that holds the invoice sub-grid. orderof also uses it, so every invoice
// control sorts after main rows 0 to 10.
constexpr int kInvoiceGridRow = 11;
// The number of main-grid columns the invoice sub-grid spans.
constexpr int kMainColumns = 8;

// Every tracking row in id order. It is opened at the first show and again each time Find replaces
// the rows.
const QString kTrackingRows = QStringLiteral("SELECT * FROM tracking ORDER BY tracking_ID");

using values::utf8;

// Reads any bound box: a multi-line area gives its plain text, and anything else is read as a
// QLineEdit.
QString boxtext(const QWidget* box)
{
    if (const auto* area = qobject_cast<const QPlainTextEdit*>(box))
        return area->toPlainText();
    return static_cast<const QLineEdit*>(box)->text();
}

// Turns a parser's result into a stored value or throws invalid_argument quoting the text. For
// example, text 12x with no number gives the message "12x" is not a number.
db::Value takenumber(const QString& text, const std::optional<std::int64_t>& number)
{
    if (!number)
        throw std::invalid_argument("\"" + utf8(text) + "\" is not a number");
    return *number;
}

common::RecordForm::Format formatof(Display display)
{
    switch (display) {
    case Display::Currency:
        // An empty currency box stores null; any other text must parse as money, or the parse
        // throws.
        return {showcurrency, [](const QString& text) -> db::Value {
                    return text.isEmpty() ? db::Value() : takenumber(text, values::takemoney(text));
                }};
    case Display::Count:
        // Counts show null as blank and otherwise as the stored integer. Unlike currency, empty
        // text is passed to takecount rather than turned into null.
        return {[](const db::Value& stored) {
                    return stored.isNull() ? QString() : QString::number(stored.toInt());
                },
                [](const QString& text) { return takenumber(text, takecount(text)); }};
    case Display::Text:
        break;
    }
    // Text columns get an empty Format.
    return {};
}

// The data-entry order of the controls: down the window, across each line, and through the
// invoice grid invoice by invoice.
int orderof(const Place& place)
{
    // Invoice keys are 1100 + column*10 + row, so column 1 row 2 gives 1112 and each invoice
    // column is finished before the next begins. Main keys are row*100 + column, so row 5 column 3
    // gives 503, which stays below 1100 for rows under 11.
    if (place.area == Place::Invoices)
        return kInvoiceGridRow * 100 + place.column * 10 + place.row;
    return place.row * 100 + place.column;
}

// Below its natural width the button narrows as far as its caption, so that the record bar
// fits a small screen whole.
void narrowtocaption(QPushButton& button)
{
    const QStyle& style = *button.style();
    const int caption = button.fontMetrics().horizontalAdvance(button.text().remove(u'&'));
    // The minimum width is the caption without its ampersand plus a margin and a frame on each
    // side. A caption 40 pixels wide with margin 6 and frame 2 gives 40 + 2*(6+2) = 56.
    button.setMinimumWidth(caption + 2 * (style.pixelMetric(QStyle::PM_ButtonMargin) +
                                          style.pixelMetric(QStyle::PM_DefaultFrameWidth)));
    // Preferred lets the layout shrink the button down to that minimum when the bar is short of
    // room.
    button.setSizePolicy(QSizePolicy::Preferred, button.sizePolicy().verticalPolicy());
}

// The scrolled fields. It asks for the room to show them all, where a scroll area would ask
// for a fixed share of the font's size.
class FieldArea : public QScrollArea
{
public:
    explicit FieldArea(QWidget* parent) : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
    }

    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        // The contents' own size hint plus the frame width on each side.
        return widget()->sizeHint() + QSize(frame, frame);
    }
};

} // namespace

// Makes the controls from their definitions and lays them out.
class frmtracking::Builder
{
public:
    explicit Builder(frmtracking& window)
        : w_(window), grid_(new QGridLayout), invoices_(new QGridLayout)
    {
    }

    void build()
    {
        // The button row comes first because RecordForm is given cmdbutton and lblreccount, which
        // must already exist. The text boxes then bind through form_, so form_ must be created
        // before them.
        buttonrow();
        w_.form_ = new common::RecordForm(
            w_, w_.program_,
            {w_.cmdbutton,
             common::kRecordBarMoves,
             w_.lblreccount,
             common::recordbarmasks(),
             {QStringLiteral("Record %1 of %2"), QStringLiteral("There are no records"),
              QStringLiteral("Adding a new record")}});
        const auto& colours = w_.program_.identity().colours;
        for (std::size_t i = 0; i < w_.txtbox.size(); ++i)
            w_.txtbox[i] = textbox(txtboxdefs()[i]);
        // The record number box is read-only and takes no focus, so arrange leaves it out of the
        // tab chain.
        common::showreadonly(*w_.txtbox[kRecord], colours);
        w_.txtbox[kRecord]->setFocusPolicy(Qt::NoFocus);
        for (std::size_t i = 0; i < w_.cmbbox.size(); ++i)
            w_.cmbbox[i] = list(cmbboxdefs()[i]);
        for (std::size_t i = 0; i < w_.mskdate.size(); ++i)
            w_.mskdate[i] = datebox(mskdatedefs()[i]);

        w_.txtsource = new QLineEdit(&w_);
        w_.txtsource->setProperty(common::kTagProperty, QStringLiteral("3"));
        w_.txtsource->setMaxLength(50);
        // Takes no focus, so it is never typed into; its text comes from the ".." picker or from
        // the current row, and arrange skips it for Tab.
        w_.txtsource->setFocusPolicy(Qt::NoFocus);
        labelled(QStringLiteral("Source"), w_.txtsource, {Place::Main, 5, 0});
        w_.cmdsource = button(QStringLiteral(".."), {Place::Main, 5, 2});
        // The ".." button is capped at the width of four dots.
        w_.cmdsource->setMaximumWidth(
            w_.cmdsource->fontMetrics().horizontalAdvance(QStringLiteral("....")));
        w_.cmdsourcedetails = button(QStringLiteral("Details"), {Place::Main, 5, 3});
        w_.chkbox = new QCheckBox(&w_);
        labelled(QStringLiteral("Complete"), w_.chkbox, {Place::Main, 0, 4});
        w_.cmdprtrecord = button(QStringLiteral("Print Record"), {Place::Main, 2, 4});
        w_.cmdaddnote = button(QStringLiteral("Add Note"), {Place::Main, 3, 4});
        w_.cmdviewnote = button(QStringLiteral("View Notes"), {Place::Main, 4, 4});
        w_.cmdhistory = button(QStringLiteral("History"), {Place::Main, 5, 4});

        invoiceheads();
        arrange();
        // Every lblfield slot must have been filled by label(), exactly one per call.
        Q_ASSERT(labels_ == w_.lblfield.size());
    }

private:
    QLabel* label(const QString& caption)
    {
        auto* made = new QLabel(caption, &w_);
        // Each new label takes the next lblfield slot, in the order the labels are made.
        w_.lblfield[labels_++] = made;
        return made;
    }

    void place(QWidget* control, const Place& where)
    {
        // Invoice controls go into the sub-grid at their own row and column. Main controls move
        // one column right, leaving the caption column free, and span where.span columns.
        if (where.area == Place::Invoices)
            invoices_->addWidget(control, where.row, where.column);
        else
            grid_->addWidget(control, where.row, where.column + 1, 1, where.span);
        placed_.emplace_back(orderof(where), control);
    }

    void labelled(const QString& caption, QWidget* control, const Place& where)
    {
        // Only main-area controls get their own caption label; invoice controls are labelled by
        // the heads invoiceheads makes.
        if (where.area == Place::Main)
            grid_->addWidget(label(caption), where.row, where.column);
        place(control, where);
    }

    QPushButton* button(const QString& caption, const Place& where)
    {
        auto* made = new QPushButton(caption, &w_);
        // Not auto-default, so pressing Enter in a field does not click whichever button last had
        // focus.
        made->setAutoDefault(false);
        // Buttons take their cell at the given column without the one-column shift used for placed
        // controls.
        grid_->addWidget(made, where.row, where.column);
        placed_.emplace_back(orderof(where), made);
        return made;
    }

    QWidget* textbox(const BoxDef& def)
    {
        QWidget* box = nullptr;
        if (def.multiline) {
            auto* area = new common::TextArea(def.maxlength, &w_);
            area->setMaximumHeight(area->fontMetrics().lineSpacing() * 4);
            w_.form_->bind(area, def.column, formatof(def.display));
            box = area;
        } else {
            auto* line = new QLineEdit(&w_);
            line->setMaxLength(def.maxlength);
            w_.form_->bind(line, def.column, formatof(def.display));
            box = line;
        }
        // An empty tag leaves the property unset.
        if (*def.tag != '\0')
            box->setProperty(common::kTagProperty, QString::fromLatin1(def.tag));
        labelled(QString::fromUtf8(def.caption), box, def.place);
        return box;
    }

    ListField* list(const ListDef& def)
    {
        auto* made = new ListField(&w_);
        made->setProperty(common::kTagProperty, QString::fromLatin1(def.tag));
        // The list keeps room for twelve characters whatever its entries are.
        made->setMinimumContentsLength(12);
        labelled(QString::fromUtf8(def.caption), made, def.place);
        return made;
    }

    MaskEdBox* datebox(const DateDef& def)
    {
        auto* made = new MaskEdBox(&w_);
        made->setProperty(common::kTagProperty, QStringLiteral("1"));
        labelled(QString::fromUtf8(def.caption), made, def.place);
        return made;
    }

    void invoiceheads()
    {
        // Row 0 holds the corner caption and the headings Invoice 1 to 6; column 0 below it holds
        // one caption per kInvoiceRows entry.
        invoices_->addWidget(label(QString::fromUtf8(kInvoiceCorner)), 0, 0);
        for (int k = 1; k <= 6; ++k)
            invoices_->addWidget(label(QStringLiteral("Invoice %1").arg(k)), 0, k);
        for (int r = 0; r < static_cast<int>(kInvoiceRows.size()); ++r)
            invoices_->addWidget(label(QString::fromUtf8(kInvoiceRows[r])), r + 1, 0);
        // The invoice sub-grid occupies one row of the main grid, spanning all kMainColumns
        // columns.
        grid_->addLayout(invoices_, kInvoiceGridRow, 0, 1, kMainColumns);
    }

    void buttonrow()
    {
        // The order must match the recordbar indices (kNew, kSave, kCancel, kEdit, kFind, kExit)
        // used to connect the buttons and by RecordForm.
        const std::array<const char*, 10> captions{
            "&New Record", "&Save", "&Cancel", "|<", "<", "&Edit", ">", ">|", "&Find", "E&xit"};
        bar_ = new QHBoxLayout;
        for (std::size_t i = 0; i < captions.size(); ++i) {
            w_.cmdbutton[i] = new QPushButton(QString::fromUtf8(captions[i]), &w_);
            w_.cmdbutton[i]->setAutoDefault(false);
            narrowtocaption(*w_.cmdbutton[i]);
            bar_->addWidget(w_.cmdbutton[i]);
            // The record-count label goes straight after Edit, between the backward and forward
            // moves, and takes the bar's spare width.
            if (i == kEdit)
                bar_->addWidget(w_.lblreccount, 1, Qt::AlignCenter);
        }
        w_.lblreccount->setAlignment(Qt::AlignCenter);
    }

    // Children in data-entry order: the field routines visit them so, and Tab follows it.
    void arrange()
    {
        auto* fields = new QWidget;
        fields->setLayout(grid_);
        // Never given less than it asks for: the area scrolls instead.
        fields->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        auto* area = new FieldArea(&w_);
        area->setWidget(fields);
        // The stable sort keeps construction order among controls with equal keys.
        std::stable_sort(placed_.begin(), placed_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        QWidget* previous = nullptr;
        for (const auto& [order, control] : placed_) {
            control->raise();
            // Controls that take no focus are still raised but are left out of the tab chain.
            if (control->focusPolicy() == Qt::NoFocus)
                continue;
            if (previous != nullptr)
                QWidget::setTabOrder(previous, control);
            previous = control;
        }
        // The record bar always follows the last focusable field in tab order.
        for (QPushButton* button : w_.cmdbutton) {
            button->raise();
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
        auto* layout = new QVBoxLayout(&w_);
        layout->addWidget(area);
        layout->addLayout(bar_);
        // Whatever moves the focus (Tab, a refused field), the control gets into view.
        connect(qApp, &QApplication::focusChanged, area, [area](QWidget*, QWidget* now) {
            if (now != nullptr && area->widget()->isAncestorOf(now))
                area->ensureWidgetVisible(now);
        });
    }

    frmtracking& w_;
    QGridLayout* grid_;
    QGridLayout* invoices_;
    QHBoxLayout* bar_ = nullptr;
    std::size_t labels_ = 0;
    std::vector<std::pair<int, QWidget*>> placed_;
};

frmtracking::frmtracking(common::Program& program, QWidget* parent)
    : QDialog(parent), lblreccount(new QLabel(this)), program_(program)
{
    setWindowTitle(QStringLiteral("Vantrel"));
    setModal(false);
    Builder(*this).build();
    // The window starts at its natural size, trimmed to the screen's free area. Through
    // FieldArea's size hint, that natural size covers the whole field grid.
    resize(sizeHint().boundedTo(screen()->availableGeometry().size()));
    // Whenever the form shows a position, showbrowsing brings the unbound controls into line with
    // it.
    connect(form_, &common::RecordForm::positionshown, this, &frmtracking::showbrowsing);
    connect(cmdbutton[kNew], &QPushButton::clicked, this, &frmtracking::newrecord);
    connect(cmdbutton[kSave], &QPushButton::clicked, this, &frmtracking::saverecord);
    connect(cmdbutton[kCancel], &QPushButton::clicked, this, &frmtracking::cancelrecord);
    connect(cmdbutton[kEdit], &QPushButton::clicked, this, &frmtracking::editrecord);
    connect(cmdbutton[kFind], &QPushButton::clicked, this, &frmtracking::findbyreference);
    connect(cmdbutton[kExit], &QPushButton::clicked, this, &frmtracking::exitwindow);
    connect(cmdsource, &QPushButton::clicked, this, &frmtracking::picksource);
    connect(cmdsourcedetails, &QPushButton::clicked, this, &frmtracking::sourcedetails);
    connect(cmdprtrecord, &QPushButton::clicked, this, &frmtracking::printrecord);
    connect(cmdaddnote, &QPushButton::clicked, this, &frmtracking::addnote);
    connect(cmdviewnote, &QPushButton::clicked, this, &frmtracking::viewnotes);
    connect(cmdhistory, &QPushButton::clicked, this, &frmtracking::viewhistory);
}

frmtracking::~frmtracking() = default;

void frmtracking::bindfields()
{
    // The form reads its bound boxes from mainrs, which must already be open.
    form_->setrecordset(*program_.mainrs);
}

void frmtracking::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Data is opened only on the first show. Later shows skip this until exitwindow clears
    // activated_.
    if (activated_)
        return;
    // A failed opening closes the window. The call is queued, so accept is not called from inside
    // showEvent.
    if (!common::runcommand(program_, this, [this] { opening(); }))
        QMetaObject::invokeMethod(this, &frmtracking::exitwindow, Qt::QueuedConnection);
}

void frmtracking::opening()
{
    const common::WaitCursor wait;
    // mainrs is shared through program_. This window fills it here and resets it in exitwindow.
    program_.mainrs = db::Recordset::open(program_.dbconn, utf8(kTrackingRows));
    account_ = db::Recordset::open(program_.dbconn,
                                   "SELECT * FROM userinfo Where login = ? COLLATE vtr_nocase",
                                   {utf8(program_.currentuser)});
    sourcenames_.emplace(program_.dbconn);
    // The lists are filled before the first record is shown in them.
    filllists();
    bindfields();
    // When startat_ holds an id, the form moves to that tracking_id once the rows are bound.
    if (startat_)
        form_->find("tracking_id", *startat_);
    cmdbutton[kNew]->setFocus();
    activated_ = true;
}

void frmtracking::filllists()
{
    for (std::size_t i = 0; i < cmbbox.size(); ++i)
        filllist(cmbboxdefs()[i].query, i);
}

void frmtracking::filllist(const char* sql, std::size_t index)
{
    db::Statement statement = program_.dbconn.prepare(sql);
    // Each list starts with kBlankEntry, followed by the first column of every row the query
    // returns.
    QStringList entries{kBlankEntry};
    while (statement.step())
        entries.append(QString::fromStdString(statement.column(0).toText()));
    cmbbox[index]->setentries(entries);
}

void frmtracking::showrecord()
{
    const db::Recordset& rs = rows();
    for (std::size_t i = 0; i < cmbbox.size(); ++i)
        cmbbox[i]->showvalue(QString::fromStdString(rs.field(cmbboxdefs()[i].column).toText()));
    common::showvalue(*txtsource, sourcenames_->nameof(rs.field("source_id")));
    for (std::size_t i = 0; i < mskdate.size(); ++i)
        mskdate[i]->setshown(showdate(rs.field(mskdatedefs()[i].column)));
    // Only a stored 1 ticks Complete; null or any other value leaves it clear.
    chkbox->setChecked(rs.field("complete").toInt() == 1);
}

void frmtracking::clearfields()
{
    for (ListField* list : cmbbox)
        list->showvalue({});
    for (MaskEdBox* date : mskdate)
        date->setshown(kEmptyDate);
    txtsource->clear();
    chkbox->setChecked(false);
}

void frmtracking::showbrowsing()
{
    const db::Recordset& rs = rows();
    // Before the first row, past the last or on a deleted row, the unbound controls are cleared
    // and the overdue marks removed.
    const bool onrecord = !rs.bof() && !rs.eof() && !rs.isDeleted();
    if (onrecord)
        showrecord();
    else
        clearfields();
    showoverdue(onrecord);
    cmdprtrecord->setEnabled(onrecord);
    // History needs both a current record and a history author in the program.
    cmdhistory->setEnabled(onrecord && program_.historyauthor().has_value());
    // Browsing always disables the edit-only controls; newrecord and editrecord enable the ones
    // they need.
    for (QWidget* control : std::initializer_list<QWidget*>{chkbox, cmdsource, cmdaddnote,
                                                            cmdviewnote, cmdsourcedetails})
        control->setEnabled(false);
}

namespace {

// Red for an overdue date, kept while the box is disabled for browsing.
void markoverdue(MaskEdBox& box, int days)
{
    const QColor wanted = days > 0
                              ? QColor(Qt::red)
                              : QApplication::palette().color(QPalette::Active, QPalette::Text);
    QPalette palette = box.palette();
    // The palette is set only when a colour differs, checking both the Active and Disabled groups,
    // so an unchanged box is left alone.
    if (palette.color(QPalette::Active, QPalette::Text) != wanted ||
        palette.color(QPalette::Disabled, QPalette::Text) != wanted) {
        // Set in all three groups, so the colour holds while the window is inactive as well as
        // while the box is disabled.
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, wanted);
        box.setPalette(palette);
    }
    // Three days gives "Overdue by 3 days", one day gives the singular, and zero or fewer clears
    // the tooltip.
    box.setToolTip(days <= 0   ? QString()
                   : days == 1 ? QStringLiteral("Overdue by 1 day")
                               : QStringLiteral("Overdue by %1 days").arg(days));
}

} // namespace

void frmtracking::showoverdue(bool onrecord)
{
    // Off a record late stays empty, so every date box goes back to normal.
    std::vector<schema::worklist::Late> late;
    if (onrecord) {
        const db::Recordset& rs = rows();
        late = schema::worklist::overdueDates(
            program_.dbconn, [&](const std::string& column) { return rs.field(column); }, today());
    }
    for (std::size_t i = 0; i < mskdate.size(); ++i) {
        // Each date box looks for its own column among the late ones; no match counts as zero
        // days.
        const auto found = std::find_if(late.begin(), late.end(), [&](const auto& l) {
            return l.column == mskdatedefs()[i].column;
        });
        markoverdue(*mskdate[i], found == late.end() ? 0 : found->days);
    }
}

bool frmtracking::checklogin()
{
    // Checked against the account row read at opening and this computer's name.
    const LoginCheck check = client::checklogin(*account_, computername(program_));
    if (check == LoginCheck::Passed)
        return true;
    program_.message(this, loginrefusal(check));
    return false;
}

bool frmtracking::checkrecordlock()
{
    // With no holder, the record is free to edit.
    const std::optional<QString> holder = lockholder(rows());
    if (!holder)
        return true;
    switch (offerrelease(*holder)) {
    case StaleLock::Kept:
        return false;
    case StaleLock::Released:
        // Read afresh: its program may have come back, or someone else taken the record.
        rows().refresh();
        if (const std::optional<QString> now = lockholder(rows())) {
            program_.message(this, lockedmessage(*now));
            return false;
        }
        return true;
    case StaleLock::Live:
        break;
    }
    program_.message(this, lockedmessage(*holder));
    return false;
}

frmtracking::StaleLock frmtracking::offerrelease(const QString& holder)
{
    // Without a session of this program, every lock is treated as live and refused.
    if (!program_.session)
        return StaleLock::Live;
    const std::int64_t record = rows().field("tracking_id").toInt();
    // The same cutoff judges the holder stale and bounds the release, so the release matches what
    // the user was asked about.
    const std::string cutoff = schema::staleCutoff(program_.dbconn);
    const std::optional<schema::Holder> session =
        schema::recordHolder(program_.dbconn, record, cutoff);
    // No holding session was found, or the one found is still active, so the lock stands.
    if (!session || !session->stale)
        return StaleLock::Live;
    // Only Yes releases the lock. Any other answer refuses the edit without a further message.
    if (program_.message(this, stalelockquestion(holder, *session)) != QMessageBox::Yes)
        return StaleLock::Kept;
    schema::releaseStaleLock(program_.dbconn, record, utf8(holder), session->session, cutoff);
    return StaleLock::Released;
}

bool frmtracking::lockrecord()
{
    const LockOutcome outcome =
        client::lockrecord(program_.dbconn, rows(), program_.currentuser, program_.session);
    switch (outcome.kind) {
    case LockOutcome::Locked:
        return true;
    case LockOutcome::HeldBy:
        program_.message(this, lockedmessage(outcome.holder));
        break;
    case LockOutcome::Changed:
        program_.message(this, {QStringLiteral("Record Changed"), MessageIcon::Exclamation,
                                QStringLiteral("Another user changed this record after it was "
                                               "shown here. It is now shown as it is; press Edit "
                                               "again to change it.")});
        break;
    case LockOutcome::Deleted:
        program_.message(this, {QStringLiteral("Record Deleted"), MessageIcon::Exclamation,
                                QStringLiteral("Another user deleted this record after it was "
                                               "shown here, so it cannot be edited.")});
        break;
    }
    // Every refusal redisplays the current position, which shows the row as lockrecord left it.
    form_->showposition();
    return false;
}

void frmtracking::unlockrecord()
{
    // The locked record's id is passed on together with whether View Notes is enabled.
    client::unlockrecord(program_.dbconn, editedid_, program_.currentuser, cmdviewnote->isEnabled(),
                         program_.session);
}

bool frmtracking::refusefield(QWidget* field, const QString& text)
{
    program_.message(this, {QStringLiteral("Data Error"), MessageIcon::Information, text});
    field->setFocus();
    // Returns false, so checks can end with return refusefield(...).
    return false;
}

bool frmtracking::checkdates()
{
    for (MaskEdBox* date : mskdate) {
        if (!isdateentry(date->shown()))
            return refusefield(date, QStringLiteral("You have entered an invalid date"));
    }
    return true;
}

bool frmtracking::checknumbers()
{
    const QString invalid = QStringLiteral("You have entered an invalid number");
    bool result = true;
    for (const std::size_t box : kCurrencyBoxes) {
        // Only the first bad amount is reported; the loop then stops.
        if (!isamountentry(boxtext(txtbox[box]))) {
            result = refusefield(txtbox[box], invalid);
            break;
        }
    }
    // Tested whatever the amounts gave, so two messages may come, the focus ending here.
    if (!iscountentry(boxtext(txtbox[kNoOfImages])))
        result = refusefield(txtbox[kNoOfImages], invalid);
    return result;
}

Entry frmtracking::entry() const
{
    // Collects what the unbound controls show, for writefields at save time.
    Entry entry;
    for (std::size_t i = 0; i < cmbbox.size(); ++i)
        entry.lists[i] = cmbbox[i]->currentText();
    for (std::size_t i = 0; i < mskdate.size(); ++i)
        entry.dates[i] = mskdate[i]->shown();
    entry.source = txtsource->text();
    entry.complete = chkbox->isChecked();
    entry.viewnotes = cmdviewnote->isEnabled();
    return entry;
}

void frmtracking::newrecord()
{
    common::runcommand(program_, this, [this] {
        if (!checklogin())
            return;
        // addnew runs first; clearfields then blanks the controls the form does not manage.
        form_->addnew();
        clearfields();
        chkbox->setEnabled(true);
        cmdsource->setEnabled(true);
        for (QWidget* control : std::initializer_list<QWidget*>{
                 cmdsourcedetails, cmdviewnote, cmdaddnote, cmdprtrecord, cmdhistory})
            control->setEnabled(false);
        // editing_ set to false marks an insert, so saving releases no lock.
        editing_ = false;
        txtbox[kReference]->setFocus();
    });
}

void frmtracking::saverecord()
{
    common::runcommand(program_, this, [this] {
        // The checks stop at the first failure, in this order: login, required fields, dates,
        // numbers.
        if (!checklogin() || !common::checkrequired(*this, program_.platform().messages) ||
            !checkdates() || !checknumbers())
            return;
        // Taken before save starts, together with editing_, so the callback writes what was on
        // screen when Save was pressed.
        const Entry typed = entry();
        const bool wasediting = editing_;
        try {
            form_->save(
                [&](db::Recordset& rs) {
                    writefields(rs, program_.dbconn, typed, wasediting);
                    // The lock release is written in the same save callback as the fields, and
                    // only for an edit made with a session.
                    if (wasediting && program_.session)
                        schema::lockReleased(program_.dbconn, editedid_, *program_.session);
                },
                common::RecordForm::AfterSave::RereadShowingNew);
        } catch (const SourceMissing& missing) {
            // A source that has gone since it was picked leaves the window in its current mode,
            // with focus on the picker.
            program_.message(this, {QStringLiteral("Data Error"), MessageIcon::Exclamation,
                                    QStringLiteral("There is no longer a source called %1; "
                                                   "please pick the source again")
                                        .arg(missing.name())});
            cmdsource->setFocus();
            return;
        }
        editing_ = false;
        cmdbutton[kNew]->setFocus();
    });
}

void frmtracking::cancelrecord()
{
    common::runcommand(program_, this, [this] {
        // Pending changes are dropped before the lock is released, and the rows are then requeried
        // so the window shows what is stored.
        rows().cancelUpdate();
        if (editing_)
            unlockrecord();
        editing_ = false;
        rows().requery();
        form_->showposition();
        cmdbutton[kNew]->setFocus();
    });
}

void frmtracking::editrecord()
{
    common::runcommand(program_, this, [this] {
        if (!checklogin() || !checkrecordlock())
            return;
        // The id is kept before locking, so unlockrecord and save release the same record even if
        // the shown row moves.
        editedid_ = rows().field("tracking_id").toInt();
        if (!lockrecord())
            return;
        form_->edit();
        chkbox->setEnabled(true);
        cmdsource->setEnabled(true);
        // View Notes is enabled only when the row's hasnotes text is exactly "1".
        cmdviewnote->setEnabled(rows().field("hasnotes").toText() == "1");
        cmdsourcedetails->setEnabled(true);
        cmdaddnote->setEnabled(true);
        cmdprtrecord->setEnabled(true);
        cmdhistory->setEnabled(false);
        editing_ = true;
        cmbbox[kStatus]->setFocus();
    });
}

void frmtracking::findbyreference()
{
    common::runcommand(program_, this, [this] {
        // The rows stay open until the new ones replace them, so a failed find leaves the
        // window on what it showed.
        const int remembered = rows().recordCount() > 0 ? rows().absolutePosition() : 0;
        const QString chosen = common::showfind(
            program_, this, QStringLiteral("Please enter the first part of the reference number"),
            QStringLiteral("SELECT reference FROM tracking ORDER BY tracking_ID"));
        const common::WaitCursor wait;
        *program_.mainrs = db::Recordset::open(program_.dbconn, utf8(kTrackingRows));
        if (chosen.isEmpty()) {
            // Clamped to the new count: position 40 with 35 rows now open goes to 35.
            if (remembered > 0)
                rows().setAbsolutePosition(std::min(remembered, rows().recordCount()));
            form_->showposition();
        } else if (!form_->find("reference", utf8(chosen))) {
            program_.message(
                this, {QStringLiteral("Find Record"), MessageIcon::Information,
                       QStringLiteral("No record has the reference %1 any longer").arg(chosen)});
        }
        cmdbutton[kNew]->setFocus();
    });
}

void frmtracking::exitwindow()
{
    // Releases the account row, the source names and the shared rows, and clears activated_ so a
    // later show opens them afresh.
    account_.reset();
    sourcenames_.reset();
    program_.mainrs.reset();
    activated_ = false;
    QDialog::accept();
}

void frmtracking::reject()
{
    // Escape and the close button exit only when form_->mayclose agrees.
    if (form_->mayclose())
        exitwindow();
}

void frmtracking::picksource()
{
    common::runcommand(program_, this, [this] {
        const QString chosen = common::showfind(
            program_, this, QStringLiteral("Please select a source"),
            QStringLiteral("Select name From source order by name COLLATE vtr_nocase"));
        if (chosen.isEmpty())
            return;
        // Only the name is shown. It later reaches writefields as entry.source, where a missing
        // source raises SourceMissing.
        common::showvalue(*txtsource, chosen);
        cmdsourcedetails->setEnabled(true);
    });
}

void frmtracking::sourcedetails()
{
    common::runcommand(program_, this, [this] {
        frmsource window(program_, this);
        // The source is looked up by the name shown.
        window.srcid(txtsource->text());
        window.exec();
    });
}

void frmtracking::printrecord()
{
    runreport(program_, this, QStringLiteral("recdets.rpt"), recordnumber());
}

void frmtracking::addnote()
{
    common::runcommand(program_, this, [this] {
        frmaddnote window(program_, this);
        window.recnum(recordnumber());
        // A saved note enables View Notes in this window at once.
        connect(&window, &frmaddnote::notesaved, cmdviewnote,
                [this] { cmdviewnote->setEnabled(true); });
        window.exec();
    });
}

void frmtracking::viewnotes()
{
    common::runcommand(program_, this, [this] {
        frmviewnotes window(program_, this);
        window.recnum(recordnumber());
        window.exec();
    });
}

void frmtracking::viewhistory()
{
    // The history is looked up by the table name and the record number as text.
    common::showhistory(program_, this, QStringLiteral("record ") + recordnumber(), "tracking",
                        utf8(recordnumber()));
}

db::Recordset& frmtracking::rows() const
{
    // Callers rely on mainrs being open, which holds from opening until exitwindow.
    return *program_.mainrs;
}

QString frmtracking::recordnumber() const
{
    // The record number is read from the read-only record box, not from the rows.
    return boxtext(txtbox[kRecord]);
}

} // namespace vtr::client
