/*
 * Scans a query's text once, left to right, to find its first keyword, its parameters and whether
 * a second statement follows a semicolon. Whitespace, comments and quoted literals or names are
 * skipped whole, so a colon or semicolon inside them counts for nothing.
 */
#include "report/sqltext.h"

namespace vtr::report {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index just past a quoted literal or name that starts at `i`.
qsizetype skipQuoted(const QString& sql, qsizetype i)
{
    // A bracketed name closes on "]"; any other quote closes on itself.
    const QChar close = sql[i] == u'[' ? QChar(u']') : sql[i];
    for (++i; i < sql.size(); ++i) {
        if (sql[i] != close)
            continue;
        // A doubled quote stands for itself inside the literal.
        if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close) {
            ++i;
            continue;
        }
        return i + 1;
    }
    // An unclosed quote runs to the end of the text.
    return i;
}

qsizetype skipComment(const QString& sql, qsizetype i)
{
    if (sql[i + 1] == u'-') {
        const qsizetype end = sql.indexOf(u'\n', i);
        return end < 0 ? sql.size() : end + 1;
    }
    const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
    return end < 0 ? sql.size() : end + 2;
}

} // namespace

SqlShape inspectSql(const QString& sql)
{
    SqlShape shape;
    bool afterSemicolon = false;
    qsizetype i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        const QChar next = i + 1 < sql.size() ? sql[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if ((c == u'-' && next == u'-') || (c == u'/' && next == u'*')) {
            i = skipComment(sql, i);
            continue;
        }
        // Only text other than spaces, comments and further semicolons counts. "SELECT 1; -- done"
        // is one statement; "SELECT 1; SELECT 2" is several.
        if (afterSemicolon && c != u';')
            shape.severalStatements = true;
        if (c == u';') {
            afterSemicolon = true;
            ++i;
        } else if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            i = skipQuoted(sql, i);
        } else if (c == u'?' || c == u':' || c == u'@' || c == u'$') {
            qsizetype end = i + 1;
            // A "?" may be followed by digits, so "?2" is one parameter. "$" is tested here before
            // names, so a word starting with "$" counts as a parameter.
            while (end < sql.size() && (isNameChar(sql[end]) || (c == u'?' && sql[end].isDigit())))
                ++end;
            shape.parameters.append(sql.mid(i, end - i));
            i = end;
        } else if (isNameChar(c)) {
            qsizetype end = i;
            while (end < sql.size() && isNameChar(sql[end]))
                ++end;
            if (shape.firstKeyword.isEmpty())
                shape.firstKeyword = sql.mid(i, end - i).toUpper();
            i = end;
        } else {
            ++i;
        }
    }
    return shape;
}

} // namespace vtr::report
