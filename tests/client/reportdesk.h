#pragma once

#include "clientdesk.h"

#include "report/report.h"
#include "support/modal.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vtr::test {

// A client desk whose folder holds the installed report files, the database named in
// `dbpath` as the log-in leaves it, and one connection kept open for another station.
class ReportDesk : public ClientDesk
{
public:
    ReportDesk();

    // Another station's connection to the same file.
    db::Connection& elsewhere() { return elsewhere_; }
    // The rows of sodrpt as (tracking_id, grouping), in sod_id order.
    std::vector<std::pair<int, int>> sodrows() const;

private:
    db::Connection elsewhere_;
};

// What a report window showed before the test closed it through its frame.
struct ShownReport
{
    QString title;
    bool modal = false;
    QString file;
    report::Report report;

    // The first column of the main table's rows.
    QStringList firstColumn() const;
};

// Answers the modal windows that open one after another, one step each; a step may open
// further modal windows for the steps after it.
class ModalSteps
{
public:
    explicit ModalSteps(std::vector<std::function<void(QWidget&)>> steps);
    std::size_t answered() const { return answered_; }

private:
    void arm(std::size_t step);

    std::vector<std::function<void(QWidget&)>> steps_;
    std::vector<std::unique_ptr<ModalAnswer>> answers_;
    std::size_t answered_ = 0;
};

// Steps for the find window: the entries it lists and its prompt are noted, then the entry
// `choice` is double-clicked, or Cancel pressed when there is none.
struct FindSeen
{
    QString prompt;
    QStringList entries;
};
std::function<void(QWidget&)> findStep(FindSeen& seen, std::optional<QString> choice);

// A step that notes what the report window shows and closes it through its frame.
std::function<void(QWidget&)> reportStep(std::optional<ShownReport>& shown);

} // namespace vtr::test
