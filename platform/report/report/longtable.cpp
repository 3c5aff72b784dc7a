/*
 * Paints a long table's body rows cell by cell, copying how QTextDocument would draw them. The
 * constructor groups the rows by look and lays out the head plus one row of each look in
 * `sample_`, and readLooks reads each cell's edges, font, alignment and colours from that sample,
 * along with the padding and spacing. fitColumns then samples again, this time with each cell's
 * widest word. firstRowFits, startPlacing and repeated placePage calls split the rows into pages.
 * paint draws a repeated head from the sample, then each row's backgrounds and texts from
 * QTextLayouts that are cached per cell and text.
 */
#include "report/longtable.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace vtr::report {

namespace {

constexpr double kBodyPoints = 9;
// Rows that each look their own (a value in an attribute) would make the sample as slow to
// lay out as the table.
constexpr std::size_t kMostLooks = 16;
// Device pixels that layout rounding may take off a measured distance.
constexpr double kRounding = 1;

// The cell's text in lines as QTextDocument breaks them.
void layOutCell(QTextLayout& layout, double width, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    // Each line spans the whole cell width and sits directly under the one before it, so the
    // layout's bounding height is the sum of its line heights, which rowHeight takes as the cell's
    // height.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

bool alignedAtTop(const QTextTableCell& cell)
{
    const auto alignment = cell.format().verticalAlignment();
    // AlignNormal counts as top because the painter always draws text from the top of the row.
    return alignment == QTextCharFormat::AlignNormal || alignment == QTextCharFormat::AlignTop;
}

} // namespace

QFont reportFont(double points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

void PageSetup::prepare(QTextDocument& document) const
{
    // Setting the device first makes the document measure fonts at the device's resolution, the
    // same resolution that QFontMetricsF and QTextLayout use here.
    document.documentLayout()->setPaintDevice(device);
    document.setDefaultFont(reportFont(kBodyPoints));
    document.setDefaultStyleSheet(styleSheet);
    // With no margin, y positions in the document are measured from the body's top, which pageAt
    // and the placing code rely on.
    document.setDocumentMargin(0);
    // Broken only between words, a cell is as wide as its widest word: a date, an amount or a
    // one-word heading stays on one line.
    QTextOption wrapping = document.defaultTextOption();
    wrapping.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(wrapping);
}

int PageSetup::pageAt(double y) const
{
    // With a body 1000 high, y 2500 falls on page 2. y 1000 is the top of page 1, not the foot of
    // page 0.
    return static_cast<int>(std::floor(y / body.height()));
}

LongTable::LongTable(const HtmlTable& table, const PageSetup& setup) : table_(table), setup_(setup)
{
    QString firstRows;
    for (const HtmlRow& row : table.rows) {
        // Only a new look gets the next index, so indices follow first appearance. For looks A, B,
        // A, C the indices are A 0, B 1, C 2, and firstRows holds rows one, two and four.
        // readLooks reads the sampled rows in this same order.
        if (lookOf_.emplace(row.look, lookOf_.size()).second) {
            lookMarkup_.push_back(row.look);
            firstRows += row.markup;
        }
    }
    // A table with too many looks returns with `drawable_` still false and `sample_` never
    // prepared.
    if (lookOf_.size() > kMostLooks)
        return;
    setup.prepare(sample_);
    sample_.setTextWidth(setup.body.width());
    // rowHeight and paintRow index a row's texts by its look's cells, so a row whose text count
    // differs from its look's cell count makes the whole table not drawable.
    drawable_ = sample(firstRows) && textsMatchLooks();
}

bool LongTable::sample(const QString& rows)
{
    // fitColumns samples again with new widths, so the looks and the layouts cached at the old
    // widths are dropped.
    looks_.clear();
    texts_.clear();
    sample_.setHtml(table_.open + table_.head + rows + QStringLiteral("</table>"));
    const QList<QTextFrame*> frames = sample_.rootFrame()->childFrames();
    auto* laidOut = frames.isEmpty() ? nullptr : qobject_cast<QTextTable*>(frames.front());
    if (laidOut == nullptr)
        return false;
    const QTextTableFormat format = laidOut->format();
    const int headRows = format.headerRowCount();
    // The sample must hold exactly the head rows plus one row per look. Otherwise its body rows
    // cannot be matched to `lookMarkup_` by position.
    if (format.border() > 0 || headRows < 1 ||
        laidOut->rows() != headRows + static_cast<int>(lookOf_.size()))
        return false;
    // bodyStart uses this to move the head's distances onto the same table laid out in another
    // document.
    tableTop_ = sample_.documentLayout()->frameBoundingRect(laidOut).top();
    return readLooks(*laidOut, headRows);
}

bool LongTable::textsMatchLooks() const
{
    return std::all_of(table_.rows.begin(), table_.rows.end(), [&](const HtmlRow& row) {
        return looks_[lookOf_.at(row.look)].size() == static_cast<std::size_t>(row.texts.size());
    });
}

QString LongTable::widestWordRows() const
{
    struct Widest
    {
        QFontMetricsF metrics;
        double width = 0;
        QStringView word;
        // A column's words repeat down a long table, and measuring one is costly.
        QSet<QStringView> measured;
    };
    std::vector<std::vector<Widest>> widest(looks_.size());
    for (std::size_t look = 0; look < looks_.size(); ++look)
        for (const CellLook& cell : looks_[look])
            widest[look].push_back({QFontMetricsF(cell.font, setup_.device), 0, {}, {}});
    for (const HtmlRow& row : table_.rows) {
        std::vector<Widest>& cells = widest[lookOf_.at(row.look)];
        for (std::size_t i = 0; i < cells.size(); ++i) {
            Widest& cell = cells[i];
            // The views point into `table_`'s texts, which this const method leaves unchanged, so
            // `measured` stays valid. Runs of spaces give empty tokens, and these are skipped.
            for (const QStringView word :
                 QStringView(row.texts[static_cast<qsizetype>(i)]).tokenize(u' ')) {
                if (word.isEmpty() || cell.measured.contains(word))
                    continue;
                cell.measured.insert(word);
                const double width = cell.metrics.horizontalAdvance(word.toString());
                if (width > cell.width) {
                    cell.width = width;
                    cell.word = word;
                }
            }
        }
    }
    QString rows;
    for (std::size_t look = 0; look < widest.size(); ++look) {
        QStringList words;
        for (const Widest& cell : widest[look])
            words.append(cell.word.toString());
        // A cell with no words at all gets an empty text.
        rows += lookWithTexts(lookMarkup_[look], words);
    }
    return rows;
}

bool LongTable::readLooks(const QTextTable& table, int headRows)
{
    const QAbstractTextDocumentLayout* layout = sample_.documentLayout();
    const auto textRect = [&](const QTextTableCell& cell) {
        return layout->blockBoundingRect(cell.firstCursorPosition().block());
    };
    // Cells are aligned at the top, so a row's texts start together.
    std::vector<double> textTops(static_cast<std::size_t>(table.rows()));
    std::vector<double> textHeights(textTops.size());
    for (int row = 0; row < table.rows(); ++row) {
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // A cell that starts in an earlier row spans rows, and rows are painted one at a time,
            // so such a table is refused.
            if (cell.row() != row || !alignedAtTop(cell))
                return false;
            textTops[row] = textRect(cell).top();
            // The cells of a row are top-aligned, so any of them gives the row's text top; its
            // height is the tallest cell's.
            textHeights[row] = std::max(textHeights[row], textRect(cell).height());
        }
    }
    // Spacing and padding are in CSS pixels, drawn at the device's resolution.
    const double pixel = setup_.device->logicalDpiY() / 96.0;
    padding_ = table.format().cellPadding() * pixel;
    // This is the gap between the last head row's text and the first body row's text, less the
    // padding below and above. Example: head text top 100 and height 20, body text top 136,
    // padding 4 gives 136 − 100 − 20 − 8 = 8.
    spacing_ =
        textTops[headRows] - textTops[headRows - 1] - textHeights[headRows - 1] - 2 * padding_;
    // These are the outer edges of the head band, including the spacing above each row, so on
    // later pages the head is drawn from headTop_ and the rows placed from headBottom_.
    headTop_ = textTops[0] - padding_ - spacing_;
    headBottom_ = textTops[headRows] - padding_ - spacing_;
    const QColor text = QGuiApplication::palette().color(QPalette::Text);
    for (int row = headRows; row < table.rows(); ++row) {
        std::vector<CellLook>& look = looks_.emplace_back();
        texts_.emplace_back();
        for (int column = 0; column < table.columns(); ++column) {
            const QTextTableCell cell = table.cellAt(row, column);
            // A cell spanning columns is met again at each column it covers; only its first column
            // adds a CellLook.
            if (cell.column() != column)
                continue;
            const QRectF rect = textRect(cell);
            const QTextCursor start = cell.firstCursorPosition();
            const QTextCharFormat format = start.charFormat();
            look.push_back(
                {rect.left(), rect.width(), format.font().resolve(sample_.defaultFont()),
                 start.block().blockFormat().alignment(), cell.format().background(),
                 format.foreground().style() == Qt::NoBrush ? text : format.foreground().color()});
        }
        texts_.back().resize(look.size());
    }
    // Below zero, the rows are not spaced as read here: a style this does not know.
    return spacing_ > -kRounding;
}

const QTextLayout& LongTable::cellText(std::size_t look, std::size_t cell, const QString& text)
{
    // operator[] adds an empty entry for a new text, so each distinct text of a cell is laid out
    // only once and then reused by both measuring and painting.
    std::unique_ptr<QTextLayout>& laidOut = texts_[look][cell][text];
    if (!laidOut) {
        const CellLook& shown = looks_[look][cell];
        laidOut = std::make_unique<QTextLayout>(text, shown.font, setup_.device);
        layOutCell(*laidOut, shown.width, shown.alignment);
    }
    return *laidOut;
}

double LongTable::rowHeight(const HtmlRow& row, std::size_t look)
{
    double text = 0;
    for (std::size_t i = 0; i < looks_[look].size(); ++i) {
        const QTextLayout& laidOut = cellText(look, i, row.texts[static_cast<qsizetype>(i)]);
        text = std::max(text, laidOut.boundingRect().height());
    }
    // A row is the spacing above it, the padding above and below, and its tallest cell text.
    return spacing_ + 2 * padding_ + text;
}

void LongTable::fitColumns()
{
    // The first rows gave each cell its font. Laid out again holding each cell's widest word,
    // the columns are as wide as the widest value in them needs; the rows are of the same
    // looks, so they are read as the first were.
    sample(widestWordRows());
}

bool LongTable::firstRowFits(double start)
{
    if (table_.rows.empty())
        return true;
    // Example: body 1000, start 2950 gives page 2 and y 950. A 60-high first row ends at 1010,
    // beyond the body, so this returns false unless y is still within the head's height.
    const double y = start - setup_.pageAt(start) * setup_.body.height();
    const HtmlRow& first = table_.rows.front();
    return y <= headBottom_ - headTop_ ||
           y + rowHeight(first, lookOf_.at(first.look)) <= setup_.body.height();
}

void LongTable::startPlacing(double start)
{
    firstPage_ = setup_.pageAt(start);
    y_ = start - firstPage_ * setup_.body.height();
    // Row 0 opens firstPage_. `placed_` is reserved because placePage appends every row.
    pageRows_ = {0};
    placed_.clear();
    placed_.reserve(table_.rows.size());
}

bool LongTable::placePage()
{
    const double headHeight = headBottom_ - headTop_;
    while (placed_.size() < table_.rows.size()) {
        const HtmlRow& row = table_.rows[placed_.size()];
        const std::size_t look = lookOf_.at(row.look);
        const double height = rowHeight(row, look);
        // A row taller than a page stays under its head rather than moving on for ever.
        if (y_ + height > setup_.body.height() && y_ > headHeight) {
            pageRows_.push_back(placed_.size());
            y_ = headHeight;
            return true;
        }
        // `top` is measured from the top of the row's page body.
        placed_.push_back({y_, height, look});
        y_ += height;
    }
    return false;
}

void LongTable::paint(QPainter& painter, int page)
{
    if (page < firstPage_ || page > lastPage())
        return;
    const auto index = static_cast<std::size_t>(page - firstPage_);
    // On the first page the head belongs to the text part laid out above the table; later pages
    // get it drawn from the sample.
    if (index > 0)
        paintHead(painter);
    // The last page's rows run to the end of `placed_`.
    const std::size_t end = index + 1 < pageRows_.size() ? pageRows_[index + 1] : placed_.size();
    for (std::size_t row = pageRows_[index]; row < end; ++row)
        paintRow(painter, row);
}

void LongTable::paintHead(QPainter& painter)
{
    painter.save();
    // Shifting by -headTop_ puts the head band at the page origin, right above rows that start at
    // headHeight.
    painter.translate(0, -headTop_);
    sample_.drawContents(&painter,
                         QRectF(0, headTop_, setup_.body.width(), headBottom_ - headTop_));
    painter.restore();
}

void LongTable::paintRow(QPainter& painter, std::size_t row)
{
    const Placed& at = placed_[row];
    // The background starts below the row's spacing and reaches one padding beyond the text on
    // each side.
    const double top = at.top + spacing_;
    const std::vector<CellLook>& cells = looks_[at.look];
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const CellLook& cell = cells[i];
        if (cell.background.style() != Qt::NoBrush)
            painter.fillRect(
                QRectF(cell.left - padding_, top, cell.width + 2 * padding_, at.height - spacing_),
                cell.background);
        painter.setPen(cell.color);
        cellText(at.look, i, table_.rows[row].texts[static_cast<qsizetype>(i)])
            .draw(&painter, QPointF(cell.left, top + padding_));
    }
}

} // namespace vtr::report
