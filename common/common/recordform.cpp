/*
 * Drives a data window through browsing, adding and editing over one record set. The constructor
 * wires the four move buttons and their keys, and bind registers the boxes that fill loads with
 * column values. showposition, unlock, save and cancel switch the field modes, button mask and
 * counter between states. setrecordset must come before any move, fill or save, since each goes
 * through rs_.
 */
#include "common/recordform.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/history.h"
#include "common/program.h"
#include "common/showvalue.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace vtr::common {

RecordForm::RecordForm(QWidget& window, Program& program, RecordBar bar)
    : QObject(&window), window_(window), program_(program), bar_(std::move(bar))
{
    fitcounter();
    connectmove(bar_.moves.first, &db::Recordset::moveFirst, QKeySequence(Qt::CTRL | Qt::Key_Home),
                QStringLiteral("First record"));
    connectmove(bar_.moves.previous, &db::Recordset::movePrevious, QKeySequence(Qt::Key_PageUp),
                QStringLiteral("Previous record"));
    connectmove(bar_.moves.next, &db::Recordset::moveNext, QKeySequence(Qt::Key_PageDown),
                QStringLiteral("Next record"));
    connectmove(bar_.moves.last, &db::Recordset::moveLast, QKeySequence(Qt::CTRL | Qt::Key_End),
                QStringLiteral("Last record"));
}

void RecordForm::connectmove(std::size_t index, void (db::Recordset::*step)(),
                             const QKeySequence& key, const QString& what)
{
    QPushButton* button = bar_.cmdbutton[index];
    // The step is captured by value. move runs it inside runcommand, so a failed move is reported
    // rather than escaping the slot.
    connect(button, &QPushButton::clicked, this, [this, step] { move(step); });
    // Owned by the button, so the key is free for the focused control (a list's Page Down)
    // while the button is disabled.
    auto* shortcut = new QShortcut(key, button);
    connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    button->setToolTip(QStringLiteral("%1 (%2)").arg(what, key.toString(QKeySequence::NativeText)));
}

namespace {

QString boxtext(const QWidget& box)
{
    // Any box that is not a QPlainTextEdit is taken as a QLineEdit, the only other kind bind
    // accepts.
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(&box))
        return plain->toPlainText();
    return static_cast<const QLineEdit&>(box).text();
}

// The digit the font draws widest.
QChar widestdigit(const QFontMetrics& metrics)
{
    QChar widest = u'0';
    // Each of 1 to 9 is compared with the widest so far, so the first of several equally wide
    // digits wins. With digits of one width that is 0.
    for (char16_t digit = u'1'; digit <= u'9'; ++digit) {
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    }
    return widest;
}

void setboxtext(QWidget& box, const QString& text)
{
    auto* plain = qobject_cast<QPlainTextEdit*>(&box);
    if (plain == nullptr) {
        // Line edits go through showvalue, which also keeps their text read from the start.
        showvalue(static_cast<QLineEdit&>(box), text);
        return;
    }
    // Setting a box lays its text out again even when it is not seen: a move through
    // records leaves the boxes that show the same alone.
    if (plain->toPlainText() != text)
        plain->setPlainText(text);
}

} // namespace

void RecordForm::bind(QLineEdit* box, std::string column, Format format)
{
    bindbox(box, std::move(column), std::move(format));
}

void RecordForm::bind(QPlainTextEdit* box, std::string column, Format format)
{
    bindbox(box, std::move(column), std::move(format));
}

void RecordForm::bindbox(QWidget* box, std::string column, Format format)
{
    // Binding a box that is already bound replaces its column and format and clears its filled
    // text, so a box is never listed twice.
    const auto bound = std::find_if(bound_.begin(), bound_.end(),
                                    [box](const Binding& binding) { return binding.box == box; });
    if (bound != bound_.end())
        *bound = {box, std::move(column), std::move(format), {}};
    else
        bound_.push_back({box, std::move(column), std::move(format), {}});
}

QString RecordForm::Binding::shown(const db::Value& value) const
{
    // Without a show function the value's own text is shown. typed likewise stores the box text as
    // a plain text value when there is no take function.
    return format.show ? format.show(value) : QString::fromStdString(value.toText());
}

db::Value RecordForm::Binding::typed() const
{
    const QString text = boxtext(*box);
    return format.take ? format.take(text) : db::Value(text.toStdString());
}

void RecordForm::setrecordset(db::Recordset& recordset)
{
    rs_ = &recordset;
    showposition();
}

void RecordForm::move(void (db::Recordset::*step)())
{
    runcommand(program_, &window_, [&] {
        (rs_->*step)();
        showposition();
    });
}

void RecordForm::fill()
{
    // Boxes show the row while one is being added or edited, or when the cursor is on a live row.
    // Before the first row, after the last or on a deleted row, they are emptied.
    const bool onRow = rs_->editMode() != db::Recordset::EditMode::None ||
                       (!rs_->bof() && !rs_->eof() && !rs_->isDeleted());
    for (Binding& binding : bound_) {
        setboxtext(*binding.box, onRow ? binding.shown(rs_->field(binding.column)) : QString());
        binding.filled = boxtext(*binding.box);
    }
}

