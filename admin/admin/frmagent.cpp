/*
 * Builds the agent window from a table of seventeen fields, each made into a captioned box by
 * addbox in table order; open then binds the named columns and shows the agents. agents() supplies
 * what sets agents apart from sources: the query ordered by agent_id, the nextagent counter that
 * numbers a new agent's agent_id, and a find list of companies sorted regardless of letter case.
 */
#include "admin/frmagent.h"

namespace vtr::admin {

namespace {

// In the order the window shows them; the telephone boxes allow 14 characters here.
constexpr std::array<EntryField, 17> kFields{{
    {0, "Company", "company", "2", 50},
    {1, "Address 1", "add1", "2", 35},
    {2, "Address 2", "add2", "1", 35},
    {3, "Address 3", "add3", "1", 35},
    {4, "County", "county", "2", 15},
    {5, "Postcode", "postcode", "2", 10},
    {6, "Telephone", "tel", "2", 14},
    {7, "Alt. Telephone", "alttel", "1", 14},
    {8, "Fax", "fax", "1", 14},
    {9, "Alt. Fax", "altfax", "1", 15},
    {10, "Email", "email", "2", 40},
    {11, "Alt. Email", "altemail", "1", 40},
    {12, "Contact 1", "contact1", "2", 30},
    {13, "Contact 2", "contact2", "1", 30},
    {15, "Note 1", "note1", "1", 200, true},
    {16, "Note 2", "note2", "1", 200, true},
    {14, "Agent ID", "agent_id", "", 5},
}};

// KeepRecords is the after-save mode passed to the form for agents.
EntryKind agents()
{
    return {QStringLiteral("Agent Entry"),
            QStringLiteral("agent"),
            QStringLiteral("&Add agent"),
            "SELECT * FROM agent ORDER BY agent_id",
            "nextagent",
            "agent_id",
            {QStringLiteral("Agent %1 of %2"), QStringLiteral("There are no agents set up"),
             QStringLiteral("Adding new a agent")},
            QStringLiteral("Please enter an agent to find"),
            QStringLiteral("Select company From agent order by company COLLATE vtr_nocase"),
            common::RecordForm::AfterSave::KeepRecords};
}

} // namespace

frmagent::frmagent(common::Program& program, QWidget* parent)
    : EntryWindow(program, agents(), parent)
{
    // lblinfo follows table order while txtbox follows each field's box. For example, lblinfo[14]
    // labels Note 1 in box 15, and lblinfo[16] labels Agent ID in box 14.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        lblinfo[i] = addbox(kFields[i], txtbox);
    open(txtbox, kFields);
}

} // namespace vtr::admin
