#include "client/worklistmodel.h"

#include "values/stored.h"

#include <QColor>

namespace vtr::client {

using schema::worklist::Column;

const QColor WorkListModel::kOverdue = QColor(255, 200, 200);
const QColor WorkListModel::kDueToday = QColor(255, 222, 150);

namespace {

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

QString ukdate(const std::string& stored)
{
    return stored.empty() ? QString() : values::ukdate(values::storedday(qtext(stored)));
}

} // namespace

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

void WorkListModel::setquery(schema::worklist::Query query)
{
    std::vector<schema::worklist::Row> rows = query.fetch(connection_, 0, kPage);
    // A page not filled is the whole list: a search that scans the table scans it once.
    const std::int64_t matching = rows.size() < static_cast<std::size_t>(kPage)
                                      ? static_cast<std::int64_t>(rows.size())
                                      : query.count(connection_);
    beginResetModel();
    query_ = std::move(query);
    matching_ = matching;
    rows_ = std::move(rows);
    endResetModel();
}

void WorkListModel::refresh()
{
    if (query_)
        setquery(*query_);
}

std::optional<int> WorkListModel::rowof(std::int64_t record) const
{
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].record == record)
            return static_cast<int>(i);
    return std::nullopt;
}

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
    switch (column) {
    case Column::Record:
        return QString::number(row.record);
    case Column::Reference:
        return qtext(row.reference);
    case Column::Publication:
        return qtext(row.publication);
    case Column::Designer:
        return qtext(row.designer);
    case Column::Editor:
        return qtext(row.editor);
    case Column::User:
        return qtext(row.user);
    case Column::Source:
        return qtext(row.source);
    case Column::Status:
        return qtext(row.status);
    case Column::NextDue:
        return row.nextDue.empty()
                   ? QString()
                   : QStringLiteral("%1 (%2)").arg(ukdate(row.nextDue), qtext(row.nextDueKind));
    case Column::DaysLate:
        // The colour is never the only sign: the words say what it says.
        if (row.overdue())
            return QString::number(*row.daysLate);
        return row.dueToday() ? QStringLiteral("due today") : QString();
    case Column::Removal:
        return ukdate(row.removal);
    case Column::Complete:
        return row.complete ? QStringLiteral("Yes") : QStringLiteral("No");
    }
    return {};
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

bool WorkListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && static_cast<std::int64_t>(rows_.size()) < matching_;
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

void WorkListModel::readpage()
{
    std::vector<schema::worklist::Row> page =
        query_->fetch(connection_, static_cast<std::int64_t>(rows_.size()), kPage);
    if (page.empty()) {
        // Fewer rows than counted: another station removed some since.
        matching_ = static_cast<std::int64_t>(rows_.size());
        return;
    }
    const int first = rowCount();
    beginInsertRows({}, first, first + static_cast<int>(page.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
    endInsertRows();
}

QStringList WorkListModel::shown(const schema::worklist::Row& row)
{
    QStringList out;
    for (int c = 0; c < schema::worklist::kColumnCount; ++c)
        out.append(text(row, static_cast<Column>(c)));
    return out;
}

} // namespace vtr::client
