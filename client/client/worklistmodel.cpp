/*
 * Serves the work list query's rows to a Qt view a page of kPage rows at a time. setquery reads
 * the first page and resets the model, and later pages are appended by readpage, through the
 * view's fetchMore or through fetchthrough. The count of matching rows is either known at once or
 * computed later from the event loop and announced by `counted`. generation_ ties that deferred
 * count to the query it belongs to. counted_ keeps the table total until the connection's change
 * mark moves. Errors raised while scrolling or counting go to the `failed` callback rather than
 * propagating.
 */
#include "client/worklistmodel.h"

#include "db/connection.h"
#include "db/dialect.h"

#include <QColor>
#include <QTimer>

namespace vtr::client {

using schema::worklist::Column;

// Background colours for overdue and due-today rows, which `data` returns for BackgroundRole.
const QColor WorkListModel::kOverdue = QColor(255, 200, 200);
const QColor WorkListModel::kDueToday = QColor(255, 222, 150);

// Qt's month and day are 1-based, as chrono's are, so the values pass straight through.
schema::worklist::Day dayof(QDate date)
{
    return schema::worklist::Day{std::chrono::year{date.year()},
                                 std::chrono::month{static_cast<unsigned>(date.month())},
                                 std::chrono::day{static_cast<unsigned>(date.day())}};
}

schema::worklist::Day today()
{
    return dayof(QDate::currentDate());
}

WorkListModel::WorkListModel(const db::Connection& connection,
                             std::function<void(const std::exception&)> failed, QObject* parent)
    : QAbstractTableModel(parent), connection_(connection), failed_(std::move(failed))
{
}

// Both the fetch and the total are read before beginResetModel, so a throw leaves the model as it
// was. Example: 150 rows is fewer than 200, so 150 is the count. 200 rows with no filter takes the
// table total. 200 rows under a filter leaves the count open until later.
void WorkListModel::setquery(schema::worklist::Query query)
{
    std::vector<schema::worklist::Row> rows = query.fetch(connection_, 0, kPage);
    const std::int64_t total = currenttotal();
    // A page not filled is the whole list; with no filter, the list is the table. Otherwise the
    // count may scan the table, which the first page need not wait for.
    const bool full = rows.size() == static_cast<std::size_t>(kPage);
    std::optional<std::int64_t> matching;
    if (!full)
        matching = static_cast<std::int64_t>(rows.size());
    else if (schema::worklist::describe(query.filter()).empty())
        matching = total;
    beginResetModel();
    query_ = std::move(query);
    matching_ = matching;
    pagesleft_ = full;
    total_ = total;
    rows_ = std::move(rows);
    // A count scheduled for an earlier query sees a different generation and is dropped.
    ++generation_;
    endResetModel();
    // singleShot(0) runs the count once control returns to the event loop, after the reset has
    // been handled.
    if (!matching_)
        QTimer::singleShot(0, this,
                           [this, generation = generation_] { countmatching(generation); });
}

// If the count throws, matching_ stays empty and canFetchMore falls back to pagesleft_.
void WorkListModel::countmatching(int generation)
{
    if (generation != generation_)
        return;
    try {
        matching_ = query_->count(connection_);
    } catch (const std::exception& e) {
        failed_(e);
        return;
    }
    Q_EMIT counted();
}

// The table is counted again only when the connection's change mark differs from the one cached in
// counted_.
std::int64_t WorkListModel::currenttotal()
{
    const std::string key = db::changeMark(connection_);
    if (!counted_ || counted_->version != key)
        counted_ = CountedAt{key, schema::worklist::totalRecords(connection_)};
    return counted_->total;
}

// Re-reads the same query from its first page. setquery takes a copy of it.
void WorkListModel::refresh()
{
    if (query_)
        setquery(*query_);
}

// Searches only the rows read so far, in linear order.
std::optional<int> WorkListModel::rowof(std::int64_t record) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].record == record)
            return static_cast<int>(i);
    return std::nullopt;
}

// Unlike fetchMore, this loop lets readpage's errors reach the caller. An empty page turns off
// pagesleft_ and clips matching_, so the loop ends.
void WorkListModel::fetchthrough(int row)
{
    while (row >= rowCount() && canFetchMore({}))
        readpage();
}

int WorkListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int WorkListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : schema::worklist::kColumnCount;
}

QString WorkListModel::text(const schema::worklist::Row& row, Column column)
{
    return QString::fromStdString(schema::worklist::shown(row)[static_cast<std::size_t>(column)]);
}

QVariant WorkListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const schema::worklist::Row& row = rows_[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<Column>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return text(row, column);
    case Qt::BackgroundRole:
        if (row.overdue())
            return kOverdue;
        if (row.dueToday())
            return kDueToday;
        return {};
    case Qt::ForegroundRole:
        // Text is forced to black on the coloured rows; other rows keep the view's own foreground.
        return row.overdue() || row.dueToday() ? QColor(Qt::black) : QVariant();
    case Qt::TextAlignmentRole:
        if (column == Column::Record || column == Column::DaysLate)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant WorkListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return QString::fromUtf8(schema::worklist::heading(static_cast<Column>(section)));
}

// With a known count, more rows remain while fewer have been read: 400 read of 450 gives true.
// While the count is unknown, more remain only if the last page was full.
bool WorkListModel::canFetchMore(const QModelIndex& parent) const
{
    if (parent.isValid())
        return false;
    return matching_ ? static_cast<std::int64_t>(rows_.size()) < *matching_ : pagesleft_;
}

void WorkListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    // Called by the view as it scrolls, where nothing can catch: the window hears instead.
    try {
        readpage();
    } catch (const std::exception& e) {
        failed_(e);
    }
}

// The offset is the number of rows already read, so pages follow on from one another.
void WorkListModel::readpage()
{
    std::vector<schema::worklist::Row> page =
        query_->fetch(connection_, static_cast<std::int64_t>(rows_.size()), kPage);
    pagesleft_ = page.size() == static_cast<std::size_t>(kPage);
    // An empty page leaves pagesleft_ false. Clipping matching_ also stops canFetchMore.
    if (page.empty()) {
        // Fewer rows than counted: another station removed some since.
        if (matching_)
            matching_ = static_cast<std::int64_t>(rows_.size());
        return;
    }
    const int first = rowCount();
    // A page of n rows occupies rows first to first + n - 1.
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
}

// The same strings as DisplayRole gives, column by column.
QStringList WorkListModel::shown(const schema::worklist::Row& row)
{
    QStringList out;
    for (const std::string& value : schema::worklist::shown(row))
        out.append(QString::fromStdString(value));
    return out;
}

} // namespace vtr::client
