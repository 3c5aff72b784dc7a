/*
 * Shows reports in a modal viewer window. runreport builds a report from a file in the install
 * folder over the program's database and passes it to showreport, which makes it under a wait
 * cursor and then opens frmprintreport. Each window owns a ClientViewerDialogs, which sends the
 * viewer's save, print and error dialogs through Qt and the program's message boxes. The last
 * export folder is kept in one static that every window shares. A failure while making the report
 * becomes a message, and no window opens.
 */
#include "client/runreport.h"

#include "common/command.h"
#include "common/program.h"
#include "common/waitcursor.h"

#include "db/location.h"

#include "deskreports/limits.h"

#include "reportviewer/viewer.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QVBoxLayout>

#include <optional>

namespace vtr::client {

namespace {

// The folder the last export went to, offered for the run of the program, not just the window.
QString& lastExportFolder()
{
    // A function-local static is created on first use and lasts until the program ends, so every
    // dialogs object sees the same folder.
    static QString folder;
    return folder;
}

// The viewer's file and print dialogs, with its failures shown through the program's
// message boxes.
class ClientViewerDialogs final : public report::ViewerDialogs
{
public:
    explicit ClientViewerDialogs(const common::Program& program) : program_(program) {}

    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                         const QString& filter) override
    {
        return QFileDialog::getSaveFileName(parent, caption, suggestedName, filter);
    }

    bool setUpPrinter(QWidget* parent, QPrinter& printer) override
    {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    }

    QString exportFolder() const override
    {
        // Until the first export of this run, the base class's folder is offered.
        return lastExportFolder().isEmpty() ? ViewerDialogs::exportFolder() : lastExportFolder();
    }

    void exportedTo(const QString& folder) override { lastExportFolder() = folder; }

    void showError(QWidget* parent, const QString& message) override
    {
        program_.message(parent,
                         {QStringLiteral("Report"), common::MessageIcon::Critical, message});
    }

private:
    const common::Program& program_;
};

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

// A definition that cannot be used names its file; the database's refusals read as they do
// in every other window.
common::Message reportfailure(const std::exception& error)
{
    // Only report::Error gets the report wording with its own text; any other exception, database
    // refusals included, takes the common failure message.
    if (dynamic_cast<const report::Error*>(&error) == nullptr)
        return common::failuremessage(error);
    return {QStringLiteral("Report"), common::MessageIcon::Critical,
            QStringLiteral("The report could not be shown. ") +
                QString::fromStdString(error.what())};
}

} // namespace

std::unique_ptr<report::ViewerDialogs> reportdialogs(const common::Program& program)
{
    return std::make_unique<ClientViewerDialogs>(program);
}

frmprintreport::frmprintreport(const common::Program& program, report::Report report,
                               QWidget* parent)
    : QDialog(parent, Qt::Window), dialogs_(reportdialogs(program))
{
    setWindowTitle(QStringLiteral("."));
    setModal(true);
    // The viewer is given the dialogs this window owns through dialogs_, so it reaches files,
    // printers and messages only through them.
    CRViewer91 = new report::ReportViewer(std::move(report), *dialogs_, this);
    CRViewer91->setObjectName(QStringLiteral("CRViewer91"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CRViewer91);
    resize(900, 700);
}

// Defined here, where ViewerDialogs is a complete type, because the unique_ptr member needs the
// full type to delete it.
frmprintreport::~frmprintreport() = default;

std::filesystem::path reportfile(const common::Program& program, const QString& filename)
{
    return toPath(QDir(program.platform().installFolder).filePath(filename));
}

void showreport(const common::Program& program, QWidget* parent,
                const std::function<report::Report()>& make)
{
    // The report is held in an optional so it can be made inside the try while the window opens
    // outside it. The wait cursor is then restored before exec, and exceptions from the viewer are
    // not caught as failures to make the report.
    std::optional<report::Report> report;
    try {
        const common::WaitCursor wait;
        report = make();
    } catch (const std::exception& e) {
        program.message(parent, reportfailure(e));
        return;
    }
    frmprintreport window(program, std::move(*report), parent);
    window.exec();
}

void runreport(const common::Program& program, QWidget* parent, const QString& filename,
               const QString& parameter)
{
    // The lambda captures by reference; showreport calls it before returning, so program, filename
    // and parameter are still alive.
    showreport(program, parent, [&] {
        return report::run(reportfile(program, filename),
                           db::Location::parse(program.dbpath.toStdString()), program.databaseKey(),
                           deskreports::reportlimits(), parameter);
    });
}

} // namespace vtr::client
