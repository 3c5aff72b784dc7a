#pragma once

#include "clientdesk.h"

#include "client/frmtracking.h"

#include "support/modal.h"

#include <QString>

#include <map>
#include <memory>
#include <string>

namespace vtr::test {

// A client desk with jsmith logged in at this workstation, the lookup lists, two sources and
// the tracking records a test adds; the tracking window opens on it.
class TrackingDesk : public ClientDesk
{
public:
    explicit TrackingDesk(const std::optional<db::Location>& given = {});

    using Fields = std::map<std::string, db::Value>;
    // A complete record numbered `id`, with `fields` in place of the defaults.
    void addRecord(int id, const Fields& fields = {});
    // The record as another station reads it now; empty when there is none.
    Fields record(int id) const;
    db::Value counter() const;
    // Changes the database as another station would, on one connection kept open: opening a
    // keyed file costs its key derivation each time.
    void execute(const std::string& sql, const db::Params& params = {});

    // Opens the window as the menu does and runs its opening sequence.
    client::frmtracking& open();

    std::unique_ptr<client::frmtracking> window;

private:
    db::Connection elsewhere_;
};

// Answers the next find window by choosing the entry that is exactly `entry`; fails the test
// when the window does not list it.
std::unique_ptr<ModalAnswer> chooseExactly(const QString& entry);

// Fills what a new record needs besides its reference: the number of images, the required
// lists and the source, chosen in the find window.
void fillRequiredButReference(const client::frmtracking& window);

} // namespace vtr::test
