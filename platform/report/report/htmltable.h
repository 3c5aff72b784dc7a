#pragma once

#include <QString>
#include <QStringList>

#include <functional>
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

// A row's look (its markup without texts) holding `texts`, one to a cell, in order.
QString lookWithTexts(const QString& look, const QStringList& texts);

HtmlFlow splitLongTables(const QString& html, qsizetype minimumRows,
                         const std::function<bool(const HtmlTable&)>& drawable);

} // namespace vtr::report
