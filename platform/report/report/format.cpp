#include "report/format.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <cstdlib>

namespace vtr::report {

namespace {

const QLocale& ukLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedKingdom);
    return locale;
}

QString formatDate(const QString& stored, const QString& pattern)
{
    const QDateTime moment = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return moment.isValid() ? moment.toString(pattern) : stored;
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
        return formatDate(text, QStringLiteral("dd/MM/yyyy"));
    case ColumnFormat::DateTime:
        return formatDate(text, QStringLiteral("dd/MM/yyyy hh:mm"));
    case ColumnFormat::Money:
        return formatMoney(value);
    case ColumnFormat::Text:
        break;
    }
    return text;
}

} // namespace vtr::report
