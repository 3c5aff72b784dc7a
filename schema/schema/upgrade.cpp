#include "schema/upgrade.h"

#include "db/compact.h"
#include "db/error.h"
#include "db/outputfile.h"
#include "db/recordset.h"
#include "schema/rowcounts.h"
#include "schema/version.h"

namespace vtr::schema {

namespace {

void copyChecked(const db::Connection& c, const std::string& key,
                 const std::filesystem::path& target)
{
    db::OutputFile copy(target);
    std::error_code error;
    std::filesystem::copy_file(c.path(), copy.partial(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
        throw db::Error(db::ErrorKind::CannotOpen,
                        "Cannot copy the database to " + target.string() + ": " + error.message());
    {
        const db::Connection copied =
            db::Connection::open(copy.partial(), key, db::OpenMode::ReadOnly);
        copied.verifyPages(key);
        if (db::contentDigest(copied) != db::contentDigest(c))
            throw db::Error(db::ErrorKind::Damaged, "The copy " + target.string() +
                                                        " does not hold the rows of the database");
    }
    copy.place();
}

} // namespace

std::filesystem::path upgradeBackupOf(const std::filesystem::path& database)
{
    return database.string() + ".v1.bak";
}

std::optional<std::filesystem::path> upgradeDatabase(db::Connection& c, const std::string& key)
{
    // Held from before the copy to the commit: no other station writes in between, so the
    // copy is exactly the file the upgrade starts from.
    db::Transaction transaction(c, db::Transaction::Kind::Immediate);
    if (c.schemaVersion() >= db::Connection::kSchemaVersion) {
        // What a database made before the row counts by blocks lacks is added beside its tables.
        if (!keepsRowCounts(c)) {
            keepRowCounts(c);
            transaction.commit();
        }
        return std::nullopt;
    }
    const std::filesystem::path backup = upgradeBackupOf(c.path());
    copyChecked(c, key, backup);
    upgradeToVersionTwo(c);
    keepRowCounts(c);
    transaction.commit();
    return backup;
}

} // namespace vtr::schema
