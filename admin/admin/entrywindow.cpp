/*
 * Implements the shared base of the source and agent windows. A subclass constructor calls addbox
 * for each field and then open, which builds the button row, binds each named column to its box
 * and opens the program's shared record set. RecordForm drives the browse, add and edit states.
 * Each bar button comes back here. Save runs the name and telephone rules, then the subclass's
 * completeentry, and gives a new record its number from a sysinfo counter. The shared record set
 * program_.mainrs is replaced in open and released in closeEvent.
 */
#include "admin/entrywindow.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/frmfind.h"
#include "common/frmhistory.h"
#include "common/program.h"
#include "common/textarea.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace vtr::admin {

using common::MessageIcon;
namespace recordbar = common::recordbar;

namespace {

// The number the new record gets; the counter moves on in the caller's write transaction.
// It moves before it is read, so no other station can read the same number: on the server the
// UPDATE holds the row's lock until commit, and a second station's UPDATE waits for it and
// then adds to the committed value; the file's writers hold the whole file from the start.
db::Value takenumber(db::Connection& connection, const std::string& counter)
{
    // The counter's column name is joined into the SQL text, so it is quoted; the same quoted name
    // is used in the UPDATE and in the SELECT.
    const std::string name = db::quoteName(counter);
    // An update that changes no rows means sysinfo has no row to count from.
    if (connection.execute("UPDATE sysinfo SET " + name + " = " + name + " + 1") == 0)
        throw std::runtime_error("The system information record is missing, so the new record "
                                 "cannot be given a number.");
    // Reads the value back less one: a counter that stood at 7 becomes 8, and this record gets 7.
    return connection.scalar("SELECT " + name + " - 1 FROM sysinfo");
}

// Pairs a column that validphone checks with the words the refusal message uses for it.
struct PhoneRule
{
    const char* column;
    const char* what;
};

// An empty box passes its rule, so the optional numbers need no test of their own.
constexpr std::array<PhoneRule, 4> kPhones{{{"tel", "telephone number"},
                                            {"alttel", "alternate telephone number"},
                                            {"fax", "fax number"},
                                            {"altfax", "alternate fax number"}}};

// The box of `fields` that shows `column`; every window has each column the rules name.
std::size_t boxof(std::span<const EntryField> fields, std::string_view column)
{
    // Compares the column text, not the pointers, so a rule's literal matches the field table's
    // literal whichever string storage each uses.
    const auto field = std::find_if(fields.begin(), fields.end(), [column](const EntryField& f) {
        return std::string_view(f.column) == column;
    });
    // Reached only when a rule names a column that this window's field table does not list.
    if (field == fields.end())
        throw std::logic_error("No box shows the column " + std::string(column));
    return field->box;
}

QWidget* makebox(const EntryField& field, QWidget* parent)
{
    // A note becomes a multi-line TextArea four lines tall that takes the length limit at
    // construction; every other field becomes a QLineEdit held to maxlength.
    if (field.note) {
        auto* area = new common::TextArea(field.maxlength, parent);
        area->setMaximumHeight(area->fontMetrics().lineSpacing() * 4);
        return area;
    }
    auto* line = new QLineEdit(parent);
    line->setMaxLength(field.maxlength);
    return line;
}

void bindbox(common::RecordForm& form, QWidget* box, const char* column)
{
    // Anything that is not a QPlainTextEdit is taken to be a QLineEdit, the only other kind of box
    // makebox makes.
    if (auto* area = qobject_cast<QPlainTextEdit*>(box))
        form.bind(area, column);
    else
        form.bind(static_cast<QLineEdit*>(box), column);
}

} // namespace

// The grid is added before the count label. The button row is added later by buildbar, so it lands
// under the label.
EntryWindow::EntryWindow(common::Program& program, EntryKind kind, QWidget* parent)
    : QWidget(parent), lblreccount(new QLabel(this)), program_(program), kind_(std::move(kind)),
      grid_(new QGridLayout)
{
    setWindowTitle(kind_.title);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid_);
    layout->addWidget(lblreccount);
}

