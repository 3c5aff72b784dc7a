/*
 * Converts amounts held as whole ten-thousandths of a pound to pence, to UK display text, and back
 * from typed text. Display rounds to pence first, then splits the magnitude into locale-grouped
 * pounds and two pence digits. Parsing strips one minus and one pound sign, then scales a
 * UK-locale number.
 */
#include "values/money.h"

#include "values/stored.h"

#include <cmath>
#include <limits>

namespace vtr::values {

namespace {

constexpr std::int64_t kPerPound = 10000;
constexpr std::int64_t kPerPenny = 100;
// Pounds beyond this overflow the stored form.
constexpr double kLargestPounds =
    static_cast<double>(std::numeric_limits<std::int64_t>::max() / kPerPound);

} // namespace

std::int64_t pence(std::int64_t tenThousandths)
{
    // Integer halves, so no amount is rounded by how a double happens to hold it.
    const std::int64_t whole = tenThousandths / kPerPenny;
    // Division truncates toward zero and the remainder keeps the amount's sign: -150 gives whole
    // -1 and rest -50, so the result is -2.
    const std::int64_t rest = tenThousandths % kPerPenny;
    if (rest >= kPerPenny / 2)
        return whole + 1;
    if (rest <= -kPerPenny / 2)
        return whole - 1;
    return whole;
}

QString showmoney(std::int64_t tenThousandths)
{
    const std::int64_t p = pence(tenThousandths);
    // Negated as unsigned so that even the most negative amount still has a magnitude.
    const std::uint64_t size = p < 0 ? 0 - static_cast<std::uint64_t>(p) : p;
    const QString pounds = ukLocale().toString(static_cast<qulonglong>(size / kPerPenny));
    const QString shown =
        QStringLiteral("£%1.%2").arg(pounds).arg(size % kPerPenny, 2, 10, QLatin1Char('0'));
    return p < 0 ? QLatin1Char('-') + shown : shown;
}

std::optional<std::int64_t> takemoney(const QString& text)
{
    QString number = text.trimmed();
    const bool negative = number.startsWith(u'-');
    if (negative)
        number.remove(0, 1);
    if (number.startsWith(u'£'))
        number.remove(0, 1);
    bool ok = false;
    const double value = ukLocale().toDouble(number.trimmed(), &ok);
    // A second sign after the first, as in -£-3, is refused.
    if (!ok || !std::isfinite(value) || std::fabs(value) >= kLargestPounds ||
        (negative && value < 0))
        return std::nullopt;
    const auto amount = static_cast<std::int64_t>(std::llround(value * kPerPound));
    return negative ? -amount : amount;
}

} // namespace vtr::values
