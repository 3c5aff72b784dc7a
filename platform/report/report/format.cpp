#include "report/format.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <cstdlib>

namespace vtr::report {

namespace {

const QLocale& ukLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

// Stored times are wall-clock text: read as a plain date and time, with no time zone to consult.
QString formatDate(const QString& stored, bool withTime)
{
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    const QTime time = QTime::fromString(stored.mid(11), QStringLiteral("hh:mm:ss"));
    if (stored.size() != 19 || stored[10] != u' ' || !day.isValid() || !time.isValid())
        return stored;
    const QString shown = day.toString(QStringLiteral("dd/MM/yyyy"));
    return withTime ? shown + u' ' + time.toString(QStringLiteral("hh:mm")) : shown;
}

// Whole pence, rounded half away from zero.
qint64 pence(const db::Value& tenThousandths)
{
    if (tenThousandths.isReal())
        return std::llround(tenThousandths.toReal() / 100);
    const qint64 v = tenThousandths.toInt();
    return (v + (v < 0 ? -50 : 50)) / 100;
}

// A minus sign, not the locale's accounting brackets, as in £#,##0.00.
QString formatMoney(const db::Value& value)
{
    if (!value.isInteger() && !value.isReal())
        return QString::fromStdString(value.toText());
    const qint64 amount = pence(value);
    const QString pounds = ukLocale().toCurrencyString(std::abs(amount) / 100.0, "£", 2);
    return amount < 0 ? "-" + pounds : pounds;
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