// Creates form_. Until open has run it, form_ is null, so no slot that uses the form may run
// before then. The captions follow the recordbar indices, from Add at 0 to Exit at 9.
void EntryWindow::buildbar()
{
    // Made after the fields, so Tab reaches the fields first.
    const std::array<QString, 10> captions{kind_.addcaption,          QStringLiteral("&Save"),
                                           QStringLiteral("&Cancel"), QStringLiteral("|<"),
                                           QStringLiteral("<"),       QStringLiteral("&Edit"),
                                           QStringLiteral(">"),       QStringLiteral(">|"),
                                           QStringLiteral("&Find"),   QStringLiteral("E&xit")};
    auto* bar = new QHBoxLayout;
    for (std::size_t i = 0; i < cmdbutton.size(); ++i) {
        cmdbutton[i] = new QPushButton(captions[i], this);
        bar->addWidget(cmdbutton[i]);
    }
    cmdhistory = new QPushButton(QStringLiteral("History"), this);
    bar->addWidget(cmdhistory);
    // layout() is the QVBoxLayout made in the constructor, so the cast holds.
    static_cast<QVBoxLayout*>(layout())->addLayout(bar);

    // The form gets the ten buttons, the moves they make, the count label, the masks that enable
    // the buttons in each state, and the window's counter texts.
    form_ = new common::RecordForm(
        *this, program_,
        {cmdbutton, common::kRecordBarMoves, lblreccount, common::recordbarmasks(), kind_.texts});
    // Both handlers run for every position shown: showrecord lets a subclass fill its own
    // controls, and showhistorystate decides whether History can be pressed.
    connect(form_, &common::RecordForm::positionshown, this, &EntryWindow::showrecord);
    connect(form_, &common::RecordForm::positionshown, this, &EntryWindow::showhistorystate);
    connect(cmdhistory, &QPushButton::clicked, this, &EntryWindow::viewhistory);
    connect(cmdbutton[recordbar::kNew], &QPushButton::clicked, this, &EntryWindow::addentry);
    connect(cmdbutton[recordbar::kSave], &QPushButton::clicked, this, &EntryWindow::saveentry);
    connect(cmdbutton[recordbar::kCancel], &QPushButton::clicked, this, &EntryWindow::cancelentry);
    connect(cmdbutton[recordbar::kEdit], &QPushButton::clicked, this, &EntryWindow::editentry);
    connect(cmdbutton[recordbar::kFind], &QPushButton::clicked, this, &EntryWindow::findentry);
    // Exit goes through close, so the mayclose check in closeEvent applies to it as well.
    connect(cmdbutton[recordbar::kExit], &QPushButton::clicked, this, &EntryWindow::close);
}

// Places two caption and control pairs on each grid row: column_ flips between 0 and 2. For
// example, the first pair takes columns 0 and 1 of row 0, the second takes columns 2 and 3, and
// the third starts row 1.
QLabel* EntryWindow::addfield(const QString& caption, QWidget* control)
{
    auto* label = new QLabel(caption, this);
    grid_->addWidget(label, row_, column_);
    grid_->addWidget(control, row_, column_ + 1);
    column_ = column_ == 0 ? 2 : 0;
    if (column_ == 0)
        ++row_;
    return label;
}

// The box is stored at the field's box index, not at its place in the table, so a table may list
// boxes out of index order.
QLabel* EntryWindow::addbox(const EntryField& field, std::span<QWidget*> txtbox)
{
    QWidget* box = makebox(field, this);
    txtbox[field.box] = box;
    const QString tag = QString::fromUtf8(field.tag);
    // An untagged field is a read-out: it is drawn read-only, and click focus keeps it out of the
    // Tab order.
    if (tag.isEmpty()) {
        common::showreadonly(*box, program_.identity().colours);
        box->setFocusPolicy(Qt::ClickFocus);
    } else {
        box->setProperty(common::kTagProperty, tag);
    }
    const QString caption = QString::fromUtf8(field.caption);
    if (!field.note)
        return addfield(caption, box);
    // A note starts at column 0 of a fresh row, skipping a half-filled row, and spans columns 1 to
    // 3. Incrementing row_ afterwards means the next field also starts on a new row.
    if (column_ != 0)
        ++row_;
    column_ = 0;
    auto* label = new QLabel(caption, this);
    grid_->addWidget(label, row_, 0);
    grid_->addWidget(box, row_++, 1, 1, 3);
    return label;
}

// Keeps views of the caller's box and field arrays, not copies.
void EntryWindow::open(std::span<QWidget* const> txtbox, std::span<const EntryField> fields)
{
    buildbar();
    txtbox_ = txtbox;
    fields_ = fields;
    for (const EntryField& field : fields) {
        // The column of box kName becomes the name column used by find, the history title and the
        // duplicate check.
        if (field.box == kName)
            namecolumn_ = field.column;
        // A field with an empty column is not bound; the subclass fills that box itself.
        if (*field.column != '\0')
            bindbox(*form_, txtbox[field.box], field.column);
    }
    // Replaces whatever the shared record set held before; closeEvent releases it.
    program_.mainrs = db::Recordset::open(program_.dbconn, kind_.select);
    form_->setrecordset(*program_.mainrs);
    cmdbutton[recordbar::kNew]->setFocus();
}

// History can be pressed only on a current record, not before the first, after the last or on a
// deleted one, and only when the program has a history author.
void EntryWindow::showhistorystate()
{
    const db::Recordset& rs = *program_.mainrs;
    cmdhistory->setEnabled(!rs.bof() && !rs.eof() && !rs.isDeleted() &&
                           program_.historyauthor().has_value());
}

// The history title is the noun and the name, for example "agent" followed by the company; the
// table and the id identify the record.
void EntryWindow::viewhistory()
{
    const db::Recordset& rs = *program_.mainrs;
    common::showhistory(program_, this,
                        kind_.noun + u' ' + QString::fromStdString(rs.field(namecolumn_).toText()),
                        rs.table(), rs.field(kind_.idcolumn).toText());
}

