/*
 * Defines the source detail window as a DetailWindow driven by a table of columns, plus an agent
 * line that is not a source column. The shape names the table, its key column name, the print
 * caption and the report file. Each time a row is activated, the agent's company is looked up by
 * agent_id and shown; Details opens that agent's window by company.
 */
#include "client/frmsource.h"

#include "client/frmagent.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/program.h"
#include "common/showvalue.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::client {

namespace {

constexpr DetailField kFields[] = {
    {0, 4, "Name", "name"},
    {1, 5, "Address 1", "add1"},
    {2, 6, "Address 2", "add2"},
    {3, 7, "Address 3", "add3"},
    {4, 8, "County", "county"},
    {5, 9, "Postcode", "postcode"},
    {6, 10, "Telephone", "tel"},
    {7, 11, "Alt. Telephone", "alttel"},
    {8, 12, "Fax", "fax"},
    {9, 13, "Alt. Fax", "altfax"},
    {10, 14, "Email", "email"},
    {11, 15, "Alt. Email", "altemail"},
    {12, 17, "Note 1", "note1", true},
    {13, 18, "Note 2", "note2", true},
    {15, 19, "Graphic Type", "graphictype"},
    {16, 20, "Age Range", "agerange"},
    {14, 21, "Source ID", "source_id"},
};

const DetailShape& shape()
{
    static const DetailShape source{
        QStringLiteral("Source Details"), "source", "name", kFields, QStringLiteral("Print Source"),
        QStringLiteral("srcdts.rpt")};
    return source;
}

} // namespace

frmsource::frmsource(common::Program& program, QWidget* parent)
    : DetailWindow(program, shape(), parent), txtagent(new QLineEdit(this)),
      cmdagentdetails(new QPushButton(QStringLiteral("Details"), this))
{
    txtagent->setObjectName(QStringLiteral("txtagent"));
    txtagent->setProperty(common::kTagProperty, QStringLiteral("2"));
    auto* label = new QLabel(QStringLiteral("Agent"), this);
    lblinfo[16] = label;
    auto* row = new QHBoxLayout;
    row->addWidget(txtagent);
    row->addWidget(cmdagentdetails);
    // The agent row is added after all the table's columns, so it is the window's last line.
    lines_->addRow(label, row);
    connect(cmdagentdetails, &QPushButton::clicked, this, &frmsource::agentdetails);
}

void frmsource::srcid(const QString& name)
{
    select(name);
}

void frmsource::activated()
{
    // A source without a row, or whose agent row is gone, shows no agent.
    const db::Value agent = field("agent_id");
    // A null agent_id skips the query entirely and shows an empty company.
    const db::Value company =
        agent.isNull()
            ? db::Value()
            : program_.dbconn.scalar("SELECT company FROM agent WHERE agent_id = ?", {agent});
    common::showvalue(*txtagent, QString::fromStdString(company.toText()));
}

void frmsource::agentdetails()
{
    frmagent agent(program_, this);
    // The agent window is shown only when loading it by the company text succeeded inside
    // runcommand.
    if (common::runcommand(program_, this, [&] { agent.agentid(txtagent->text()); }))
        showover(agent);
}

} // namespace vtr::client
