#include "common/findlist.h"

#include "db/recordset.h"

#include <QStringList>

#include <algorithm>
#include <regex>

namespace vtr::common {

namespace {

// A list read whole: what a query that is not one table's single column gives, such as the
// distinct values of a column, which are few.
class ReadList : public FindList
{
public:
    ReadList(db::Connection& connection, const std::string& sql, const db::Params& params)
    {
        db::Statement statement = connection.prepare(sql);
        statement.bindAll(params);
        while (statement.step())
            entries_.append(QString::fromStdString(statement.column(0).toText()));
    }

    int count() const override { return static_cast<int>(entries_.size()); }
    QString entry(int row) const override { return entries_.at(row); }
    int firstBeginningWith(const QString& text) override
    {
        const auto match =
            std::find_if(entries_.cbegin(), entries_.cend(), [&](const QString& entry) {
                return entry.startsWith(text, Qt::CaseInsensitive);
            });
        return match == entries_.cend() ? -1 : static_cast<int>(match - entries_.cbegin());
    }

private:
    QStringList entries_;
};

// A list read as it is shown, however many rows the table has: the record set counts them,
// reads a run of them where the list scrolls, and finds a beginning by the column's index.
class PagedList : public FindList
{
public:
    PagedList(db::Connection& connection, const std::string& sql, const db::Params& params)
        : rows_(db::Recordset::open(connection, sql, params))
    {
    }

    int count() const override { return rows_.recordCount(); }
    QString entry(int row) const override
    {
        return QString::fromStdString(rows_.listed(row + 1).toText());
    }
    int firstBeginningWith(const QString& text) override
    {
        return rows_.findPrefix(text.toStdString()) ? rows_.absolutePosition() - 1 : -1;
    }

private:
    db::Recordset rows_;
};

bool isOneColumnOfOneTable(const std::string& sql)
{
    static const std::regex pattern(
        R"(^\s*select\s+"?[A-Za-z_][A-Za-z0-9_]*"?\s+from\s+"?[A-Za-z_][A-Za-z0-9_]*"?(\s+(where|order)\s[\s\S]*)?$)",
        std::regex::icase);
    return std::regex_match(sql, pattern);
}

} // namespace

std::unique_ptr<FindList> openFindList(db::Connection& connection, const std::string& sql,
                                       const db::Params& params)
{
    if (isOneColumnOfOneTable(sql))
        return std::make_unique<PagedList>(connection, sql, params);
    return std::make_unique<ReadList>(connection, sql, params);
}

FindListModel::FindListModel(std::function<void(std::exception_ptr)> failed, QObject* parent)
    : QAbstractListModel(parent), failed_(std::move(failed))
{
}

void FindListModel::setList(std::unique_ptr<FindList> list)
{
    beginResetModel();
    list_ = std::move(list);
    broken_ = false;
    endResetModel();
}

int FindListModel::firstBeginningWith(const QString& text)
{
    return list_ ? list_->firstBeginningWith(text) : -1;
}

int FindListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !list_ ? 0 : list_->count();
}

QVariant FindListModel::data(const QModelIndex& index, int role) const
{
    if (!list_ || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole) || broken_)
        return {};
    try {
        return list_->entry(index.row());
    } catch (...) {
        broken_ = true;
        failed_(std::current_exception());
        return {};
    }
}

} // namespace vtr::common
