#pragma once

#include "db/recordset.h"

#include <QWidget>

#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vtr::common {
class Program;
class RecordForm;
} // namespace vtr::common

namespace vtr::admin {

// One of the ten lookup lists as the menu opens it: the window's settings, in the order the
// menu gives them.
struct LookupList
{
    const char* title;
    const char* fieldname;
    const char* maxlength;
    const char* recordsource;
};

// The ten lists in the order of their menu buttons, Target Ranges to Webtype.
const std::array<LookupList, 10>& lookuplists();

// Maintains any one-column lookup list: browses its values and adds new ones. Values are
// never changed or deleted here.
class frmsingleitem : public QWidget
{
    Q_OBJECT

public:
    explicit frmsingleitem(common::Program& program, QWidget* parent = nullptr);

    // The window's settings, given before it is shown.
    void addtitle(const QString& title);
    void addfieldname(const QString& name);
    void addmaxlength(const QString& length);
    // Opens the window's own record set on the list's query and shows its first value.
    // Throws db::Error.
    void recordsource(const QString& sql);

    QLabel* lblfield;
    QLineEdit* txtbox; // the list's one column
    QLabel* lblreccount;
    // Add, Save, Cancel, |<, <, >, >|, Exit
    std::array<QPushButton*, 8> cmdbutton;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void additem();
    void saveitem();
    void cancelitem();
    bool inuse() const;

    common::Program& program_;
    std::optional<db::Recordset> rs_;
    common::RecordForm* form_;
};

} // namespace vtr::admin
