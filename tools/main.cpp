// vtrtool: database chores for administrators and scripts.
#include "db/connection.h"
#include "db/key.h"
#include "db/recordset.h"
#include "demo/demo.h"
#include "lockcheck/lockcheck.h"
#include "report/report.h"
#include "schema/createdatabase.h"
#include "schema/defaults.h"
#include "schema/maintenance.h"
#include "schema/tables.h"

#include <QGuiApplication>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace vtr;

constexpr const char* kUsage = "usage: vtrtool create FOLDER [--admin-password-file FILE]\n"
                               "       vtrtool demo FOLDER [--records N] [--admin-password-file "
                               "FILE] [--user-passwords-file FILE]\n"
                               "       vtrtool check FILE [--verbose]\n"
                               "       vtrtool unlock FILE [--yes]\n"
                               "       vtrtool compact FILE\n"
                               "       vtrtool report FILE REPORT [--param VALUE] --pdf OUT\n"
                               "       vtrtool lockcheck FILE [--seconds N] [--without-locks]\n";

struct UsageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One command word, one path, then --options (flags, or options with a value).
struct Arguments
{
    std::string command;
    std::string path;
    std::map<std::string, std::string> options;

    std::optional<std::string> option(const std::string& name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

Arguments parse(const std::vector<std::string>& args, const std::vector<std::string>& flags)
{
    if (args.size() < 2)
        throw UsageError("missing command or path");
    Arguments out{args[0], args[1], {}};
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (!name.starts_with("--"))
            throw UsageError("unexpected " + name);
        const bool isFlag = std::find(flags.begin(), flags.end(), name) != flags.end();
        if (!isFlag && i + 1 >= args.size())
            throw UsageError(name + " needs a value");
        out.options[name] = isFlag ? "" : args[++i];
    }
    return out;
}

std::vector<std::string> linesOf(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string firstLineOf(const std::string& file)
{
    const auto lines = linesOf(file);
    if (lines.empty() || lines.front().empty())
        throw std::runtime_error(file + " holds no password");
    return lines.front();
}

int create(const Arguments& a)
{
    const auto file = schema::createdatabase(a.path, db::databaseKey());
    if (const auto passwordFile = a.option("--admin-password-file")) {
        const db::Connection c = db::Connection::open(file, db::databaseKey());
        db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
        schema::writedefaults(c, sysinfo, firstLineOf(*passwordFile));
    }
    std::cout << file.string() << '\n';
    return 0;
}

int makeDemo(const Arguments& a)
{
    demo::Options options;
    if (const auto records = a.option("--records"))
        options.records = std::stoi(*records);
    if (const auto file = a.option("--admin-password-file"))
        options.adminPassword = firstLineOf(*file);
    if (const auto file = a.option("--user-passwords-file"))
        options.passwords = linesOf(*file);
    const demo::Result result = demo::makeDemo(a.path, db::databaseKey(), options);
    std::cout << "Demo database: " << result.database.string() << '\n'
              << "Tracking records: " << options.records << '\n'
              << "Administrator password: " << result.adminPassword << '\n';
    for (const auto& user : result.users)
        std::cout << "Desk user: " << user.login << "  password: " << user.password << '\n';
    return 0;
}

// Said, not refused: the file is sound, only exposed to every account on the machine.
void warnIfReadableByEveryone(const std::filesystem::path& file, const std::string& what)
{
    using std::filesystem::perms;
    std::error_code ec;
    const perms permissions = std::filesystem::status(file, ec).permissions();
    if (!ec && (permissions & perms::others_read) != perms::none)
        std::cerr << "vtrtool: warning: " << what << " " << file.string()
                  << " is readable by everyone (chmod o-rwx)\n";
}

// A refused file gets one line of reason; --verbose adds the engine's own words.
int check(const Arguments& a)
{
    try {
        const std::string key = db::databaseKey();
        const auto connection = db::Connection::open(a.path, key);
        warnIfReadableByEveryone(db::keyFile(), "the database key file");
        warnIfReadableByEveryone(a.path, "the database");
        connection.verifyPages(key);
    } catch (const db::Error& e) {
        std::cerr << "vtrtool: " << e.reason() << '\n';
        if (a.option("--verbose") && !e.detail().empty())
            std::cerr << e.detail() << '\n';
        return 1;
    }
    std::cout << "ok\n";
    return 0;
}

bool confirmed()
{
    std::cout << "Release it? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

int unlock(const Arguments& a)
{
    const bool all = a.option("--yes").has_value();
    const auto c = db::Connection::open(a.path, db::databaseKey());
    const auto marks = schema::staleMarks(c);
    if (marks.empty())
        std::cout << "There are no locked accounts or records\n";
    int released = 0;
    for (const auto& mark : marks) {
        if (mark.kind == schema::Mark::Kind::Account)
            std::cout << "account " << mark.id << " logged in at " << mark.holder << '\n';
        else
            std::cout << "record " << mark.id << " locked by " << mark.holder << '\n';
        if ((all || confirmed()) && schema::releaseMark(c, mark))
            ++released;
    }
    std::cout << released << " of " << marks.size() << " released\n";
    return 0;
}

int compact(const Arguments& a)
{
    schema::repairDatabase(a.path, db::databaseKey());
    std::cout << "Database maintenance completed sucessfully\n";
    return 0;
}

int lockcheck(const Arguments& a)
{
    tools::LockcheckOptions options;
    if (const auto seconds = a.option("--seconds"))
        options.duration = std::chrono::seconds(std::stoi(*seconds));
    options.withoutLocks = a.option("--without-locks").has_value();
    return tools::lockcheck(a.path, options, std::cout);
}

// A report named without a folder that is not in the working folder is one of those
// installed beside vtrtool.
std::filesystem::path reportFile(const std::string& name)
{
    const std::filesystem::path given(name);
    if (given.has_parent_path() || std::filesystem::exists(given))
        return given;
    return db::programFolder() / given;
}

// FILE REPORT, then the options.
int renderReport(std::vector<std::string> args, int argc, char** argv)
{
    if (args.size() < 3 || args[2].starts_with("--"))
        throw UsageError("report needs a database file and a report file");
    const std::filesystem::path definition = reportFile(args[2]);
    args.erase(args.begin() + 2);
    const Arguments a = parse(args, {});
    const auto pdf = a.option("--pdf");
    if (!pdf)
        throw UsageError("report needs --pdf OUT");
    // Laying out pages needs a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    report::renderToPdf(definition, a.path, db::databaseKey(),
                        report::limitsFromEnvironment(schema::passwordColumns()),
                        QString::fromStdString(a.option("--param").value_or("")), *pdf);
    std::cout << *pdf << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    db::reportFileSizeLimitAsFull();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        const std::string command = args.empty() ? "" : args[0];
        if (command == "create")
            return create(parse(args, {}));
        if (command == "demo")
            return makeDemo(parse(args, {}));
        if (command == "check")
            return check(parse(args, {"--verbose"}));
        if (command == "unlock")
            return unlock(parse(args, {"--yes"}));
        if (command == "compact")
            return compact(parse(args, {}));
        if (command == "report")
            return renderReport(args, argc, argv);
        if (command == "lockcheck")
            return lockcheck(parse(args, {"--without-locks"}));
        throw UsageError(command.empty() ? "no command" : "unknown command " + command);
    } catch (const UsageError& e) {
        std::cerr << "vtrtool: " << e.what() << '\n' << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vtrtool: " << e.what() << '\n';
        return 1;
    }
}
