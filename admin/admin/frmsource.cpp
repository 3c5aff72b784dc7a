/*
 * Source Entry window built on EntryWindow. sources() gives EntryWindow the table, the browse
 * query, the sysinfo number counter and the find settings, and kFields gives it the text boxes.
 * This window adds what EntryWindow does not bind: an agent chosen through a find dialog and
 * stored by its id, plus graphic type and target range drop-down lists. The three overrides fill
 * these extra widgets from the record, prepare them when entry starts, and write them back to the
 * record set before a save, where the agent's company is turned back into an id.
 */
#include "admin/frmsource.h"

#include "common/command.h"
#include "common/fieldmodes.h"
#include "common/frmfind.h"
#include "common/program.h"
#include "common/showvalue.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace vtr::admin {

using common::MessageIcon;

namespace {

// In the order the window shows them, the agent and the two lists coming after the e-mails.
constexpr std::array<EntryField, 15> kFields{{
    {0, "Name", "name", "2", 50},
    {1, "Address 1", "add1", "2", 35},
    {2, "Address 2", "add2", "1", 35},
    {3, "Address 3", "add3", "1", 35},
    {4, "County", "county", "2", 15},
    {5, "Postcode", "postcode", "2", 10},
    {6, "Telephone", "tel", "2", 15},
    {7, "Alt. Telephone", "alttel", "1", 15},
    {8, "Fax", "fax", "1", 15},
    {9, "Alt. Fax", "altfax", "1", 15},
    {10, "Email", "email", "2", 40},
    {11, "Alt. Email", "altemail", "1", 40},
    {12, "Note 1", "note1", "1", 200, true},
    {13, "Note 2", "note2", "1", 200, true},
    {14, "Source ID", "", "", 5},
}};
// Fields 0 to 11, Name to Alt. Email, go above the agent row; fields 12 to 14, the two notes and
// the source number, go below the two lists.
constexpr std::size_t kBeforeAgent = 12;

// A drop-down list's entry that no value has.
const QString kNoEntry = QStringLiteral("  ");

// The settings EntryWindow needs for sources: the whole table in source_id order for browsing, and
// names in vtr_nocase order for the find dialog.
EntryKind sources()
{
    return {QStringLiteral("Source Entry"),
            QStringLiteral("source"),
            QStringLiteral("&Add source"),
            "SELECT * FROM source order by source_id",
            "nextsource",
            "source_id",
            {QStringLiteral("Source %1 of %2"), QStringLiteral("There are no image sources set up"),
             QStringLiteral("Adding new a source")},
            QStringLiteral("Please enter an source to find"),
            QStringLiteral("Select name From source order by name COLLATE vtr_nocase"),
            common::RecordForm::AfterSave::Reread};
}

QComboBox* makelist(QWidget* parent)
{
    auto* list = new QComboBox(parent);
    // Both lists carry tag "2", the same tag the required text boxes get in kFields.
    list->setProperty(common::kTagProperty, QStringLiteral("2"));
    return list;
}

void filllist(QComboBox& list, const db::Connection& connection, const std::string& sql)
{
    // Entry 0 is always kNoEntry, so clearentry can select it with index 0 whatever the lists
    // hold.
    list.addItem(kNoEntry);
    for (const db::Row& row : connection.query(sql))
        list.addItem(QString::fromStdString(row.front().toText()));
}

// A stored value that has left its list since is still shown as it is.
void showinlist(QComboBox& list, const QString& value)
{
    // Added only when missing, so a value already listed is not added twice; findText matches the
    // exact, case-sensitive text.
    if (list.findText(value) < 0)
        list.addItem(value);
    list.setCurrentText(value);
    common::showvalue(list);
}

} // namespace

