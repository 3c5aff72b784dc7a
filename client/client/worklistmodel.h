#pragma once

#include "schema/worklist.h"

#include <QAbstractTableModel>
#include <QDate>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vtr::db {
class Connection;
}

namespace vtr::client {

schema::worklist::Day dayof(QDate date);
// The machine's date, the day the work list's rules judge by.
schema::worklist::Day today();

// The work list's rows for a view: it reads a page when the view scrolls to it, never all.
class WorkListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int kPage = 200;
    // What the rows' colours mean, for the legend.
    static const QColor kOverdue;
    static const QColor kDueToday;

    // `failed` hears of a page that could not be read as the view scrolled.
    WorkListModel(const db::Connection& connection,
                  std::function<void(const std::exception&)> failed, QObject* parent = nullptr);

    // Reads the first page of `query` afresh. Throws db::Error, leaving the rows as they were.
    // A filter whose count must read the whole table is counted just after, once the first
    // page can be shown, and `counted` is signalled then.
    void setquery(schema::worklist::Query query);
    void refresh();

    const std::optional<schema::worklist::Query>& query() const { return query_; }
    // How many rows the query lists; nothing while they are being counted.
    std::optional<std::int64_t> matching() const { return matching_; }
    // Every tracking record, as of the last setquery.
    std::int64_t total() const { return total_; }
    const schema::worklist::Row& rowat(int row) const { return rows_.at(row); }
    // The row that shows `record` among those read so far.
    std::optional<int> rowof(std::int64_t record) const;
    // Reads pages until `row` is among them or there are no more.
    void fetchthrough(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // A row's values as the table shows them, column by column.
    static QStringList shown(const schema::worklist::Row& row);

Q_SIGNALS:
    void counted();

private:
    void readpage();
    void countmatching(int generation);
    // Counts the table again only when this station or another may have changed it since.
    std::int64_t currenttotal();
    static QString text(const schema::worklist::Row& row, schema::worklist::Column column);

    const db::Connection& connection_;
    std::function<void(const std::exception&)> failed_;
    std::optional<schema::worklist::Query> query_;
    std::optional<std::int64_t> matching_ = 0;
    bool pagesleft_ = false; // the last page read was full
    int generation_ = 0;     // of the query, so a count of an earlier one is not taken
    std::int64_t total_ = 0;
    // The table's count and the versions of the file it was read at.
    struct CountedAt
    {
        std::string version;
        std::int64_t total = 0;
    };
    std::optional<CountedAt> counted_;
    std::vector<schema::worklist::Row> rows_;
};

} // namespace vtr::client
