/*
 * Writes a finished report as a PDF, through QPdfWriter and paintPages, or as CSV. The CSV lines
 * come from the report's HTML tables that have a head. A heading line is written wherever the
 * headings change, and a leading group column is added when any table stands under a sub-heading.
 * A report with no such table falls back to the main query's columns and rows. Values become what
 * a spreadsheet reads: amounts become plain numbers, dates become ISO dates, and text that could
 * start a formula is escaped. The file is UTF-8 with a byte order mark and CRLF line ends, and any
 * failed open or write throws Error naming the file.
 */
#include "report/report.h"
#include "values/text.h"

#include "report/htmltable.h"

#include <QFile>
#include <QPdfWriter>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace vtr::report {

namespace {

[[noreturn]] void failWriting(const QFile& out)
{
    throw Error(QStringLiteral("Cannot write \"%1\": %2")
                    .arg(out.fileName(), out.errorString())
                    .toStdString());
}

void openForWriting(QFile& out)
{
    // Truncate keeps a longer earlier file from leaving its tail behind the new contents.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        failWriting(out);
}

QString csvField(const QString& text)
{
    // Only a comma, quote, CR or LF makes a field quoted; quotes inside it are doubled, so a"b
    // becomes "a""b".
    static const QString needsQuotes = QStringLiteral(",\"\r\n");
    const bool quote =
        std::any_of(text.begin(), text.end(), [](QChar c) { return needsQuotes.contains(c); });
    if (!quote)
        return text;
    QString doubled = text;
    return u'"' + doubled.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Text a spreadsheet would otherwise run as a formula starts with an apostrophe, which it
// shows as nothing; numbers keep their sign.
QString formulaSafe(const QString& text)
{
    // A signed number such as -12.5 passes through unchanged, but "-x" or "=SUM(A1)" gets the
    // apostrophe.
    static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    static const QString formulaStart = QStringLiteral("=+-@\t\r");
    if (text.isEmpty() || !formulaStart.contains(text.front()) || number.match(text).hasMatch())
        return text;
    return u'\'' + text;
}

// A value as a spreadsheet reads it: an amount as a number, a date as an ISO date.
QString sheetValue(const QString& shown)
{
    static const QRegularExpression money(QStringLiteral("^(-?)£([0-9,]+\\.[0-9]{2})$"));
    static const QRegularExpression date(
        QStringLiteral("^([0-9]{2})/([0-9]{2})/([0-9]{4})( [0-9]{2}:[0-9]{2})?$"));
    // "-£1,234.50" becomes "-1234.50". Amounts without exactly two decimals do not match and stay
    // as shown.
    if (const QRegularExpressionMatch m = money.match(shown); m.hasMatch())
        return m.captured(1) + m.captured(2).remove(u',');
    // Day first in, year first out: dd/mm/yyyy hh:mm becomes yyyy-mm-dd hh:mm, and the time is
    // kept when present.
    if (const QRegularExpressionMatch m = date.match(shown); m.hasMatch())
        return m.captured(3) + u'-' + m.captured(2) + u'-' + m.captured(1) + m.captured(4);
    return formulaSafe(shown);
}

QStringList sheetValues(const QStringList& shown)
{
    QStringList values;
    values.reserve(shown.size());
    for (const QString& text : shown)
        values.append(sheetValue(text));
    return values;
}

QStringList safeTexts(QStringList texts)
{
    for (QString& text : texts)
        text = formulaSafe(text);
    return texts;
}

// The page's tables with a printed head, as the page shows them: a head line wherever the
// head changes, and the sub-heading each table stands under, when the page has them.
std::vector<QStringList> listingLines(const Report& report)
{
    // A minimum of one row and a check that accepts everything take every top-level table with a
    // head, however short.
    const HtmlFlow flow = splitLongTables(report.html, 1, [](const HtmlTable&) { return true; });
    std::vector<QString> groups;
    for (std::size_t i = 0; i < flow.tables.size(); ++i)
        groups.push_back(lastSubheading(flow.texts[i]));
    // Once one table has a sub-heading, every line gets the group column, and heading lines carry
    // "Group" in it.
    const bool grouped =
        std::any_of(groups.begin(), groups.end(), [](const QString& g) { return !g.isEmpty(); });
    const auto underGroup = [&](const QString& group, const QStringList& values) {
        return grouped ? QStringList{formulaSafe(group)} + values : values;
    };
    std::vector<QStringList> lines;
    std::optional<QStringList> head;
    for (std::size_t i = 0; i < flow.tables.size(); ++i) {
        const std::optional<HtmlRow> printed = headRow(flow.tables[i]);
        const QStringList headings = printed ? columnTexts(*printed) : QStringList();
        // `head` starts empty and differs from any list, so the first table always gets a heading
        // line. Later tables with the same headings share it.
        if (headings != head) {
            lines.push_back(underGroup(QStringLiteral("Group"), safeTexts(headings)));
            head = headings;
        }
        for (const HtmlRow& row : flow.tables[i].rows)
            lines.push_back(underGroup(groups[i], sheetValues(columnTexts(row))));
    }
    return lines;
}

// A page with no listing gives the main query's rows under their column names.
std::vector<QStringList> queryLines(const Table& table)
{
    // Column names are only escaped; the rows also get amount and date conversion.
    std::vector<QStringList> lines{safeTexts(table.columns)};
    for (const QStringList& row : table.rows)
        lines.push_back(sheetValues(row));
    return lines;
}

QString csvLine(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& field : fields)
        quoted.append(csvField(field));
    return quoted.join(u',') + QStringLiteral("\r\n");
}

} // namespace

void writePdf(const Report& report, const std::filesystem::path& pdfFile)
{
    QFile out(values::pathtext(pdfFile));
    openForWriting(out);
    {
        QPdfWriter writer(&out);
        writer.setPageLayout(report.definition.pageLayout);
        writer.setTitle(report.definition.title);
        writer.setCreator(QStringLiteral("Vantrel"));
        paintPages(report, writer);
    }
    if (out.error() != QFileDevice::NoError)
        failWriting(out);
}

namespace {

void writeCsvLines(const std::vector<QStringList>& lines, const std::filesystem::path& csvFile)
{
    QFile out(values::pathtext(csvFile));
    openForWriting(out);
    // The byte order mark lets spreadsheet programs read "£" and accents as UTF-8.
    QByteArray text("\xEF\xBB\xBF");
    for (const QStringList& line : lines)
        text += csvLine(line).toUtf8();
    // A short write or a failed flush is reported like a failed open.
    if (out.write(text) != text.size() || !out.flush())
        failWriting(out);
}

} // namespace

void writeCsv(const Report& report, const std::filesystem::path& csvFile)
{
    std::vector<QStringList> lines = listingLines(report);
    // A report whose tables give no lines writes its main query instead.
    if (lines.empty())
        lines = queryLines(report.mainTable());
    writeCsvLines(lines, csvFile);
}

void writeTableCsv(const Table& table, const std::filesystem::path& csvFile)
{
    writeCsvLines(queryLines(table), csvFile);
}

void renderToPdf(const std::filesystem::path& definitionFile, const db::Location& database,
                 const std::string& key, const Limits& limits, const QString& parameter,
                 const std::filesystem::path& pdfFile)
{
    // The report is run first, then written.
    writePdf(run(definitionFile, database, key, limits, parameter), pdfFile);
}

} // namespace vtr::report
