#pragma once

#include "schema/worklist.h"

#include <QDialog>
#include <QStringList>

#include <memory>

#include <array>
#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class QTimer;

namespace vtr::common {
class Program;
}
namespace vtr::report {
class ViewerDialogs;
struct Table;
} // namespace vtr::report

namespace vtr::client {

class MaskEdBox;
class WorkListModel;

// Every tracking record in one list, filtered and sorted in the database, with what is
// overdue or due today marked. Return or a double-click opens the tracking window on the
// record; coming back, the list keeps its filter, sort and row and shows the new values.
class frmworklist : public QDialog
{
    Q_OBJECT

public:
    explicit frmworklist(common::Program& program, QWidget* parent = nullptr);
    // `dialogs` asks where an export goes.
    frmworklist(common::Program& program, report::ViewerDialogs& dialogs,
                QWidget* parent = nullptr);
    ~frmworklist() override;

    // Publication, Designer, Editor, Desk user, Status, Source; "any" heads each.
    static constexpr std::size_t kLists = 6;
    static constexpr std::size_t kUserList = 3;

    QLineEdit* txtsearch;
    QCheckBox* chkoverdue;
    QCheckBox* chkweek;
    QCheckBox* chkremoval;
    QSpinBox* spnremoval;
    QCheckBox* chknotcomplete;
    QCheckBox* chkmine;
    std::array<QComboBox*, kLists> cmblist;
    QComboBox* cmbdatefield;
    MaskEdBox* mskfrom;
    MaskEdBox* mskto;
    QLabel* lbldateerror;
    QComboBox* cmbsort;
    QCheckBox* chkreverse;
    QLabel* lblcount;
    QLabel* lbllegend;
    QTableView* grdlist;
    QPushButton* cmdopen;
    QPushButton* cmdexport;
    QPushButton* cmdprint;
    QPushButton* cmdexit;

    WorkListModel& model() const { return *model_; }

    // Escape or the window's frame ends the window as Exit does.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void connectfilters();
    void opening();
    void filllists();
    // The filter the fields give; nothing, with the reason beside the dates, when their range
    // cannot be used.
    std::optional<schema::worklist::Filter> filter();
    schema::worklist::Sort sort() const;
    void applyfilter();
    void requery(const schema::worklist::Filter& filter);
    void showcount();
    void select(std::int64_t record, int row);
    void sortbyheading(int column);
    void openrecord();
    void comeback();
    // Every row the list's query gives, not only those read, as the list shows them.
    report::Table listedrows(const QStringList& columns) const;
    void exportcsv();
    void printlist();
    void exitwindow();

    frmworklist(common::Program& program, std::unique_ptr<report::ViewerDialogs> owned,
                report::ViewerDialogs* dialogs, QWidget* parent);

    common::Program& program_;
    std::unique_ptr<report::ViewerDialogs>
        owneddialogs_; // the program's, unless a test gives its own
    report::ViewerDialogs& dialogs_;
    WorkListModel* model_ = nullptr;
    QTimer* typing_ = nullptr;
    bool activated_ = false;
    std::int64_t opened_ = 0; // the record the tracking window was opened on
    int openedrow_ = 0;
};

} // namespace vtr::client
