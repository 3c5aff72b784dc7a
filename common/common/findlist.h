#pragma once

#include "db/connection.h"

#include <QAbstractListModel>

#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace vtr::common {

// What the find window lists: its entries in order, and where the first that begins with a
// text stands.
class FindList
{
public:
    virtual ~FindList() = default;
    virtual int count() const = 0;
    virtual QString entry(int row) const = 0;
    // The row of the first entry that begins with `text`, letter case aside; -1 when none.
    virtual int firstBeginningWith(const QString& text) = 0;
};

// The first column of `sql`. A single-table query of one column is read as its rows are
// shown, and searched through the database; any other is read whole. Throws db::Error.
std::unique_ptr<FindList> openFindList(db::Connection& connection, const std::string& sql,
                                       const db::Params& params);

class FindListModel : public QAbstractListModel
{
public:
    // `failed` hears of a row that could not be read: painting cannot show a message.
    FindListModel(std::function<void(std::exception_ptr)> failed, QObject* parent);

    void setList(std::unique_ptr<FindList> list);
    int firstBeginningWith(const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::function<void(std::exception_ptr)> failed_;
    std::unique_ptr<FindList> list_;
    mutable bool broken_ = false; // told once; the rows left stay blank
};

} // namespace vtr::common
