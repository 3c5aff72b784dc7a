/*
 * Supports the report tests with a client desk whose folder holds the installed report files, and
 * with steps that answer modal windows in turn. ModalSteps arms one ModalAnswer at a time. When a
 * window is answered, the answer for the next step is armed before the current step runs, so a
 * window that the step opens is caught by the step after it. findStep and reportStep write into
 * objects the caller owns, which must outlive the windows they answer.
 */
#include "reportdesk.h"

#include "client/runreport.h"

#include "common/frmfind.h"

#include "reportviewer/viewer.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace vtr::test {

ReportDesk::ReportDesk()
{
    // Copies every .rpt, .html and .css file. QFile::copy does not overwrite, so a file already in
    // the folder is kept.
    const QDir installed(QStringLiteral(VTR_REPORTS_DIR));
    for (const QString& name :
         installed.entryList({u"*.rpt"_s, u"*.html"_s, u"*.css"_s}, QDir::Files))
        QFile::copy(installed.filePath(name),
                    QDir(program.platform().installFolder).filePath(name));
    // Setting dbpath here leaves the program as a log-in would, so reports can run without logging
    // in.
    program.dbpath = database();
    elsewhere_ = connect();
}

std::vector<std::pair<int, int>> ReportDesk::sodrows() const
{
    std::vector<std::pair<int, int>> rows;
    for (const db::Row& row :
         elsewhere_.query("SELECT tracking_id, grouping FROM sodrpt ORDER BY sod_id"))
        rows.emplace_back(static_cast<int>(row[0].toInt()), static_cast<int>(row[1].toInt()));
    return rows;
}

QStringList ShownReport::firstColumn() const
{
    QStringList values;
    for (const QStringList& row : report.mainTable().rows)
        values.append(row.front());
    return values;
}

ModalSteps::ModalSteps(std::vector<std::function<void(QWidget&)>> steps) : steps_(std::move(steps))
{
    arm(0);
}

void ModalSteps::arm(std::size_t step)
{
    if (step >= steps_.size())
        return;
    // The answer for the next step is armed inside this callback, before the step runs. A step may
    // open another modal window and block until it closes, so arming afterwards would come too
    // late.
    answers_.push_back(std::make_unique<ModalAnswer>([this, step](QWidget& window) {
        ++answered_;
        arm(step + 1);
        steps_[step](window);
    }));
}

std::function<void(QWidget&)> findStep(FindSeen& seen, std::optional<QString> choice)
{
    // seen is captured by reference and must outlive the window. choice is copied into the step.
    return [&seen, choice](QWidget& window) {
        auto& find = dynamic_cast<common::frmfind&>(window);
        seen.prompt = find.lbltable->text();
        const QAbstractItemModel* model = find.List1->model();
        for (int row = 0; row < model->rowCount(); ++row)
            seen.entries.append(model->index(row, 0).data().toString());
        if (!choice) {
            QTest::mouseClick(find.cmdcancel, Qt::LeftButton);
            return;
        }
        // indexOf gives -1 when the choice is not listed, which makes an invalid index. QVERIFY2
        // then fails and returns from this lambda before the emit.
        const QModelIndex entry = model->index(static_cast<int>(seen.entries.indexOf(*choice)), 0);
        QVERIFY2(entry.isValid(), qPrintable(u"not listed: "_s + *choice));
        // Emitting doubleClicked directly picks the entry as a user's double-click would, without
        // moving the mouse.
        emit find.List1->doubleClicked(entry);
    };
}

std::function<void(QWidget&)> reportStep(std::optional<ShownReport>& shown)
{
    return [&shown](QWidget& window) {
        auto& viewer = dynamic_cast<client::frmprintreport&>(window);
        // The report is copied into the value member before close() ends the viewer.
        shown = ShownReport{viewer.windowTitle(), viewer.isModal(),
                            viewer.CRViewer91->report().definition.fileName(),
                            viewer.CRViewer91->report()};
        viewer.close();
    };
}

} // namespace vtr::test
