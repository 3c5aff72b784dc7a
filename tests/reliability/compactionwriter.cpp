// A station that writes while the file is compacted: it updates, inserts, deletes, locks and
// unlocks records and logs its account in and out, each change in its own transaction, and
// prints a line for each change only once the engine has committed it, or "refused" when the
// engine gave up waiting. It stops when the stop file appears.
//
//   reliability_compactionwriter FILE STATION STOPFILE

#include "db/connection.h"
#include "support/tempdatabase.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

using namespace vtr;

namespace {

class Writer
{
public:
    Writer(const std::filesystem::path& file, int station)
        : c_(db::Connection::open(file, test::kTestKey)), station_(station),
          login_("w" + std::to_string(station))
    {
    }

    // One change of each kind in turn; the lines name the row and what it now holds.
    void change(int k)
    {
        const std::int64_t own = 10000 + station_;
        const std::int64_t locked = 20000 + station_;
        const std::int64_t added = 1000000 + 100000 * station_ + k;
        const std::string stamp = login_ + " " + std::to_string(k);
        switch (k % 6) {
        case 0:
            commit("UPDATE tracking SET description = ? WHERE tracking_id = ?", {stamp, own},
                   "u " + std::to_string(own) + " " + stamp);
            break;
        case 1:
            commit("INSERT INTO tracking (tracking_id, designer, user, publication, noofimages, "
                   "source_id, status, complete, editor, recstatus, recuser) VALUES "
                   "(?, 'd', ?, 'p', 1, 1, 's', 0, 'e', 0, '')",
                   {added, login_}, "i " + std::to_string(added));
            break;
        case 2:
            commit("DELETE FROM tracking WHERE tracking_id = ?", {added - 1},
                   "d " + std::to_string(added - 1));
            break;
        case 3:
        case 4: {
            const bool lock = k % 6 == 3;
            commit("UPDATE tracking SET recstatus = ?, recuser = ? WHERE tracking_id = ?",
                   {lock ? 1 : 0, lock ? login_ : "", locked},
                   "l " + std::to_string(locked) + " " + (lock ? "1 " + login_ : "0 "));
            break;
        }
        default:
            // In and straight out again, so a compaction finds nobody logged in most of the
            // time; the workstation keeps the change's number, so a lost one shows.
            for (const int status : {1, 0})
                commit("UPDATE userinfo SET status = ?, workstation = ? WHERE login = ?",
                       {status, stamp, login_},
                       "a " + login_ + " " + std::to_string(status) + " " + stamp);
        }
    }

private:
    void commit(const std::string& sql, const db::Params& params, const std::string& line)
    {
        try {
            c_.execute(sql, params);
            std::printf("%s\n", line.c_str());
        } catch (const db::Error& e) {
            std::printf("refused %s\n", e.what());
        }
        std::fflush(stdout);
    }

    db::Connection c_;
    int station_;
    std::string login_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE STATION STOPFILE\n", argv[0]);
        return 2;
    }
    try {
        Writer writer(argv[1], std::stoi(argv[2]));
        for (int k = 1; !std::filesystem::exists(argv[3]); ++k) {
            writer.change(k);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
