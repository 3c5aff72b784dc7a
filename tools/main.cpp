// vtrtool: database chores for administrators and scripts.
#include "db/connection.h"
#include "db/key.h"
#include "schema/createdatabase.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::cerr << "usage: vtrtool create FOLDER\n"
                 "       vtrtool check FILE\n";
    return 2;
}

int create(const std::string& folder)
{
    std::cout << vtr::schema::createdatabase(folder).string() << '\n';
    return 0;
}

int check(const std::string& file)
{
    const auto connection = vtr::db::Connection::open(file, vtr::db::databaseKey());
    const auto rows = connection.query("PRAGMA quick_check");
    bool ok = rows.size() == 1 && rows.front().front().toText() == "ok";
    for (const auto& row : rows)
        std::cout << row.front().toText() << '\n';
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "create")
            return create(args[1]);
        if (args.size() == 2 && args[0] == "check")
            return check(args[1]);
        return usage();
    } catch (const std::exception& e) {
        std::cerr << "vtrtool: " << e.what() << '\n';
        return 1;
    }
}
