#pragma once

#include "common/recordbar.h"

#include "db/recordset.h"

#include <QObject>
#include <QString>

#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QKeySequence;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace vtr::common {

class Program;

// The counter line of a record window.
struct CounterTexts
{
    QString position; // "%1" the 1-based position, "%2" the count: "User %1 of %2"
    QString empty;    // no records
    QString adding;   // while a new record is being added
};

// A window's button row over the records of one record set. The move buttons also answer
// Ctrl+Home, Page Up, Page Down and Ctrl+End.
struct RecordBar
{
    std::span<QPushButton* const> cmdbutton;
    MoveButtons moves;
    // Given the width of the longest text it can show, so that no new text lays the window
    // out again or moves the buttons beside it.
    QLabel* counter;
    RecordMasks masks;
    CounterTexts texts;
};

// The browsing, adding and editing states of a data window over one record set: its record
// bar (masks and moves), its counter and its bound text boxes. The window keeps the record
// set open and brings the commands that differ between windows (validation, what Save
// writes beyond the bound boxes); moves are handled here, their failures reported.
class RecordForm : public QObject
{
    Q_OBJECT

public:
    enum class State { Browsing, Adding, Editing };
    using Fields = std::vector<std::pair<std::string, db::Value>>;
    // What the records show after a save: a new record is followed by the first one, an
    // edited record stays shown; or the records are read afresh from the first one; or read
    // afresh with a new record shown (the last, its number the highest) and an edited one
    // followed by the first.
    enum class AfterSave { KeepRecords, Reread, RereadShowingNew };
    // How a bound box shows its column's value and takes typed text back; the column's text
    // unchanged when empty.
    struct Format
    {
        std::function<QString(const db::Value&)> show;
        std::function<db::Value(const QString&)> take;
    };

    RecordForm(QWidget& window, Program& program, RecordBar bar);

    // `box` shows `column` of the shown row, in place of what it showed before; save() writes
    // what was typed into it.
    void bind(QLineEdit* box, std::string column, Format format = {});
    void bind(QPlainTextEdit* box, std::string column, Format format = {});
    // Works on `recordset` from now on. It must outlive its use here.
    void setrecordset(db::Recordset& recordset);
    db::Recordset& recordset() const { return *rs_; }

    State state() const { return state_; }

    // Browsing: shows the current row read-only, with the mask and counter for its position.
    void showposition();
    // Starts a new record holding `initial`; the bound boxes are unlocked.
    void addnew(const Fields& initial = {});
    // Unlocks the bound boxes over the shown record, except `fixed`, which stay read-only in
    // the browsing colour: a key never changes once saved.
    void edit(std::initializer_list<QWidget*> fixed = {});
    // Stores the typed values (a new record, or the changed boxes of the shown one), then
    // browses as `after` says. `complete` sets what else the record holds, in the same write
    // transaction as the store, so a number it takes from a counter is never given twice.
    // Throws db::Error (or what `complete` throws) with the edit still pending and nothing
    // stored when the database refuses it. Once stored, a failure to read the records back
    // is told as that, never as a failed save.
    void save(const std::function<void(db::Recordset&)>& complete = {},
              AfterSave after = AfterSave::KeepRecords);
    // Drops what was typed or the new record and browses from the first record.
    void cancel();
    // Browses the first record whose `column` holds `value` (text compares without regard to
    // letter case). False, still on the shown record, when none of the records here does.
    bool find(std::string_view column, const db::Value& value);
    // False while a record is being added or edited, after telling the user to save or
    // cancel it first: closing the window then would drop what was typed.
    bool mayclose() const;

signals:
    // After each browsing mask and counter, for what else the window derives from the row.
    void positionshown();

private:
    void bindbox(QWidget* box, std::string column, Format format);
    void move(void (db::Recordset::*step)());
    void connectmove(std::size_t index, void (db::Recordset::*step)(), const QKeySequence& key,
                     const QString& what);
    void fill();
    void fitcounter();
    void unlock(State state);
    void reread(AfterSave after, bool added);

    QWidget& window_;
    Program& program_;
    RecordBar bar_;
    db::Recordset* rs_ = nullptr;
    struct Binding
    {
        QWidget* box; // a QLineEdit or a QPlainTextEdit
        std::string column;
        Format format;
        // The box's text just after it was filled. A box may hold what it is given otherwise
        // (a multi-line box keeps CR LF as one line break), so an untouched box is told by
        // this rather than by the column's value, and its column is left as stored.
        QString filled;
        QString shown(const db::Value& value) const;
        db::Value typed() const;
    };
    std::vector<Binding> bound_;
    State state_ = State::Browsing;
    bool fieldslocked_ = false; // the window's fields are read-only in the browsing colour
};

} // namespace vtr::common
