#pragma once

#include "common/rowlistview.h"
#include "db/value.h"

#include <QDialog>

#include <exception>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;

namespace vtr::common {

class FindListModel;
class Program;

// Lets the user pick one value from the first column of a query. A double-click, or Return
// with an entry highlighted, puts the entry in the program's findresult; Cancel or closing the
// window empties it.
class frmfind : public QDialog
{
    Q_OBJECT

public:
    explicit frmfind(Program& program, QWidget* parent = nullptr);

    // Opens the query on the program's connection; the list shows its first column. A
    // single-table query of one column is read as the list scrolls, any other at once.
    // Throws db::Error when the query fails.
    void recordsource(const QString& sql, const db::Params& params = {});
    void addcaption(const QString& text);

    QLabel* lbltable;
    QLineEdit* txtfind;
    RowListView* List1;
    QLabel* lblclick;
    QLineEdit* lblcount;
    QPushButton* cmdcancel;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectstring(const QString& text);
    void choose(const QModelIndex& index);
    bool keypressed(QObject* watched, QKeyEvent& key);
    void release();
    void showfailure(std::exception_ptr failure);

    Program& program_;
    FindListModel* model_;
};

// The calling order every caller follows: empties findresult, shows the window modally
// and returns findresult.
QString showfind(Program& program, QWidget* parent, const QString& caption, const QString& sql);

} // namespace vtr::common
