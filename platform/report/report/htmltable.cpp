/*
 * Finds top-level HTML tables made of a thead and rows of plain-text cells, and splits the HTML
 * around those that the caller's drawable accepts. nextTable tracks table tags by depth to find
 * each top-level table. readTable requires a head and then only simple rows, with nothing but
 * white space between them. readRow keeps each row's markup, its cell texts with entities decoded,
 * and its look: the markup with the cell texts cut out. splitLongTables returns texts that
 * interleave with the tables taken, always one more text than tables.
 */
#include "report/htmltable.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace vtr::report {

namespace {

constexpr auto kOptions =
    QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Where a top-level table starts and ends in the HTML, and where its tags do.
struct TableSpan
{
    qsizetype start = 0;
    qsizetype openEnd = 0;
    qsizetype closeStart = 0;
    qsizetype end = 0;
    bool nested = false;
};

// The opening tag at depth zero starts the span and the closing tag that returns the depth to zero
// ends it; closing tags met before any opening one are skipped. An unclosed table gives nullopt,
// which ends the search. For example, "<table><table></table></table>" is one span with nested
// set.
std::optional<TableSpan> nextTable(const QString& html, qsizetype from)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)table\\b[^>]*>"), kOptions);
    TableSpan span;
    int depth = 0;
    for (auto it = tag.globalMatch(html, from); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).isEmpty()) {
            if (depth++ == 0) {
                span.start = m.capturedStart();
                span.openEnd = m.capturedEnd();
            } else {
                span.nested = true;
            }
        } else if (depth > 0 && --depth == 0) {
            span.closeStart = m.capturedStart();
            span.end = m.capturedEnd();
            return span;
        }
    }
    return std::nullopt;
}

// The character an entity stands for, of those the templates and the escaping write.
std::optional<QString> entityText(QStringView name)
{
    static const QHash<QString, QString> named = {{u"amp"_s, u"&"_s},  {u"lt"_s, u"<"_s},
                                                  {u"gt"_s, u">"_s},   {u"quot"_s, u"\""_s},
                                                  {u"apos"_s, u"'"_s}, {u"nbsp"_s, u"\u00a0"_s}};
    // Numeric references in decimal (&#65;) or hex (&#x41;) are read. Zero, values above 0x10FFFF
    // and unparsable numbers give nullopt.
    if (name.startsWith(u'#')) {
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        bool ok = false;
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        if (!ok || code == 0 || code > 0x10FFFF)
            return std::nullopt;
        const char32_t character = code;
        return QString::fromUcs4(&character, 1);
    }
    const auto found = named.constFind(name.toString());
    return found == named.constEnd() ? std::nullopt : std::optional(*found);
}

// A cell's text as HTML shows it: white space collapsed, entities read.
std::optional<QString> plainText(const QString& escaped)
{
    // White space is collapsed first. An & with no later ; or with an unknown name makes the whole
    // cell unreadable. For example, "a &amp; b" gives "a & b", while "a & b" gives nullopt.
    const QString text = escaped.simplified();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const qsizetype end = text.indexOf(u';', i);
        const std::optional<QString> character =
            end < 0 ? std::nullopt : entityText(QStringView(text).mid(i + 1, end - i - 1));
        if (!character)
            return std::nullopt;
        out += *character;
        i = end;
    }
    return out;
}

// Any "rowspan" in the markup, even inside cell text, refuses the row. The look keeps every byte
// except the cell texts, so lookWithTexts can rebuild the row with new texts.
std::optional<HtmlRow> readRow(const QString& markup)
{
    static const QRegularExpression cell(QStringLiteral("(<t[dh]\\b[^>]*>)([^<]*)(</t[dh]\\s*>)"),
                                         kOptions);
    if (markup.contains(QStringLiteral("rowspan"), Qt::CaseInsensitive))
        return std::nullopt;
    HtmlRow row;
    row.markup = markup;
    qsizetype last = 0;
    for (auto it = cell.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        std::optional<QString> text = plainText(m.captured(2));
        if (!text)
            return std::nullopt;
        row.texts.append(*text);
        row.look += QStringView(markup).mid(last, m.capturedStart(2) - last);
        last = m.capturedEnd(2);
    }
    row.look += QStringView(markup).mid(last);
    return row;
}

