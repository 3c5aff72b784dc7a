/*
 * Shows the change history of one record in a read-only table. showhistory builds the window,
 * fills it through showentries under runcommand, and opens it modally only when the read succeeds.
 * Each entry becomes one row of six columns. The time is converted from the stored UTC text to
 * local time, and old and new values are formatted by schema::history::shown for their table and
 * column.
 */
#include "common/frmhistory.h"

#include "common/command.h"
#include "common/program.h"

#include "schema/history.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace vtr::common {

namespace {

// Entries are written in UTC so that they compare as text across clock changes; people read
// them in their own local time.
QString localtime(const std::string& utc)
{
    QDateTime when =
        QDateTime::fromString(QString::fromStdString(utc), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Text in any other form is shown as stored rather than dropped.
    if (!when.isValid())
        return QString::fromStdString(utc);
    // setTimeZone marks the time as UTC without shifting it; toLocalTime then converts it, e.g.
    // 23:30 UTC shows as 01:30 the next day at UTC+2.
    when.setTimeZone(QTimeZone::utc());
    return when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

} // namespace

frmhistory::frmhistory(const Program& program, const QString& title, QWidget* parent)
    : QDialog(parent), grdhistory(new QTableWidget(0, 6, this)),
      cmdclose(new QPushButton(QStringLiteral("&Close"), this)), program_(program)
{
    setWindowTitle(title);
    grdhistory->setHorizontalHeaderLabels(
        {QStringLiteral("When"), QStringLiteral("Who"), QStringLiteral("Workstation"),
         QStringLiteral("Field"), QStringLiteral("Old value"), QStringLiteral("New value")});
    grdhistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdhistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdhistory->verticalHeader()->hide();
    grdhistory->horizontalHeader()->setStretchLastSection(true);
    grdhistory->setMinimumSize(720, 320);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdclose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grdhistory);
    layout->addLayout(buttons);
    connect(cmdclose, &QPushButton::clicked, this, &frmhistory::accept);
}

void frmhistory::showentries(const std::string& table, const std::string& key)
{
    const std::vector<schema::history::Entry> entries =
        schema::history::read(program_.dbconn, {table, key, {}});
    // All rows are made at once, and the loop runs up to the row count just set, so entries and
    // rows match one to one.
    grdhistory->setRowCount(static_cast<int>(entries.size()));
    for (int row = 0; row < grdhistory->rowCount(); ++row) {
        const schema::history::Entry& e = entries[static_cast<std::size_t>(row)];
        // The order of these cells must match the header labels set in the constructor.
        const std::array<QString, 6> cells{
            localtime(e.changed),
            text(e.login),
            text(e.workstation),
            text(e.column),
            text(schema::history::shown(e.table, e.column, e.oldValue)),
            text(schema::history::shown(e.table, e.column, e.newValue))};
        for (int column = 0; column < grdhistory->columnCount(); ++column)
            grdhistory->setItem(row, column,
                                new QTableWidgetItem(cells[static_cast<std::size_t>(column)]));
    }
    grdhistory->resizeColumnsToContents();
}

void showhistory(const Program& program, QWidget* parent, const QString& what,
                 const std::string& table, const std::string& key)
{
    frmhistory window(program, QStringLiteral("History of ") + what, parent);
    // When reading fails, the message appears over the parent and the window is never shown.
    if (runcommand(program, parent, [&] { window.showentries(table, key); }))
        window.exec();
}

} // namespace vtr::common
