#pragma once

#include "report/htmltable.h"

#include <QBrush>
#include <QFont>
#include <QSizeF>
#include <QTextDocument>

#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextLayout;
class QTextTable;

namespace vtr::report {

QFont reportFont(double points);

// What every QTextDocument of one report shares. Positions in the report run down the pages
// one after the other: page n starts at n times the body's height.
struct PageSetup
{
    QPaintDevice* device = nullptr;
    QString styleSheet;
    QSizeF body;

    void prepare(QTextDocument& document) const;
    int pageAt(double y) const;
};

// A long table's body rows, measured and painted one cell at a time. QTextDocument lays a
// table out at about a millisecond a row; these rows cost a small part of that. How each
// kind of row looks (fonts, alignment, backgrounds, column edges) is read from QTextDocument
// laying out the head and one row of each kind, so rows look as they would in the document.
class LongTable
{
public:
    LongTable(const HtmlTable& table, const PageSetup& setup);

    // False for what the cell painter does not reproduce: borders, cell spacing, and cells
    // aligned other than at the top.
    bool drawable() const { return drawable_; }
    // Where the body rows start, under a head whose table frame starts at `tableTop`.
    double bodyStart(double tableTop) const { return tableTop + headBottom_ - tableTop_; }
    // Makes each column as wide as the widest word of its rows needs.
    void fitColumns();
    // Whether the first row fits under a head that ends at `start`, or would not fit on any
    // page after it either.
    bool firstRowFits(double start);
    // Places the rows from `start`, a page at a time: a row that does not fit goes to the next
    // page under a repeated head.
    void startPlacing(double start);
    // Fills the current page and opens the next when rows remain; false once all are placed.
    bool placePage();
    // The page rows are being placed on; when all are placed, the last page.
    int lastPage() const { return firstPage_ + static_cast<int>(pageRows_.size()) - 1; }
    // Where the rows placed so far end.
    double end() const { return lastPage() * setup_.body.height() + y_; }
    // Paints on a page whose body starts at the painter's origin.
    void paint(QPainter& painter, int page);

private:
    struct CellLook
    {
        double left = 0;
        double width = 0;
        QFont font;
        Qt::Alignment alignment;
        QBrush background;
        QColor color;
    };
    // A row's place on its page and the kind of row it is.
    struct Placed
    {
        double top = 0;
        double height = 0;
        std::size_t look = 0;
    };

    // Lays out the head above `rows`, one of each look, and reads how the rows look.
    bool sample(const QString& rows);
    bool textsMatchLooks() const;
    // One row of each look, each cell holding the widest word of that cell in its rows.
    QString widestWordRows() const;
    bool readLooks(const QTextTable& table, int headRows);
    const QTextLayout& cellText(std::size_t look, std::size_t cell, const QString& text);
    double rowHeight(const HtmlRow& row, std::size_t look);
    void paintRow(QPainter& painter, std::size_t row);
    void paintHead(QPainter& painter);

    const HtmlTable& table_;
    const PageSetup& setup_;
    QTextDocument sample_;
    std::map<QString, std::size_t> lookOf_;
    std::vector<QString> lookMarkup_;
    std::vector<std::vector<CellLook>> looks_;
    // Each kind of cell's texts laid out once: a column's values repeat down a long table,
    // and every text is both measured and painted.
    std::vector<std::vector<std::unordered_map<QString, std::unique_ptr<QTextLayout>>>> texts_;
    double padding_ = 0;
    double spacing_ = 0;
    double tableTop_ = 0;
    double headTop_ = 0;
    double headBottom_ = 0;
    bool drawable_ = false;
    std::vector<Placed> placed_;
    // The first row on each page from firstPage_.
    std::vector<std::size_t> pageRows_;
    int firstPage_ = 0;
    // Where the next row goes on the last page.
    double y_ = 0;
};

} // namespace vtr::report
