#pragma once

#include <QAbstractItemView>

namespace vtr::common {

// A list whose rows all have one height. It places a row by arithmetic and paints only the
// rows in sight, so a list of a million entries opens and scrolls as fast as one of ten; a
// list view lays out a position for every row first. It scrolls by whole rows.
class RowListView : public QAbstractItemView
{
public:
    explicit RowListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int rows() const;
    int rowHeight() const;
    int firstShown() const;
    // Rows the viewport holds whole.
    int rowsShown() const;
};

} // namespace vtr::common
