/*
 * Carries out the tracking window's database work: the check of the user's account row, taking and
 * releasing a record's lock with the message for each refusal, numbering new records, looking up
 * sources by name and number, and writing the window's unbound controls into the pending record on
 * Save. lockrecord and unlockrecord each open and commit their own transaction, while writefields
 * and nextrecordid run inside the caller's write transaction. writefields builds on nextrecordid,
 * sourceidof and writedate, and pairs Entry's arrays with the list and date tables of
 * trackingfields.h by index.
 */
#include "client/trackingrecord.h"

#include "client/account.h"
#include "client/trackingfields.h"

#include "db/connection.h"
#include "db/error.h"
#include "db/recordset.h"
#include "values/money.h"
#include "values/stored.h"
#include "values/text.h"

namespace vtr::client {

namespace {

// The account status that refuses with Deactivated; the active and logged-in statuses come from
// the account header.
constexpr int kStatusDeactivated = 2;
// The recstatus of a held lock. unlockrecord's SQL tests for 1 and writes 0 for free, so the two
// must stay in step.
constexpr int kLocked = 1;

using values::utf8;

QString qtext(const db::Value& value)
{
    return QString::fromStdString(value.toText());
}

// Writes one date box into `column`. The empty pattern clears the column, and writes nothing when
// it is already null. A box still showing what showdate makes of the stored value is left alone: a
// stored "2005-03-01 14:20:00" shows "01/03/2005", and leaving that text keeps the 14:20.
void writedate(db::Recordset& rows, const char* column, const QString& shown)
{
    const db::Value stored = rows.field(column);
    if (shown == kEmptyDate) {
        if (!stored.isNull())
            rows.setField(column, db::Value());
        return;
    }
    // An unchanged box keeps the stored value, time of day included.
    if (showdate(stored) == shown)
        return;
    // Any other text must parse as a real date. Otherwise invalid_argument leaves writefields with
    // the columns it has already set on the rows.
    const std::optional<QDate> date = takedate(shown);
    if (!date)
        throw std::invalid_argument("The date " + utf8(shown) + " is not a date");
    rows.setField(column, values::storedtext(*date));
}

} // namespace

// The row is refreshed first, so a status changed by another station since the last read counts.
LoginCheck checklogin(db::Recordset& account, const QString& computername)
{
    account.refresh();
    // With no current row, or a deleted one, the user counts as not logged in.
    if (account.bof() || account.eof() || account.isDeleted())
        return LoginCheck::NotLoggedIn;
    // The checks run in order: an active status means not logged in, then deactivated, then logged
    // in from a workstation whose name differs by exact comparison. Any other status passes.
    const std::int64_t status = account.field("status").toInt();
    if (status == kStatusActive)
        return LoginCheck::NotLoggedIn;
    if (status == kStatusDeactivated)
        return LoginCheck::Deactivated;
    if (status == kStatusLoggedIn && qtext(account.field("workstation")) != computername)
        return LoginCheck::OtherWorkstation;
    return LoginCheck::Passed;
}

// For Passed the box is still built, with an empty text.
common::Message loginrefusal(LoginCheck check)
{
    QString text;
    switch (check) {
    case LoginCheck::NotLoggedIn:
        text = QStringLiteral("You are not logged in, the operation will cancel");
        break;
    case LoginCheck::Deactivated:
        text = QStringLiteral("Your account is deactivated, the operation will cancel");
        break;
    case LoginCheck::OtherWorkstation:
        text = QStringLiteral(
            "Your account is logged in to a different workstation, the operation will cancel");
        break;
    case LoginCheck::Passed:
        break;
    }
    return {QStringLiteral("Login Error"), common::MessageIcon::Critical, text};
}

// Reads the fields as last fetched, with no refresh. Any recstatus other than kLocked counts as
// free.
std::optional<QString> lockholder(const db::Recordset& rows)
{
    if (rows.field("recstatus").toInt() != kLocked)
        return std::nullopt;
    return qtext(rows.field("recuser"));
}

common::Message lockedmessage(const QString& holder)
{
    return {QStringLiteral("Record Locked"), common::MessageIcon::Information,
            QStringLiteral("This record is current locked by ") + holder};
}

// With no workstation in the session, %3 becomes empty and the sentence reads "the program holding
// it is not responding".
common::Message stalelockquestion(const QString& holder, const schema::Holder& session)
{
    const QString where =
        session.workstation.empty()
            ? QString()
            : QStringLiteral(" on ") + QString::fromStdString(session.workstation);
    return {QStringLiteral("Record Locked"), common::MessageIcon::Question,
            QStringLiteral("This record has been locked by %1 since %2, but the program holding "
                           "it%3 is not responding. Do you want to release the lock and edit "
                           "the record?")
                .arg(holder, values::localclock(session.since), where),
            QMessageBox::Yes | QMessageBox::No};
}

// The lock is written into the pending row and stored by one optimistic update. On a Conflict or
// Deleted error, cancelUpdate drops the pending lock fields before the row is read again. Any
// other error also cancels, then propagates.
LockOutcome lockrecord(db::Connection& connection, db::Recordset& rows, const QString& user,
                       std::optional<std::int64_t> session)
{
    rows.setField("recstatus", kLocked);
    rows.setField("recuser", utf8(user));
    // The optimistic update writes only if the row is still as read, so of two stations only
    // one takes the lock: on the server the second's UPDATE waits for the first's row lock and
    // then finds the row changed; the file lets one writer in at a time.
    try {
        db::Transaction transaction(connection);
        rows.update();
        // The session's lock row goes into the same transaction as the update, so both are
        // committed together.
        if (session)
            schema::lockTaken(connection, rows.field("tracking_id").toInt(), *session);
        transaction.commit();
        return {LockOutcome::Locked, {}};
    } catch (const db::Error& error) {
        rows.cancelUpdate();
        if (error.kind() != db::ErrorKind::Conflict && error.kind() != db::ErrorKind::Deleted)
            throw;
    }
    // After a refusal the fresh row decides the outcome: gone means Deleted, a lock on it means
    // HeldBy with the holder read now, and a free row means Changed.
    rows.refresh();
    if (rows.isDeleted())
        return {LockOutcome::Deleted, {}};
    if (const std::optional<QString> holder = lockholder(rows))
        return {LockOutcome::HeldBy, *holder};
    return {LockOutcome::Changed, {}};
}

// A single conditional UPDATE releases the lock only while this user still holds it. `released` is
// true only when exactly one row matched. The session's lock row is released even when the
// record's lock was not.
bool unlockrecord(db::Connection& connection, std::int64_t trackingid, const QString& user,
                  bool hasnotes, std::optional<std::int64_t> session)
{
    const std::string notes = hasnotes ? ", hasnotes = '1'" : "";
    db::Transaction transaction(connection);
    const bool released =
        connection.execute("UPDATE tracking SET recstatus = 0, recuser = ''" + notes +
                               " WHERE tracking_id = ? AND recstatus = 1 AND recuser = ?",
                           {trackingid, utf8(user)}) == 1;
    if (session)
        schema::lockReleased(connection, trackingid, *session);
    transaction.commit();
    return released;
}

// Example: nextitem 41 becomes 42, and 42 is returned.
std::int64_t nextrecordid(db::Connection& connection)
{
    // The counter moves before it is read, so the number read is this transaction's own: on
    // the server the UPDATE holds the row's lock until commit, and a second station's UPDATE
    // waits for it and then adds to the committed value; the file's writers hold the whole
    // file from their first statement.
    if (connection.execute("UPDATE sysinfo SET nextitem = nextitem + 1") == 0)
        throw std::runtime_error("The system information record is missing, so the new record "
                                 "cannot be given a number.");
    // Zero rows updated means there is no sysinfo row. The throw keeps the record from getting a
    // number read from nothing.
    return connection.scalar("SELECT nextitem FROM sysinfo").toInt();
}

// A null result means no source name matched, letter case aside.
std::optional<std::int64_t> sourceidof(const db::Connection& connection, const QString& name)
{
    const db::Value id = connection.scalar(
        "Select source_id From source where name = ? COLLATE vtr_nocase", {utf8(name)});
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

SourceNames::SourceNames(const db::Connection& connection)
    : statement_(connection.prepare("SELECT name FROM source WHERE source_id = ?"))
{
}

// A step that finds no row leaves a null Value for qtext.
QString SourceNames::nameof(const db::Value& sourceid)
{
    statement_.bind(1, sourceid);
    const db::Value name = statement_.step() ? statement_.column(0) : db::Value();
    // Reset at once, so the statement holds no read lock between moves.
    statement_.reset();
    return qtext(name);
}

SourceMissing::SourceMissing(const QString& name)
    : std::runtime_error("There is no source called " + utf8(name)), name_(name)
{
}

// The order matters. A new record takes its number first. The lists follow cmbboxdefs' order, and
// the dates follow mskdatedefs' order. A missing source throws before any date is written. The
// lock fields are cleared, so saving also releases the lock. hasnotes is "1" only when editing
// with notes enabled, so a new record always gets "0".
void writefields(db::Recordset& rows, db::Connection& connection, const Entry& entry, bool editing)
{
    if (!editing)
        rows.setField("tracking_id", nextrecordid(connection));
    for (std::size_t i = 0; i < entry.lists.size(); ++i)
        rows.setField(cmbboxdefs()[i].column, utf8(entry.lists[i]));
    const std::optional<std::int64_t> source = sourceidof(connection, entry.source);
    if (!source)
        throw SourceMissing(entry.source);
    rows.setField("source_id", *source);
    rows.setField("complete", entry.complete ? 1 : 0);
    rows.setField("recstatus", 0);
    rows.setField("recuser", "");
    for (std::size_t i = 0; i < entry.dates.size(); ++i)
        writedate(rows, mskdatedefs()[i].column, entry.dates[i]);
    rows.setField("hasnotes", editing && entry.viewnotes ? "1" : "0");
}

// The empty pattern counts as a valid entry, so a date box may be cleared.
bool isdateentry(const QString& shown)
{
    return shown == kEmptyDate || takedate(shown).has_value();
}

// Empty text is accepted as no amount.
bool isamountentry(const QString& text)
{
    return text.isEmpty() || values::takemoney(text).has_value();
}

// Unlike the other two checks, empty text passes only if takecount itself accepts it.
bool iscountentry(const QString& text)
{
    return takecount(text).has_value();
}

} // namespace vtr::client
