/*
 * Sets up the agent lookup: a field table maps boxes to agent columns, and the shape selects rows
 * by company and prints with agdts.rpt. Box 14, the id box, shows agent_id. The two notes are
 * multi-line.
 */
#include "client/frmagent.h"

namespace vtr::client {

namespace {

constexpr DetailField kFields[] = {
    {0, 4, "Company", "company"},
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
    {12, 17, "Contact 1", "contact1"},
    {13, 18, "Contact 2", "contact2"},
    {15, 1, "Note 1", "note1", true},
    {16, 0, "Note 2", "note2", true},
    {14, 21, "Agent ID", "agent_id"},
};

const DetailShape& shape()
{
    // Static, because DetailWindow keeps a reference to the shape for its whole life.
    static const DetailShape agent{
        QStringLiteral("Agent Lookup"), "agent", "company", kFields, QStringLiteral("Print Agent"),
        QStringLiteral("agdts.rpt")};
    return agent;
}

} // namespace

frmagent::frmagent(common::Program& program, QWidget* parent)
    : DetailWindow(program, shape(), parent)
{
}

void frmagent::agentid(const QString& company)
{
    select(company);
}

} // namespace vtr::client
