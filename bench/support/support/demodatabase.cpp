#include "support/demodatabase.h"

#include "db/key.h"
#include "demo/demo.h"

#include <cstdio>
#include <cstdlib>

namespace vtr::bench {

namespace {

std::filesystem::path copyOrMake(const std::filesystem::path& folder, const std::string& key)
{
    const std::filesystem::path file = folder / "VTR.mdb";
    if (const char* made = std::getenv("VTR_BENCH_DEMO"); made != nullptr && *made != '\0') {
        std::filesystem::copy_file(made, file);
        return file;
    }
    std::printf("Making a demo database of %d tracking records...\n", DemoDatabase::kRecords);
    demo::Options options;
    options.records = DemoDatabase::kRecords;
    return demo::makeDemo(folder, key, options).database;
}

} // namespace

DemoDatabase::DemoDatabase() : key_(db::databaseKey()), file_(copyOrMake(dir_.path(), key_)) {}

db::Connection DemoDatabase::open(db::OpenMode mode) const
{
    return db::Connection::open(file_, key_, mode);
}

std::string DemoDatabase::user() const
{
    return open(db::OpenMode::ReadOnly)
        .scalar("SELECT login FROM userinfo ORDER BY login LIMIT 1")
        .toText();
}

long long DemoDatabase::records() const
{
    return open(db::OpenMode::ReadOnly).scalar("SELECT count(*) FROM tracking").toInt();
}

} // namespace vtr::bench
