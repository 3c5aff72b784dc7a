#pragma once

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

#include <optional>
#include <string>

// Dates and times are stored as wall-clock text (but for the session times, which are UTC),
// "yyyy-MM-dd hh:mm:ss", with no time zone to consult, and shown in the UK forms whatever the
// machine's locale.

namespace vtr::values {

const QLocale& ukLocale();

struct Moment
{
    QDate day;
    QTime time;
};

std::string storedtext(QDate day); // midnight of `day`
std::string storedtext(const Moment& moment);
// A value in exactly the stored form; nothing for any other text.
std::optional<Moment> readstored(const QString& stored);
// The day a stored value names, from its date part alone; invalid when it names none.
QDate storedday(const QString& stored);

// dd/MM/yyyy
QString ukdate(QDate day);

// A moment stored as UTC text (the sessions' times) in local time: "09:14" on `today`,
// "14/12/2026 09:14" on any other day; empty for text not in the stored form.
QString localclock(const std::string& utc, QDate today = QDate::currentDate());

} // namespace vtr::values
