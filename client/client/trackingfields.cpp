/*
 * Converts tracking-record fields between stored values and what the forms show: dates to and from
 * dd/MM/yyyy, money through values::showmoney, and counts parsed in the UK locale. mskdatedefs
 * lists each date field with its caption, its column name and where it sits, built once on the
 * first call and shared after that. Each take function returns nothing for text it cannot use, so
 * callers can tell a bad or empty entry from a value.
 */
#include "client/trackingfields.h"

#include "values/money.h"
#include "values/stored.h"

#include <cmath>
#include <limits>

namespace vtr::client {

namespace {

using detail::invoice;
using detail::main;

std::optional<double> takenumber(const QString& text)
{
    bool ok = false;
    // The text is trimmed first; infinity and NaN are refused even when the locale parses them.
    const double value = values::ukLocale().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> takepart(const QString& part, int digits)
{
    QString kept = part;
    kept.remove(QLatin1Char(' '));
    // Blanks are the mask's unfilled positions, so a day of " 5" is read as 5, while a year typed
    // as "24" is refused.
    if (kept.isEmpty() || kept.size() > digits ||
        (digits == 4 && kept.size() != 4)) // a year is typed in full
        return std::nullopt;
    for (const QChar c : kept)
        if (!c.isDigit())
            return std::nullopt;
    return kept.toInt();
}

} // namespace

const std::array<DateDef, 22>& mskdatedefs()
{
    static const std::array<DateDef, 22> defs{{
        {"Ref Date", "refdate", main(2, 6)},
        {"Pre-press  Date", "prepressdate", main(3, 6)},
        {"Publication Date", "publicationdate", main(4, 6)},
        {"Entry Date", "imgentrydate", main(7, 6)},
        {"Exit Date", "imagexitdate", main(8, 6)},
        {"Removal Date", "imageremovaldate", main(9, 6)},
        {"Contract Sent", "contractsent", main(10, 0)},
        {"Contract Recvd", "contractrecvd", main(10, 2)},
        {"Invoice Received", "invrcvd1", invoice(4, 1)},
        {"Invoice Received", "invrcvd2", invoice(4, 2)},
        {"Invoice Received", "invrcvd3", invoice(4, 3)},
        {"Invoice Received", "invrcvd4", invoice(4, 4)},
        {"Invoice Received", "invrcvd5", invoice(4, 5)},
        {"Invoice Received", "invrcvd6", invoice(4, 6)},
        {"Roughs Due", "roughsdue", main(13, 0)},
        {"Roughs Rcvd.", "roughsrecvd", main(13, 2)},
        {"Artwork Due", "artworkdue", main(14, 0)},
        {"Artwork Rcvd.", "artworkrecvd", main(14, 2)},
        {"Images Due", "imagesdue", main(15, 0)},
        {"Images Rcvd.", "imagesrcvd", main(15, 2)},
        {"Return", "returndate", main(16, 2)},
        {"Ext Return", "extreturndate", main(16, 4)},
    }};
    return defs;
}

QString showcurrency(const db::Value& stored)
{
    // A null stored value shows as empty text, not as zero.
    return stored.isNull() ? QString() : values::showmoney(stored.toInt());
}

std::optional<std::int64_t> takecount(const QString& text)
{
    const std::optional<double> value = takenumber(text);
    if (!value)
        return std::nullopt;
    // Rounds to the nearest whole number with halves away from zero: "2.5" gives 3 and "-2.5"
    // gives -3. Results outside the 32-bit range are refused even though the type returned is
    // 64-bit.
    const double rounded = std::round(*value);
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

QString showdate(const db::Value& stored)
{
    const QDate date = values::storedday(QString::fromStdString(stored.toText()));
    // A null or unreadable stored value shows as the empty date pattern.
    return date.isValid() ? values::ukdate(date) : kEmptyDate;
}

std::optional<QDate> takedate(const QString& shown)
{
    // Splits on '/', so text with other than three parts, an empty string included, is refused.
    const QStringList parts = shown.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return std::nullopt;
    const std::optional<int> day = takepart(parts[0], 2);
    const std::optional<int> month = takepart(parts[1], 2);
    const std::optional<int> year = takepart(parts[2], 4);
    if (!day || !month || !year)
        return std::nullopt;
    // Parts that pass the digit checks can still name no real day, such as 31/02/2024, and QDate
    // rejects those here.
    const QDate date(*year, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace vtr::client