void RecordForm::showposition()
{
    state_ = State::Browsing;
    fill();
    // Only unlock() changes the field modes, so they are set again only after it.
    if (!fieldslocked_)
        setfieldmodes(window_, true, program_.identity().colours);
    fieldslocked_ = true;
    const int position = rs_->absolutePosition();
    const int count = rs_->recordCount();
    // With the standard masks, position 3 of 3 takes the last mask, which disables Next and Last.
    // A position outside the records gives an empty mask and leaves the buttons unchanged.
    setbuttons(bar_.cmdbutton, bar_.masks.browsing(position, count));
    // With the position text "User %1 of %2", row 3 of 12 shows "User 3 of 12".
    bar_.counter->setText(count == 0 ? bar_.texts.empty
                                     : bar_.texts.position.arg(position).arg(count));
    emit positionshown();
}

void RecordForm::fitcounter()
{
    // As many digits as a record number has: no desk keeps more records than that.
    constexpr int kDigits = 8;
    QLabel& counter = *bar_.counter;
    // Eight of the widest digit fill both %1 and %2, so the position text is measured at its
    // widest.
    const QString number(kDigits, widestdigit(counter.fontMetrics()));
    QSize size;
    for (const QString& text :
         {bar_.texts.empty, bar_.texts.adding, bar_.texts.position.arg(number, number)}) {
        counter.setText(text);
        size = size.expandedTo(counter.sizeHint());
    }
    counter.clear();
    // Fixed both ways, a new text does not even ask the window to lay itself out again.
    counter.setFixedSize(size);
}

void RecordForm::unlock(State state)
{
    state_ = state;
    // Cleared so that the next showposition sets the browsing field modes again.
    fieldslocked_ = false;
    setfieldmodes(window_, false, program_.identity().colours);
    setbuttons(bar_.cmdbutton, bar_.masks.editing);
}

void RecordForm::addnew(const Fields& initial)
{
    // The new row exists before its initial fields are set, and fill shows them in the boxes
    // before they are unlocked.
    rs_->addNew();
    for (const auto& [column, value] : initial)
        rs_->setField(column, value);
    fill();
    unlock(State::Adding);
    bar_.counter->setText(bar_.texts.adding);
}

void RecordForm::edit(std::initializer_list<QWidget*> fixed)
{
    unlock(State::Editing);
    for (QWidget* control : fixed)
        showreadonly(*control, program_.identity().colours);
}

void RecordForm::save(const std::function<void(db::Recordset&)>& complete, AfterSave after)
{
    for (const Binding& binding : bound_) {
        // Only what was typed is written, so the update names no column it did not change.
        if (boxtext(*binding.box) != binding.filled)
            rs_->setField(binding.column, binding.typed());
    }
    // If this throws, save leaves before state_ is read, so the form stays in its adding or
    // editing state.
    updatewithhistory(program_, *rs_, complete);
    const bool added = state_ == State::Adding;
    // A failed read back is retried once, and only when the connection was lost. Any other
    // failure, or a second one, is reported as a saved record that could not be read back.
    try {
        reread(after, added);
    } catch (const db::Error& first) {
        try {
            // A lost connection is made again by the next operation.
            if (first.kind() != db::ErrorKind::Lost)
                throw;
            reread(after, added);
        } catch (const db::Error& error) {
            program_.message(&window_,
                             {QStringLiteral("Record Saved"), MessageIcon::Exclamation,
                              QStringLiteral("Your record was saved, but the records could not "
                                             "be read back afterwards. Please close this window "
                                             "and open it again to see them."),
                              QMessageBox::Ok, QString::fromStdString(error.what())});
        }
    }
    // Reached whether or not the read back succeeded, so every store that succeeds returns the
    // window to browsing.
    showposition();
}

void RecordForm::reread(AfterSave after, bool added)
{
    // Without a requery, a new record is followed by the first one and an edited record stays
    // current.
    if (after == AfterSave::KeepRecords) {
        if (added)
            rs_->moveFirst();
        return;
    }
    rs_->requery();
    if (after == AfterSave::RereadShowingNew && added && rs_->recordCount() > 0)
        rs_->moveLast();
}

void RecordForm::cancel()
{
    rs_->cancelUpdate();
    rs_->moveFirst();
    showposition();
}

bool RecordForm::find(std::string_view column, const db::Value& value)
{
    // The shown position is kept so it can be restored, since the search starts after a move to
    // the first record.
    const int shown = rs_->absolutePosition();
    rs_->moveFirst();
    const bool found = rs_->find(column, value);
    if (!found)
        rs_->setAbsolutePosition(shown);
    showposition();
    return found;
}

bool RecordForm::mayclose() const
{
    if (state_ == State::Browsing)
        return true;
    program_.message(&window_, {QStringLiteral("Vantrel"), MessageIcon::Information,
                                QStringLiteral("Please save or cancel the record you are working "
                                               "on before you close this window")});
    return false;
}

} // namespace vtr::common