frmsource::frmsource(common::Program& program, QWidget* parent)
    : EntryWindow(program, sources(), parent)
{
    // Counts labels across all four stages: 12 boxes, then 3 for agent, graphic type and target
    // range, then 3 more boxes, which fills all 18 entries of lblinfo.
    std::size_t label = 0;
    for (std::size_t i = 0; i < kBeforeAgent; ++i)
        lblinfo[label++] = addbox(kFields[i], txtbox);

    auto* agentrow = new QWidget(this);
    txtagent = new QLineEdit(agentrow);
    txtagent->setProperty(common::kTagProperty, QStringLiteral("3"));
    // The agent box takes focus only by mouse click, so tabbing passes over it; its text comes
    // only from the picker or from showrecord.
    txtagent->setFocusPolicy(Qt::ClickFocus);
    cmdagent = new QPushButton(QStringLiteral("..."), agentrow);
    auto* agentlayout = new QHBoxLayout(agentrow);
    agentlayout->setContentsMargins(0, 0, 0, 0);
    agentlayout->addWidget(txtagent);
    agentlayout->addWidget(cmdagent);
    lblinfo[label++] = addfield(QStringLiteral("Agent"), agentrow);
    combgfx = makelist(this);
    lblinfo[label++] = addfield(QStringLiteral("Graphic Type"), combgfx);
    cmbage = makelist(this);
    lblinfo[label++] = addfield(QStringLiteral("Target Range"), cmbage);

    for (std::size_t i = kBeforeAgent; i < kFields.size(); ++i)
        lblinfo[label++] = addbox(kFields[i], txtbox);

    // The lists are read once, here and before open, so values shown from then on are looked up in
    // the full lists.
    filllist(*combgfx, program.dbconn,
             "SELECT type FROM graphictype order by type COLLATE vtr_nocase");
    filllist(*cmbage, program.dbconn,
             "SELECT target FROM targetranges order by target COLLATE vtr_nocase");
    connect(cmdagent, &QPushButton::clicked, this, &frmsource::pickagent);
    open(txtbox, kFields);
}

void frmsource::showrecord()
{
    // The agent picker stays disabled while browsing and is enabled only by startentry.
    cmdagent->setEnabled(false);
    const db::Recordset& rs = form().recordset();
    // With no current record, for example an empty table, the extra widgets are cleared rather
    // than read from a row.
    if (rs.bof() || rs.eof()) {
        clearentry();
        return;
    }
    // An agent that has gone leaves the box empty, so Save asks for one to be picked.
    const db::Value company = program().dbconn.scalar(
        "SELECT company FROM agent WHERE agent_id = ?", {rs.field("agent_id")});
    common::showvalue(*txtagent, QString::fromStdString(company.toText()));
    showinlist(*combgfx, QString::fromStdString(rs.field("graphictype").toText()));
    showinlist(*cmbage, QString::fromStdString(rs.field("agerange").toText()));
    // Source ID has no column in kFields, so its read-out is filled here from source_id.
    common::showvalue(*line(kNumber), QString::fromStdString(rs.field("source_id").toText()));
}

void frmsource::startentry()
{
    cmdagent->setEnabled(true);
    // When editing, the values showrecord put in are kept so they can be changed.
    if (form().state() == common::RecordForm::State::Adding)
        clearentry();
}

void frmsource::clearentry()
{
    line(kNumber)->clear();
    txtagent->clear();
    combgfx->setCurrentIndex(0);
    cmbage->setCurrentIndex(0);
}

void frmsource::pickagent()
{
    common::runcommand(program(), this, [this] {
        const QString company = common::showfind(
            program(), this, QStringLiteral("Please enter an agent to find"),
            QStringLiteral("Select company From agent order by company COLLATE vtr_nocase"));
        // An empty result, from a find left without a choice, leaves the current agent as it was.
        if (!company.isEmpty())
            common::showvalue(*txtagent, company);
    });
}

bool frmsource::completeentry()
{
    // Matched on company with vtr_nocase, so a company in different letter case still finds its
    // agent; a null result means no agent has that name.
    const db::Value agent =
        program().dbconn.scalar("SELECT agent_id FROM agent WHERE company = ? COLLATE vtr_nocase",
                                {txtagent->text().toStdString()});
    if (agent.isNull()) {
        program().message(this, {QStringLiteral("Data error"), MessageIcon::Information,
                                 QStringLiteral("The agent %1 no longer exists, please choose "
                                                "the source's agent again")
                                     .arg(txtagent->text())});
        cmdagent->setFocus();
        // Returning false tells the caller the entry is not complete, with focus left on the
        // picker.
        return false;
    }
    db::Recordset& rs = form().recordset();
    // The lists' texts are stored exactly as shown, and the agent is stored by id rather than by
    // company.
    rs.setField("graphictype", combgfx->currentText().toStdString());
    rs.setField("agerange", cmbage->currentText().toStdString());
    rs.setField("agent_id", agent);
    return true;
}

} // namespace vtr::admin
