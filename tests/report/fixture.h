#pragma once

#include "report/limits.h"
#include "rows.h"
#include "support/tempdatabase.h"

#include <QString>

#include <filesystem>
#include <map>
#include <string>

namespace vtr::test {

// A database with every table on either engine, made as the programs make one; on a server,
// with the report role's rights.
class DeskDatabase
{
public:
    explicit DeskDatabase(db::Engine engine);
    const db::Location& location() const { return location_; }
    // Where a test writes its files.
    const std::filesystem::path& folder() const { return dir_.path(); }
    db::Connection open(db::OpenMode mode = db::OpenMode::ReadWrite) const;

private:
    TempDir dir_;
    db::Location location_;
};

// The programs' limits: no password column, the default rows and time.
report::Limits deskLimits();

// Writes `text` into `folder`/`name` and returns the path.
std::filesystem::path writeFile(const std::filesystem::path& folder, const std::string& name,
                                const QString& text);

// A definition of one query "rows"; `extra` is spliced into the JSON object.
QString definitionJson(const QString& sql, const QString& templateText, const QString& extra = {});

// The text pdftotext extracts, in reading layout, ligatures spelt out.
QString pdfText(const std::filesystem::path& pdf);
int pdfPageCount(const std::filesystem::path& pdf);
// "Page size: ..." as pdfinfo reports it.
QString pdfPageSize(const std::filesystem::path& pdf);

} // namespace vtr::test
