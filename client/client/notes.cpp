/*
 * Stores and renders the notes of tracking records. addnote inserts one row with its date-time in
 * stored form. notestext reads the rows back in note_id order and formats each date with
 * generaldate, which gives dd/MM/yyyy and adds the time unless it is midnight.
 */
#include "client/notes.h"

#include "db/connection.h"
#include "values/stored.h"

namespace vtr::client {

namespace {

const QString kBreak = QStringLiteral("\r\n");

} // namespace

QString noteseparator()
{
    return QString(129, QLatin1Char('-')) + QLatin1Char(' ');
}

void addnote(db::Connection& connection, std::int64_t trackingid, const QString& taker,
             const QString& note, const QDateTime& when)
{
    // The taker and the note are passed as UTF-8 bytes, and the date-time in its stored text form.
    connection.execute("INSERT INTO notes (tracking_id, note_date, note_taker, note) "
                       "VALUES (?, ?, ?, ?)",
                       {trackingid, values::storedtext({when.date(), when.time()}),
                        taker.toUtf8().toStdString(), note.toUtf8().toStdString()});
}

QString notestext(const db::Connection& connection, std::int64_t trackingid)
{
    db::Statement rows = connection.prepare("SELECT note_date, note_taker, note FROM notes "
                                            "WHERE tracking_id = ? ORDER BY note_id");
    rows.bind(1, trackingid);
    QString text;
    // A record without notes gives an empty string.
    while (rows.step()) {
        const auto column = [&](int i) { return QString::fromStdString(rows.column(i).toText()); };
        text += kBreak + kBreak + generaldate(column(0)) + QStringLiteral(" - ") + column(1) +
                kBreak + kBreak + column(2) + kBreak + noteseparator() + kBreak;
    }
    return text;
}

QString generaldate(const QString& stored)
{
    const std::optional<values::Moment> when = values::readstored(stored);
    // Text that cannot be read as a stored moment is shown as it stands rather than dropped.
    if (!when)
        return stored;
    const QString day = values::ukdate(when->day);
    if (when->time == QTime(0, 0))
        return day;
    return day + u' ' + when->time.toString(QStringLiteral("hh:mm:ss"));
}

} // namespace vtr::client
