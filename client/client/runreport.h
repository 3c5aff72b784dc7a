#pragma once

#include "report/report.h"

#include <QDialog>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

namespace vtr::common {
class Program;
}

namespace vtr::report {
class ReportViewer;
class ViewerDialogs;
} // namespace vtr::report

namespace vtr::client {

// The program's one report window: the viewer over one report, modal, closed through its
// frame.
class frmprintreport : public QDialog
{
    Q_OBJECT

public:
    frmprintreport(const common::Program& program, report::Report report,
                   QWidget* parent = nullptr);
    ~frmprintreport() override;

    report::ReportViewer* CRViewer91;

private:
    std::unique_ptr<report::ViewerDialogs> dialogs_;
};

// The file and print dialogs of every report window, its failures shown through the
// program's message boxes.
std::unique_ptr<report::ViewerDialogs> reportdialogs(const common::Program& program);

// The report file `filename` in the program's folder.
std::filesystem::path reportfile(const common::Program& program, const QString& filename);

// Makes a report under the hourglass and shows it in frmprintreport modally over `parent`;
// returns when the user closes it. A report that cannot be made is reported in a message
// and nothing is shown.
void showreport(const common::Program& program, QWidget* parent,
                const std::function<report::Report()>& make);

// Runs the report file `filename` from the program's folder on a read-only connection to the
// live database (`dbpath`, a file or a server's database) with `parameter` for "firstparam" (empty:
// the report's own parameter stands; a number report such as "recdets.rpt" reads it as a number)
// and shows it. A report that cannot be run is reported in a message and nothing is shown. Returns
// when the viewer has closed.
void runreport(const common::Program& program, QWidget* parent, const QString& filename,
               const QString& parameter = {});

} // namespace vtr::client
