/*
 * Builds a run's Limits from the given unreadable columns, taking the row and time caps from two
 * environment variables where set and keeping the defaults where not. A variable that is set but
 * not a positive whole number stops the run with an Error rather than quietly falling back to the
 * default.
 */
#include "report/limits.h"

#include "report/error.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vtr::report {

namespace {

qint64 positiveSetting(const char* name, qint64 fallback)
{
    const QByteArray text = qgetenv(name);
    if (text.isEmpty())
        return fallback;
    bool whole = false;
    // Surrounding white space is allowed, but "1.5", "12abc" or a number too large for qint64
    // leaves `whole` false, and 0 or a negative is refused as well.
    const qint64 value = text.trimmed().toLongLong(&whole);
    if (!whole || value <= 0)
        throw Error(QStringLiteral("The setting %1 must be a whole number above 0, not \"%2\"")
                        .arg(QString::fromLatin1(name), QString::fromLocal8Bit(text))
                        .toStdString());
    return value;
}

} // namespace

Limits limitsFromEnvironment(std::vector<std::pair<std::string, std::string>> unreadable)
{
    Limits limits{std::move(unreadable)};
    limits.maxRows = static_cast<std::size_t>(
        positiveSetting(kMaxRowsSetting, static_cast<qint64>(Limits::kDefaultMaxRows)));
    limits.maxTime =
        std::chrono::seconds(positiveSetting(kMaxSecondsSetting, Limits::kDefaultMaxTime.count()));
    return limits;
}

} // namespace vtr::report
