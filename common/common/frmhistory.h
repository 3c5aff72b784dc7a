#pragma once

#include <QDialog>

#include <string>

class QPushButton;
class QTableWidget;

namespace vtr::common {

class Program;

// The changes recorded for one row, newest first, read-only: when (local time), who, from
// which workstation, which field, and its old and new values as the windows show them.
class frmhistory : public QDialog
{
    Q_OBJECT

public:
    enum Column { kWhen, kWho, kWorkstation, kField, kOld, kNew };

    frmhistory(const Program& program, const QString& title, QWidget* parent = nullptr);

    // Reads the row's entries and shows them in place of any shown before.
    void showentries(const std::string& table, const std::string& key);

    QTableWidget* grdhistory;
    QPushButton* cmdclose;

private:
    const Program& program_;
};

// Opens the history of `table`'s row `key`, titled "History of <what>"; a failed read is
// reported in a message instead.
void showhistory(const Program& program, QWidget* parent, const QString& what,
                 const std::string& table, const std::string& key);

} // namespace vtr::common
