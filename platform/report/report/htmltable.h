#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vtr::report {

// One body row of a long table: its markup without the cell texts, which rows that look
// alike share, and the texts as shown.
struct HtmlRow
{
    QString look;
    QString markup;
    QStringList texts;
};

// A top-level table of plain-text cells with a <thead>, cut out of a report's HTML.
struct HtmlTable
{
    QString open;
    QString head;
    std::vector<HtmlRow> rows;

    QString withHeadOnly() const { return open + head + QStringLiteral("</table>"); }
};

// A report's HTML as text, long table, text, ..., text: `texts` holds one more than
// `tables`. Tables of fewer rows, those `drawable` refuses and any that are not plain rows
// of text cells stay in the text around them.
struct HtmlFlow
{
    std::vector<QString> texts;
    std::vector<HtmlTable> tables;
};

// The row's texts one to a column: a cell spanning columns is followed by empty texts.
QStringList columnTexts(const HtmlRow& row);
// The last row of the table's head, read as a body row is; nothing when it holds markup.
std::optional<HtmlRow> headRow(const HtmlTable& table);

// The text of the HTML's last sub-heading (<h2> to <h6>), or empty when it has none.
QString lastSubheading(const QString& html);

// A row's look (its markup without texts) holding `texts`, one to a cell, in order.
QString lookWithTexts(const QString& look, const QStringList& texts);

HtmlFlow splitLongTables(const QString& html, qsizetype minimumRows,
                         const std::function<bool(const HtmlTable&)>& drawable);

} // namespace vtr::report
