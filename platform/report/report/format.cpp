/*
 * Turns a stored database value into the text its column shows. Null becomes empty. Dates and
 * date-times are read from stored text and shown by values::ukdate, with hh:mm added for
 * date-times. Money goes through values::showmoney. Text that cannot be read as its format comes
 * back unchanged.
 */
#include "report/format.h"

#include "values/money.h"
#include "values/stored.h"

#include <cmath>

namespace vtr::report {

namespace {

QString formatDate(const QString& stored, bool withTime)
{
    const std::optional<values::Moment> moment = values::readstored(stored);
    if (!moment)
        return stored;
    const QString shown = values::ukdate(moment->day);
    return withTime ? shown + u' ' + moment->time.toString(QStringLiteral("hh:mm")) : shown;
}

QString formatMoney(const db::Value& value)
{
    // An integer is shown as it is; a real is first rounded to whole ten-thousandths, so 12345.6
    // becomes 12346.
    if (value.isInteger())
        return values::showmoney(value.toInt());
    // A sum the engine made real is still ten-thousandths.
    if (value.isReal())
        return values::showmoney(std::llround(value.toReal()));
    return QString::fromStdString(value.toText());
}

} // namespace

QString formatValue(const db::Value& value, ColumnFormat format)
{
    if (value.isNull())
        return {};
    const QString text = QString::fromStdString(value.toText());
    switch (format) {
    case ColumnFormat::Date:
        return formatDate(text, false);
    case ColumnFormat::DateTime:
        return formatDate(text, true);
    case ColumnFormat::Money:
        return formatMoney(value);
    case ColumnFormat::Text:
        break;
    }
    return text;
}

} // namespace vtr::report
