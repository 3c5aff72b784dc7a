/*
 * Writes, reads and shows dates and times in the fixed stored text form. Reading checks the length
 * and the separating space before it parses each half, so only text in exactly that form passes.
 */
#include "values/stored.h"

#include <QDateTime>

namespace vtr::values {

namespace {

const QString kStoredDay = QStringLiteral("yyyy-MM-dd");
const QString kStoredTime = QStringLiteral("hh:mm:ss");
constexpr qsizetype kStoredDayLength = 10;
// Ten characters for the date, a space, then eight for the time.
constexpr qsizetype kStoredLength = 19;

} // namespace

const QLocale& ukLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

std::string storedtext(QDate day)
{
    return storedtext(Moment{day, QTime(0, 0)});
}

std::string storedtext(const Moment& moment)
{
    return (moment.day.toString(kStoredDay) + u' ' + moment.time.toString(kStoredTime))
        .toStdString();
}

std::optional<Moment> readstored(const QString& stored)
{
    if (stored.size() != kStoredLength || stored[kStoredDayLength] != u' ')
        return std::nullopt;
    const Moment moment{QDate::fromString(stored.left(kStoredDayLength), kStoredDay),
                        QTime::fromString(stored.mid(kStoredDayLength + 1), kStoredTime)};
    // Text of the right shape can still name no real day or time, such as month 13.
    if (!moment.day.isValid() || !moment.time.isValid())
        return std::nullopt;
    return moment;
}

QDate storedday(const QString& stored)
{
    // Unlike readstored, this checks neither the length nor the time part: the first ten
    // characters alone decide.
    return QDate::fromString(stored.left(kStoredDayLength), kStoredDay);
}

QString ukdate(QDate day)
{
    return day.toString(QStringLiteral("dd/MM/yyyy"));
}

QString localclock(const std::string& utc, QDate today)
{
    const std::optional<Moment> moment = readstored(QString::fromStdString(utc));
    if (!moment)
        return {};
    const QDateTime local = QDateTime(moment->day, moment->time, Qt::UTC).toLocalTime();
    const QString clock = local.time().toString(QStringLiteral("hh:mm"));
    // The date is compared after conversion, so the local date, not the UTC one, decides whether
    // it is shown.
    return local.date() == today ? clock : ukdate(local.date()) + u' ' + clock;
}

} // namespace vtr::values
