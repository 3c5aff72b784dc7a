/*
 * Implements a list with rows of one height by arithmetic. The vertical scroll bar counts rows, so
 * firstShown is its value. A row's rectangle is its offset from that row times rowHeight, and
 * indexAt divides a y coordinate back into a row. updateGeometries sets the bar's range from the
 * row count, and paintEvent hands only the rows in sight to the item delegate; only column 0 under
 * the root index is used.
 */
#include "common/rowlistview.h"

#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace vtr::common {

RowListView::RowListView(QWidget* parent) : QAbstractItemView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int RowListView::rows() const
{
    return model() == nullptr ? 0 : model()->rowCount(rootIndex());
}

int RowListView::rowHeight() const
{
    // What a list view gives a line of text, whatever the entry.
    return std::max(fontMetrics().height() + 2, iconSize().height());
}

int RowListView::firstShown() const
{
    return verticalScrollBar()->value();
}

int RowListView::rowsShown() const
{
    // At least one, so paging still moves a row in a viewport shorter than a row. For example, 100
    // pixels at 18-pixel rows hold 5.
    return std::max(1, viewport()->height() / rowHeight());
}

QRect RowListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    // Row 10, with row 7 first and 18-pixel rows, lies at y 54. Rows above the first get a
    // negative y.
    return {0, (index.row() - firstShown()) * rowHeight(), viewport()->width(), rowHeight()};
}

void RowListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int row = index.row();
    const int shown = rowsShown();
    int first = firstShown();
    switch (hint) {
    case PositionAtTop:
        first = row;
        break;
    case PositionAtBottom:
        // Row 20 with 5 rows shown makes 16 the first row. Values below zero or past the range are
        // clamped by the scroll bar.
        first = row - shown + 1;
        break;
    case PositionAtCenter:
        first = row - shown / 2;
        break;
    case EnsureVisible:
        if (row < first)
            first = row;
        else if (row >= first + shown)
            first = row - shown + 1;
        break;
    }
    verticalScrollBar()->setValue(first);
}

QModelIndex RowListView::indexAt(const QPoint& point) const
{
    if (point.y() < 0)
        return {};
    const int row = firstShown() + point.y() / rowHeight();
    // A point at y 40, with 18-pixel rows and row 7 first, hits row 9. A point past the last row
    // gives an invalid index.
    return row < rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

QModelIndex RowListView::moveCursor(CursorAction action, Qt::KeyboardModifiers /*modifiers*/)
{
    const int count = rows();
    if (count == 0)
        return {};
    // With no current row, moves start from -1, so Down reaches row 0 and Up is clamped to row 0.
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int row = current;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        row = current - 1;
        break;
    case MoveDown:
    case MoveNext:
        row = current + 1;
        break;
    case MovePageUp:
        row = current - rowsShown();
        break;
    case MovePageDown:
        row = current + rowsShown();
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Clamping keeps page moves and moves past either end on the first or last row. Left and right
    // keep the current row.
    return model()->index(std::clamp(row, 0, count - 1), 0, rootIndex());
}

int RowListView::horizontalOffset() const
{
    return 0;
}

int RowListView::verticalOffset() const
{
    return firstShown() * rowHeight();
}

bool RowListView::isIndexHidden(const QModelIndex& /*index*/) const
{
    return false;
}

void RowListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const QRect area = rect.normalized();
    // The top is clamped to zero, so a band dragged above the viewport starts at the first row in
    // sight. A bottom below the last row falls back to the last row.
    const QModelIndex top = indexAt(QPoint(0, std::max(area.top(), 0)));
    QModelIndex bottom = indexAt(QPoint(0, area.bottom()));
    if (!bottom.isValid() && rows() > 0)
        bottom = model()->index(rows() - 1, 0, rootIndex());
    if (!top.isValid() || !bottom.isValid())
        return;
    selectionModel()->select(QItemSelection(top, bottom), command);
}

QRegion RowListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int first = firstShown();
    const int last = first + rowsShown();
    for (const QItemSelectionRange& range : selection) {
        const int top = std::max(range.top(), first);
        // last is one past the rows held whole, so a partly shown row at the bottom is repainted
        // too.
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += QRect(0, (top - first) * rowHeight(), viewport()->width(),
                            (bottom - top + 1) * rowHeight());
    }
    return region;
}

void RowListView::updateGeometries()
{
    QScrollBar* bar = verticalScrollBar();
    // For example, 100 rows with 5 shown scroll from 0 to 95, which puts the last row at the
    // bottom of the view.
    bar->setRange(0, std::max(0, rows() - rowsShown()));
    bar->setPageStep(rowsShown());
    bar->setSingleStep(1);
    QAbstractItemView::updateGeometries();
}

void RowListView::scrollContentsBy(int /*dx*/, int /*dy*/)
{
    // The bar counts rows, not pixels: the rows in sight are painted afresh.
    viewport()->update();
}

void RowListView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(viewport());
    const int count = rows();
    const int first = firstShown();
    const int last = std::min(count - 1, first + rowsShown());
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        if (selectionModel() != nullptr && selectionModel()->isSelected(index))
            option.state |= QStyle::State_Selected;
        if (index == currentIndex() && hasFocus())
            option.state |= QStyle::State_HasFocus;
        if (!isEnabled())
            option.state &= ~QStyle::State_Enabled;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

} // namespace vtr::common
