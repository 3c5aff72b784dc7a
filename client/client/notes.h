#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// The notes of tracking records: adding one, and the text that shows them all.

namespace vtr::db {
class Connection;
}

namespace vtr::client {

// The line under each note: 129 hyphens and a blank.
QString noteseparator();

// Stores `note` for the record, written by `taker` at `when`.
void addnote(db::Connection& connection, std::int64_t trackingid, const QString& taker,
             const QString& note, const QDateTime& when);

// Every note of the record, oldest first, each as two line breaks, its date and writer, two
// line breaks, its text and a line break, and the separator with its line break.
QString notestext(const db::Connection& connection, std::int64_t trackingid);

// A stored date-time in the general date form: dd/MM/yyyy hh:mm:ss, or the date alone at
// midnight.
QString generaldate(const QString& stored);

} // namespace vtr::client
