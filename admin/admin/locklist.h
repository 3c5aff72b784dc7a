#pragma once

#include "common/recordform.h"

#include "schema/sessions.h"

#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// What sets one list of locks apart: its rows, its columns and its texts.
struct LockKind
{
    QString title;
    std::string query; // in the key's order: a repaired file may keep its rows in another
    std::array<std::pair<std::string, QString>, 4> fields; // column, label
    common::CounterTexts counter;
    QString question;
    QString questionTitle;
    std::string lockColumn;   // set back to 0
    std::string holderColumn; // set back to the empty string
    // On a file that keeps sessions: the session behind a row's mark, and the rows that go
    // when the mark is released.
    std::optional<schema::Holder> (*holder)(const db::Connection& c, const db::Recordset& row,
                                            const std::string& cutoff);
    void (*forget)(db::Connection& c, const db::Recordset& row);
    bool sessionWorkstation; // the row's own columns do not name the workstation
};

// Lists the locks a client left behind and releases them one at a time, after asking.
class LockList : public QWidget
{
    Q_OBJECT

public:
    std::array<QLabel*, 4> lblinfo;
    std::array<QLineEdit*, 4> txtbox;
    QLabel* lblreccount;
    std::array<QPushButton*, 6> cmdbutton; // |<, <, Unlock, >, >|, Exit
    QPushButton* cmdrefresh;
    // On a file that keeps sessions, after the columns above: the workstation (where the row
    // does not name it), since when, last seen, and whether the program answers.
    std::vector<QLineEdit*> txtsession;

protected:
    // Opens the program's shared record set on the locked rows. Throws db::Error.
    LockList(common::Program& program, LockKind kind, QWidget* parent);
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void addsessionbox(const QString& label);
    void showsession();
    void unlock();
    void refresh();
    void reread();

    common::Program& program_;
    const LockKind kind_;
    const bool sessions_;
    common::RecordForm* form_;
    QGridLayout* layout_ = nullptr;
};

} // namespace vtr::admin