bool isBlank(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The table's head and rows, when it is a <thead> and rows of plain-text cells only.
std::optional<HtmlTable> readTable(const QString& html, const TableSpan& span,
                                   qsizetype minimumRows)
{
    // The head must open the table's inner text, after optional white space, and ends at the first
    // closing thead tag.
    static const QRegularExpression head(QStringLiteral("\\s*<thead\\b.*?</thead\\s*>"), kOptions);
    // A row may hold only td or th cells with no tags inside their text; the back-reference makes
    // each cell close with the same letter it opened with.
    static const QRegularExpression row(
        QStringLiteral("<tr\\b[^>]*>(?:\\s*<t([dh])\\b[^>]*>[^<]*</t\\1\\s*>)*\\s*</tr\\s*>"),
        kOptions);
    const QString inner = html.mid(span.openEnd, span.closeStart - span.openEnd);
    const QRegularExpressionMatch headMatch = head.match(
        inner, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!headMatch.hasMatch())
        return std::nullopt;
    HtmlTable table{html.mid(span.start, span.openEnd - span.start), headMatch.captured(0), {}};
    // One pass over the rows: matching each at its own offset would check the whole
    // text again every time.
    qsizetype at = headMatch.capturedEnd();
    for (auto it = row.globalMatch(inner, at); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Anything but white space between rows, such as a tbody tag or a comment, refuses the
        // whole table.
        std::optional<HtmlRow> read = isBlank(QStringView(inner).mid(at, m.capturedStart() - at))
                                          ? readRow(m.captured(0))
                                          : std::nullopt;
        if (!read)
            return std::nullopt;
        table.rows.push_back(std::move(*read));
        at = m.capturedEnd();
    }
    // Content after the last row, or fewer rows than minimumRows, also refuses the table.
    if (!isBlank(QStringView(inner).mid(at)) ||
        static_cast<qsizetype>(table.rows.size()) < minimumRows)
        return std::nullopt;
    return table;
}

} // namespace

// Expands colspan so that the texts line up by column: a cell with colspan="3" gives its text and
// then two empty strings. The loop stops when either the cell tags or the texts run out.
QStringList columnTexts(const HtmlRow& row)
{
    static const QRegularExpression cellOpen(QStringLiteral("<t[dh]\\b[^>]*>"), kOptions);
    static const QRegularExpression span(QStringLiteral("\\bcolspan\\s*=\\s*\"?(\\d+)"), kOptions);
    QStringList texts;
    qsizetype cell = 0;
    for (auto it = cellOpen.globalMatch(row.look); it.hasNext() && cell < row.texts.size();
         ++cell) {
        const QRegularExpressionMatch columns = span.match(it.next().captured());
        texts.append(row.texts[cell]);
        for (int i = 1; columns.hasMatch() && i < columns.captured(1).toInt(); ++i)
            texts.append(QString());
    }
    return texts;
}

// Returns the last row in the head. The result is nullopt when the head has no row, or when that
// last row cannot be read even if earlier rows could.
std::optional<HtmlRow> headRow(const HtmlTable& table)
{
    static const QRegularExpression row(QStringLiteral("<tr\\b.*?</tr\\s*>"), kOptions);
    std::optional<HtmlRow> last;
    for (auto it = row.globalMatch(table.head); it.hasNext();)
        last = readRow(it.next().captured());
    return last;
}

// Returns the text of the last h2 to h6 heading, with inner tags removed and entities read. If the
// entities cannot be read, the collapsed raw text is returned instead; with no heading the result
// is empty.
QString lastSubheading(const QString& html)
{
    static const QRegularExpression heading(QStringLiteral("<h([2-6])\\b[^>]*>(.*?)</h\\1\\s*>"),
                                            kOptions);
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text;
    for (auto it = heading.globalMatch(html); it.hasNext();)
        text = it.next().captured(2);
    text.remove(tag);
    return plainText(text).value_or(text.simplified());
}

// Puts each text, HTML-escaped, just before each closing cell tag in order. Extra texts are
// dropped, and cells beyond the last text stay empty.
QString lookWithTexts(const QString& look, const QStringList& texts)
{
    static const QRegularExpression cellEnd(QStringLiteral("</t[dh]\\s*>"), kOptions);
    QString out;
    qsizetype last = 0;
    qsizetype cell = 0;
    for (auto it = cellEnd.globalMatch(look); it.hasNext() && cell < texts.size(); ++cell) {
        const qsizetype end = it.next().capturedStart();
        out += QStringView(look).mid(last, end - last);
        out += texts[cell].toHtmlEscaped();
        last = end;
    }
    out += QStringView(look).mid(last);
    return out;
}

// Tables that are nested, unreadable or declined by drawable stay inside the surrounding text. The
// search resumes after each span's end, and at marks where the last table taken ended.
HtmlFlow splitLongTables(const QString& html, qsizetype minimumRows,
                         const std::function<bool(const HtmlTable&)>& drawable)
{
    HtmlFlow flow;
    qsizetype at = 0;
    for (auto span = nextTable(html, 0); span; span = nextTable(html, span->end)) {
        std::optional<HtmlTable> table =
            span->nested ? std::nullopt : readTable(html, *span, minimumRows);
        if (!table || !drawable(*table))
            continue;
        flow.texts.push_back(html.mid(at, span->start - at));
        flow.tables.push_back(std::move(*table));
        at = span->end;
    }
    flow.texts.push_back(html.mid(at));
    return flow;
}

} // namespace vtr::report