// History stays disabled while the new record is being entered. Focus goes to the name, since only
// a new record may set it.
void EntryWindow::addentry()
{
    common::runcommand(program_, this, [this] {
        form_->addnew();
        cmdhistory->setEnabled(false);
        startentry();
        txtbox_[kName]->setFocus();
    });
}

// Passes the name box to edit, keeping with a name that never changes once saved. Focus then goes
// to box 1, the first box after the name.
void EntryWindow::editentry()
{
    form_->edit({txtbox_[kName]});
    cmdhistory->setEnabled(false);
    startentry();
    txtbox_[1]->setFocus();
}

// Always returns false, so a check can end with return refuse(...).
bool EntryWindow::refuse(std::size_t box, const QString& text)
{
    program_.message(this, {QStringLiteral("Data error"), MessageIcon::Information, text});
    txtbox_[box]->setFocus();
    return false;
}

// Keeps the order of kPhones: on the agent window this yields boxes 6, 7, 8 and 9.
std::array<std::size_t, 4> EntryWindow::phoneboxes() const
{
    std::array<std::size_t, kPhones.size()> boxes{};
    std::transform(kPhones.begin(), kPhones.end(), boxes.begin(),
                   [this](const PhoneRule& rule) { return boxof(fields_, rule.column); });
    return boxes;
}

QLineEdit* EntryWindow::line(std::size_t box) const
{
    return static_cast<QLineEdit*>(txtbox_[box]);
}

// Checks run in a fixed order, and the first failure refuses and focuses its box: required fields,
// then a duplicate name when adding, then the name's characters, then each telephone and fax
// number.
bool EntryWindow::valid()
{
    if (!common::checkrequired(*this, program_.platform().messages))
        return false;
    const QString name = line(kName)->text();
    // Only a new record is checked for a duplicate, since an edit does not change the name. The
    // typed name is bound as a parameter, while the table and column are joined into the SQL text.
    if (form_->state() == common::RecordForm::State::Adding) {
        // Names compare letter case aside, for every letter.
        const bool used =
            program_.dbconn
                .scalar("SELECT count(*) FROM " + form_->recordset().table() + " WHERE " +
                            db::quoteName(namecolumn_) + " = ? COLLATE vtr_nocase",
                        {name.toStdString()})
                .toInt() > 0;
        if (used)
            return refuse(
                kName,
                QStringLiteral("The %1 you have entered is already being used").arg(kind_.noun));
    }
    if (!common::validname(name))
        return refuse(kName, QStringLiteral("The %1 you have entered is not valid, please read "
                                            "the manual for more information")
                                 .arg(kind_.noun));
    for (const PhoneRule& rule : kPhones) {
        const std::size_t box = boxof(fields_, rule.column);
        if (!common::validphone(line(box)->text()))
            return refuse(box, QStringLiteral("The %1 you have entered is not valid, please "
                                              "read the manual for more information")
                                   .arg(QString::fromUtf8(rule.what)));
    }
    return true;
}

// A save needs both valid and the subclass's completeentry; either can stop it and has already
// told the user why.
void EntryWindow::saveentry()
{
    common::runcommand(program_, this, [this] {
        if (!valid() || !completeentry())
            return;
        // Read before save, which ends the adding state.
        const bool adding = form_->state() == common::RecordForm::State::Adding;
        form_->save(
            [this, adding](db::Recordset& rs) {
                if (adding)
                    rs.setField(kind_.idcolumn, takenumber(program_.dbconn, kind_.counter));
            },
            kind_.aftersave);
        cmdbutton[recordbar::kNew]->setFocus();
    });
}

void EntryWindow::cancelentry()
{
    common::runcommand(program_, this, [this] {
        form_->cancel();
        cmdbutton[recordbar::kNew]->setFocus();
    });
}

void EntryWindow::findentry()
{
    common::runcommand(program_, this, [this] {
        const QString chosen = common::showfind(program_, this, kind_.findcaption, kind_.findsql);
        // An empty choice redraws the current position and stops.
        if (chosen.isEmpty()) {
            form_->showposition();
            return;
        }
        // Find fails when the chosen name is not in this window's record set, which was read when
        // the window opened.
        if (!form_->find(namecolumn_, chosen.toStdString()))
            program_.message(this, {QStringLiteral("Find Record"), MessageIcon::Information,
                                    QStringLiteral("%1 was added by another user after this window "
                                                   "was opened; close the window and open it again "
                                                   "to see it.")
                                        .arg(chosen)});
    });
}

void EntryWindow::closeEvent(QCloseEvent* event)
{
    // When the form refuses to close, the event is ignored and the window stays open with its
    // record set.
    if (!form_->mayclose()) {
        event->ignore();
        return;
    }
    // Releases the shared record set before the window closes.
    program_.mainrs.reset();
    QWidget::closeEvent(event);
}

} // namespace vtr::admin
