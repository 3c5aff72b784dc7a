// vtrtool: database chores for administrators and scripts.
#include "db/connection.h"
#include "db/key.h"
#include "db/location.h"
#include "db/outputfile.h"
#include "db/recordset.h"
#include "demo/demo.h"
#include "deskreports/limits.h"
#include "deskreports/startofday.h"
#include "lockcheck/lockcheck.h"
#include "report/report.h"
#include "schema/copy.h"
#include "schema/createdatabase.h"
#include "schema/defaults.h"
#include "schema/history.h"
#include "schema/maintenance.h"
#include "schema/rowcounts.h"
#include "schema/sessions.h"
#include "schema/upgrade.h"
#include "schema/version.h"
#include "schema/worklist.h"

#include <QDate>
#include <QGuiApplication>

#include <algorithm>
#include <charconv>
#include <climits>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace vtr;

// Declared ahead so that kCommands, defined before these functions, can point each entry at the
// function that runs it.
struct Arguments;
int create(const Arguments& a);
int makeDemo(const Arguments& a);
int check(const Arguments& a);
int unlock(const Arguments& a);
int listSessions(const Arguments& a);
int compact(const Arguments& a);
int upgrade(const Arguments& a);
int renderReport(const Arguments& a);
int startOfDay(const Arguments& a);
int workList(const Arguments& a);
int lockcheck(const Arguments& a);
int history(const Arguments& a);
int copy(const Arguments& a);

// What each command takes: its words after the command, and its options.
struct CommandLine
{
    // Matched exactly against the first argument by commandNamed, so it is the word typed after
    // vtrtool.
    std::string_view name;
    // parse counts the spaces in this text to learn how many positional arguments to demand, so
    // "FILE REPORT" means two and "FOLDER|URI" one; only a space may separate names here.
    std::string_view words;          // the positional arguments, as the usage line names them
    // Shown in the usage line only; parse accepts just what flags and valued list, so this text
    // has to be kept in step with them by hand.
    std::string_view options;        // the options, as the usage line shows them
    std::string_view what;           // one line for --help
    std::vector<std::string> flags;  // options without a value
    std::vector<std::string> valued; // options with one
    int (*run)(const Arguments&);
};

// The order here is the order of the usage and help listings.
const std::vector<CommandLine> kCommands = {
    {"create",
     "FOLDER|URI",
     "[--admin-password-file FILE]",
     "makes FOLDER/VTR.mdb, or the schema in a server's empty database (with the desk role's "
     "rights), with every table (and the default content); prints where",
     {},
     {"--admin-password-file"},
     create},
    {"demo",
     "FOLDER",
     "[--records N] [--admin-password-file FILE] [--user-passwords-file FILE]",
     "a ready demo database; prints its passwords",
     {},
     {"--records", "--admin-password-file", "--user-passwords-file"},
     makeDemo},
    {"check",
     "FILE",
     "[--verbose]",
     "opens with the key, checks the marker and the pages; prints \"ok\". On a server (FILE a "
     "postgresql:// URI): the schema version, and every table read and counted",
     {"--verbose"},
     {},
     check},
    {"unlock",
     "FILE",
     "[--yes | --stale]",
     "lists and releases stale log-in and record marks; --stale releases, unasked, only those "
     "whose session stopped answering",
     {"--yes", "--stale"},
     {},
     unlock},
    {"sessions",
     "FILE",
     "",
     "lists the programs logged in, when each was last seen, and which are stale",
     {},
     {},
     listSessions},
    {"compact", "FILE", "", "the administrator's Repair", {}, {}, compact},
    {"upgrade",
     "FILE",
     "",
     "moves a file made by earlier programs to the current schema version, keeping a checked "
     "copy of it as FILE.v1.bak",
     {},
     {},
     upgrade},
    {"report",
     "FILE REPORT",
     "[--param VALUE] --pdf OUT",
     "a desk report to PDF",
     {},
     {"--param", "--pdf"},
     renderReport},
    {"startofday",
     "FILE",
     "--pdf OUT [--csv OUT]",
     "today's start-of-day sheet, collected as the client's Start Of Day does, to PDF (and CSV)",
     {},
     {"--pdf", "--csv"},
     startOfDay},
    {"worklist",
     "FILE",
     "[--overdue] [--due-within DAYS] [--removal-within DAYS] [--text T] [--csv OUT]",
     "the client's Work List rows, as a table (or CSV)",
     {"--overdue"},
     {"--due-within", "--removal-within", "--text", "--csv"},
     workList},
    {"lockcheck",
     "FILE",
     "[--seconds N] [--without-locks]",
     "run on two workstations at once: is the share's locking sound?",
     {"--without-locks"},
     {"--seconds"},
     lockcheck},
    {"history",
     "FILE",
     "[--record N | --table T --key K] [--since DATE] | --prune-before DATE [--yes]",
     "the changes recorded, newest first, times in UTC; or removes those before DATE "
     "(YYYY-MM-DD, UTC), asked first",
     {"--yes"},
     {"--record", "--table", "--key", "--since", "--prune-before"},
     history},
    {"copy",
     "SOURCE DEST",
     "",
     "copies a whole database (a file, or a server's URI) into DEST, a new file or a server's "
     "empty database, keeping every key, counter and history row; prints each table's rows "
     "and checksum on both sides",
     {},
     {},
     copy},
};

// For compact, with no options, this gives "vtrtool compact FILE", with no trailing space.
std::string usageLine(const CommandLine& command)
{
    std::string line = "vtrtool " + std::string(command.name) + " " + std::string(command.words);
    if (!command.options.empty())
        line += " " + std::string(command.options);
    return line;
}

// Only the first line carries "usage: "; the others are indented by seven spaces, the length of
// that prefix, so every command name starts in the same column.
std::string usage()
{
    std::string text;
    for (const CommandLine& command : kCommands)
        text += (text.empty() ? "usage: " : "       ") + usageLine(command) + "\n";
    return text;
}

std::string help()
{
    std::string text = usage() + "\n";
    for (const CommandLine& command : kCommands)
        text += "  " + std::string(command.name) + ": " + std::string(command.what) + "\n";
    return text + "\nvtrtool COMMAND --help shows one command.\n";
}

// A command line that cannot be run as given; says which argument and shows `usage`.
struct UsageError : std::runtime_error
{
    // Carries the usage text that main prints after the message.
    UsageError(const std::string& message, std::string usage)
        : std::runtime_error(message), usage(std::move(usage))
    {
    }
    // Usually only the one command's usage line, so the reader sees what that command takes.
    std::string usage;
};

// --help anywhere on the line.
struct HelpWanted
{
    // Not derived from std::exception, so main's catch for HelpWanted is the only one that can
    // take it.
    std::string text;
};

// Built only by parse: words holds exactly as many entries as the command's usage names, and
// options holds each accepted option once, the last value given winning.
struct Arguments
{
    std::vector<std::string> words;
    std::map<std::string, std::string> options;

    // Safe to call after parse, which refuses fewer words than the command takes, and every
    // command takes at least one.
    const std::string& path() const { return words.front(); }
    // A flag comes back as an empty string, so callers test has_value rather than the text.
    std::optional<std::string> option(const std::string& name) const
    {
        const auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional(it->second);
    }
};

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A linear search over the thirteen entries; an empty name, as when vtrtool is run with no
// arguments, gives "no command" rather than "unknown command".
const CommandLine& commandNamed(const std::string& name)
{
    for (const CommandLine& command : kCommands)
        if (command.name == name)
            return command;
    throw UsageError(name.empty() ? "no command" : "unknown command " + name, usage());
}

// The command's words in order, then its options; anything else is refused by name.
Arguments parse(const CommandLine& command, const std::vector<std::string>& args)
{
    // --help is looked for before anything else is checked, so it wins even where a word is
    // missing or where it stands as an option's value.
    const std::string own = "usage: " + usageLine(command) + "\n";
    if (contains(args, "--help"))
        throw HelpWanted{own + "  " + std::string(command.what) + "\n"};
    // One more than the number of spaces in the usage words: "SOURCE DEST" gives 2.
    const auto wanted =
        static_cast<std::size_t>(std::count(command.words.begin(), command.words.end(), ' ') + 1);
    Arguments out;
    // Starts at 1 because args[0] is the command name itself.
    std::size_t i = 1;
    // Words run until the first argument that starts with "--"; a word given after the options
    // lands in the option loop and is refused as unexpected.
    for (; i < args.size() && !args[i].starts_with("--"); ++i)
        out.words.push_back(args[i]);
    // With too many words the last one is named, so "check a b" reports "unexpected b".
    if (out.words.size() != wanted)
        throw UsageError(
            std::string(command.name) + " takes " + std::string(command.words) +
                (out.words.size() < wanted ? ", not fewer" : "; unexpected " + out.words.back()),
            own);
    for (; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (contains(command.flags, name)) {
            out.options[name] = "";
        } else if (contains(command.valued, name)) {
            // A value that starts with "--" is taken for the next option and refused, so no
            // option's value can begin with two dashes.
            if (i + 1 >= args.size() || args[i + 1].starts_with("--"))
                throw UsageError(name + " needs a value", own);
            // Given twice, an option keeps the later value.
            out.options[name] = args[++i];
        } else {
            throw UsageError((name.starts_with("--") ? "unknown option " : "unexpected ") + name,
                             own);
        }
    }
    return out;
}

// A whole number above 0 for `name`, or a usage error that says what was given.
int wholeNumber(const CommandLine& command, const std::string& name, const std::string& text)
{
    // from_chars takes no leading spaces or plus sign, a partly numeric text such as "12x" fails
    // the end test, and a value too large for int sets ec; "-5" parses and is refused by the sign
    // test.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value <= 0)
        throw UsageError(name + " needs a whole number above 0, not \"" + text + "\"",
                         "usage: " + usageLine(command) + "\n");
    return value;
}

// Failing to open the file throws a plain error, exit status 1, not a usage error.
std::vector<std::string> linesOf(const std::string& file)
{
    std::ifstream in(file);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        // Drops a carriage return left by lines that end in CR LF, so it never becomes part of a
        // password.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are kept, so each line keeps its position in the list.
        lines.push_back(line);
    }
    return lines;
}

std::string firstLineOf(const std::string& file)
{
    const auto lines = linesOf(file);
    // Only the first line counts: a blank first line is refused even when later lines hold text.
    if (lines.empty() || lines.front().empty())
        throw std::runtime_error(file + " holds no password");
    return lines.front();
}

// The database a command names: a file's path or a server's URI. The key setting is the
// file's only.
db::Connection openNamed(const std::string& named, db::OpenMode mode = db::OpenMode::ReadWrite)
{
    const db::Location location = db::Location::parse(named);
    // A server location is given an empty key; only a file gets the key from db::databaseKey.
    return db::Connection::open(location, location.isServer() ? std::string() : db::databaseKey(),
                                mode);
}

// Commands that work on the file itself (its pages, its locks, a copy beside it) refuse a
// server before they start.
void requireFile(const Arguments& a, std::string_view command)
{
    // Throws a runtime error, exit status 1, rather than a usage error: the command line was well
    // formed.
    const db::Location location = db::Location::parse(a.path());
    if (location.isServer())
        throw std::runtime_error(std::string(command) + " works on a database file; " +
                                 location.describe() + " is on a server");
}

void writeDefaultsFrom(const Arguments& a, db::Connection& c)
{
    // Without --admin-password-file nothing is written here, so the defaults and password go in
    // only when a password file is named.
    if (const auto passwordFile = a.option("--admin-password-file")) {
        db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
        schema::writedefaults(c, sysinfo, firstLineOf(*passwordFile));
    }
}

// A server's database is made empty by its administrator; this gives it the schema, the
// default content and the desk role's rights, all or nothing.
void createOnServer(const Arguments& a, const db::Location& location)
{
    // The schema, the defaults and the grant all run inside this one transaction and are committed
    // together at the end.
    db::Connection c = db::Connection::create(location, {});
    db::Transaction transaction(c);
    schema::createServerSchema(c);
    writeDefaultsFrom(a, c);
    // Run before the commit, so the rights go in with the schema; a false result still lets
    // everything else commit and only adds the closing notice.
    const bool granted = schema::grantDeskRole(c);
    transaction.commit();
    // Printed only after the commit has returned.
    std::cout << location.describe() << '\n';
    if (!granted)
        std::cout << "The role " << schema::kDeskRole
                  << " does not exist and this login may not make it; grant it its rights as "
                     "the README shows\n";
}

int create(const Arguments& a)
{
    const db::Location location = db::Location::parse(a.path());
    if (location.isServer()) {
        createOnServer(a, location);
        return 0;
    }
    // The file is made first and then opened again with the same key, so the defaults are written
    // through an ordinary connection.
    const auto file = schema::createdatabase(location.file(), db::databaseKey());
    db::Connection connection = db::Connection::open(file, db::databaseKey());
    writeDefaultsFrom(a, connection);
    std::cout << file.string() << '\n';
    return 0;
}

int makeDemo(const Arguments& a)
{
    demo::Options options;
    // The --records text is checked here, so a bad count is a usage error, exit status 2, before
    // any file is touched.
    if (const auto records = a.option("--records"))
        options.records = wholeNumber(commandNamed("demo"), "--records", *records);
    if (const auto file = a.option("--admin-password-file"))
        options.adminPassword = firstLineOf(*file);
    if (const auto file = a.option("--user-passwords-file"))
        options.passwords = linesOf(*file);
    // The paths become the folder passed to makeDemo; missing passwords are left for makeDemo to
    // generate.
    const demo::Result result = demo::makeDemo(a.path(), db::databaseKey(), options);
    // The record count printed is the one asked for, taken from options rather than from the
    // result.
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
    // When the status cannot be read, ec is set and nothing is said: the warning never stops the
    // check.
    std::error_code ec;
    const perms permissions = std::filesystem::status(file, ec).permissions();
    // Tests the others bit alone; a file readable by its group raises no warning.
    if (!ec && (permissions & perms::others_read) != perms::none)
        std::cerr << "vtrtool: warning: " << what << " " << file.string()
                  << " is readable by everyone (chmod o-rwx)\n";
}

// A server has no pages of ours to check: every table is read whole with the columns it is
// defined with, and counted.
void checkTables(const db::Location& location)
{
    // Opened read-only with an empty key; each table's digest is printed as name and row count.
    const db::Connection c = db::Connection::open(location, {}, db::OpenMode::ReadOnly);
    for (const db::TableDigest& table : schema::tableChecks(c))
        std::cout << table.table << ": " << table.rows << " rows\n";
}

void checkFile(const std::string& file)
{
    const std::string key = db::databaseKey();
    // The warnings below appear only once opening with the key has returned, and the page check
    // runs last.
    const auto connection = db::Connection::open(file, key);
    warnIfReadableByEveryone(db::keyFile(), "the database key file");
    warnIfReadableByEveryone(file, "the database");
    connection.verifyPages(key);
}

// A refused database gets one line of reason; --verbose adds the engine's own words.
int check(const Arguments& a)
{
    // Only db::Error is turned into a one-line refusal with status 1 here; any other exception
    // goes on to main, which prints its message with the same status.
    try {
        const db::Location location = db::Location::parse(a.path());
        if (location.isServer())
            checkTables(location);
        else
            checkFile(a.path());
    } catch (const db::Error& e) {
        std::cerr << "vtrtool: " << e.reason() << '\n';
        // The detail is printed only with --verbose and only when the engine gave some.
        if (a.option("--verbose") && !e.detail().empty())
            std::cerr << e.detail() << '\n';
        return 1;
    }
    std::cout << "ok\n";
    return 0;
}

// End of input or an empty line reads as no; only "y", "Y" and "yes", exactly, read as yes.
bool confirmed()
{
    std::cout << "Release it? [y/N] " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

std::string liveOrStale(bool stale)
{
    return stale ? "stale" : "live";
}

// Beside a mark on a file that keeps sessions: whether the program holding it still answers.
std::string sessionState(const schema::Mark& mark)
{
    // A mark with no session information gets nothing beside it.
    if (!mark.session)
        return "";
    // Gives " (live)", or " (stale, last seen …)" when a last-seen time is known.
    std::string state = " (" + liveOrStale(mark.session->stale);
    if (!mark.session->lastseen.empty())
        state += ", last seen " + mark.session->lastseen + " UTC";
    return state + ")";
}

int unlock(const Arguments& a)
{
    // parse accepts --yes and --stale together; in that case --stale decides, as the choice below
    // shows.
    const bool all = a.option("--yes").has_value();
    const bool staleOnly = a.option("--stale").has_value();
    auto c = openNamed(a.path());
    const auto marks = schema::staleMarks(c);
    // The summary below is still printed, as "0 of 0 released".
    if (marks.empty())
        std::cout << "There are no locked accounts or records\n";
    int released = 0;
    for (const auto& mark : marks) {
        if (mark.kind == schema::Mark::Kind::Account)
            std::cout << "account " << mark.id << " logged in at " << mark.holder;
        else
            std::cout << "record " << mark.id << " locked by " << mark.holder;
        std::cout << sessionState(mark) << '\n';
        // With --stale only marks whose session is known and stale go, with no question; a mark
        // without session information is never released that way. Otherwise --yes releases every
        // mark and, without it, each mark is asked about in turn.
        const bool release = staleOnly ? mark.session && mark.session->stale : all || confirmed();
        // Counted only when releaseMark reports success, so the total can fall short of those
        // chosen.
        if (release && schema::releaseMark(c, mark))
            ++released;
    }
    std::cout << released << " of " << marks.size() << " released\n";
    return 0;
}

int listSessions(const Arguments& a)
{
    const auto c = openNamed(a.path(), db::OpenMode::ReadOnly);
    // Refused with status 1 rather than an exception, so scripts can tell a file without sessions
    // by its exit status.
    if (!schema::keepsSessions(c)) {
        std::cerr << "vtrtool: " << a.path()
                  << " is schema version 1, which keeps no sessions; the administrator's "
                     "log-in upgrades it\n";
        return 1;
    }
    // Stale is judged against the cutoff staleCutoff takes from the same connection.
    const auto sessions = schema::sessions(c, schema::staleCutoff(c));
    if (sessions.empty()) {
        std::cout << "Nobody is logged in\n";
        return 0;
    }
    // Tab-separated with one heading line, like the history output, so columns can be cut by
    // position.
    std::cout << "login\tworkstation\tpid\tprogram\tstarted (UTC)\tlast seen (UTC)\tstate\n";
    for (const schema::Session& s : sessions)
        std::cout << s.who.login << '\t' << s.who.workstation << '\t' << s.who.pid << '\t'
                  << s.who.program << '\t' << s.started << '\t' << s.lastseen << '\t'
                  << liveOrStale(s.stale) << '\n';
    return 0;
}

// The start of a UTC day given as YYYY-MM-DD, in the stored form.
std::string dayStart(const std::string& option, const std::string& text)
{
    // Anything that does not parse as a valid date in this form is a usage error, exit status 2,
    // with the history usage line.
    const QDate day = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        throw UsageError(option + " needs a date as YYYY-MM-DD, not \"" + text + "\"",
                         "usage: " + usageLine(commandNamed("history")) + "\n");
    // Formatting the parsed date again gives the text in one form, with midnight added, to compare
    // with stored times.
    return day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + " 00:00:00";
}

int pruneHistory(db::Connection& c, const std::string& before, bool asked)
{
    // The count is shown before any question, so the user knows what a yes would remove.
    const std::int64_t count = schema::history::countBefore(c, before);
    std::cout << count << " history entries were written before " << before << " UTC\n";
    // Nothing to remove: no question is asked and the status is 0.
    if (count == 0)
        return 0;
    // With --yes nothing is asked and removal goes ahead at once.
    if (!asked) {
        std::cout << "Remove them? [y/N] " << std::flush;
        std::string answer;
        std::getline(std::cin, answer);
        if (answer != "y" && answer != "Y" && answer != "yes") {
            std::cout << "Nothing removed\n";
            return 0;
        }
    }
    // Prints the number pruneBefore returns, which is not taken from the earlier count.
    std::cout << schema::history::pruneBefore(c, before) << " removed\n";
    return 0;
}

// Tab-separated, one entry a line, so scripts can cut the columns they want.
int history(const Arguments& a)
{
    auto c = openNamed(a.path());
    // The same test as sessions uses: a version 1 file is refused with an exception, exit status
    // 1.
    if (!schema::keepsSessions(c))
        throw std::runtime_error(a.path() + " is schema version 1, which keeps no history");
    // --prune-before takes precedence: every listing filter given with it is ignored.
    if (const auto before = a.option("--prune-before"))
        return pruneHistory(c, dayStart("--prune-before", *before), a.option("--yes").has_value());
    schema::history::Filter filter;
    // --record means a tracking row, keyed by its number; --table and --key given beside it are
    // ignored.
    if (const auto record = a.option("--record")) {
        filter.table = "tracking";
        // The number passes through wholeNumber, so 0, negatives and non-digits are usage errors
        // before the database is read.
        filter.key = std::to_string(wholeNumber(commandNamed("history"), "--record", *record));
    } else {
        // Absent options are passed as empty strings.
        filter.table = a.option("--table").value_or("");
        filter.key = a.option("--key").value_or("");
    }
    if (const auto since = a.option("--since"))
        filter.since = dayStart("--since", *since);
    // One entry a line; old and new values go through history::shown for the table and column they
    // belong to.
    std::cout << "changed (UTC)\ttable\tkey\tlogin\tworkstation\tfield\told value\tnew value\n";
    for (const schema::history::Entry& e : schema::history::read(c, filter))
        std::cout << e.changed << '\t' << e.table << '\t' << e.key << '\t' << e.login << '\t'
                  << e.workstation << '\t' << e.column << '\t'
                  << schema::history::shown(e.table, e.column, e.oldValue) << '\t'
                  << schema::history::shown(e.table, e.column, e.newValue) << '\n';
    return 0;
}

int compact(const Arguments& a)
{
    // Checked before anything is opened, so a server URI is refused without touching it.
    requireFile(a, "compact");
    schema::repairDatabase(a.path(), db::databaseKey());
    std::cout << "Database maintenance completed sucessfully\n";
    return 0;
}

int upgrade(const Arguments& a)
{
    requireFile(a, "upgrade");
    const std::string key = db::databaseKey();
    db::Connection c = db::Connection::open(a.path(), key);
    // Read before the upgrade, because the upgrade may add the row counts; the message below uses
    // it to tell whether anything changed when no backup was made.
    const bool counted = schema::keepsRowCounts(c);
    // A path comes back only when a copy of the old file was kept, which the message reports.
    const std::optional<std::filesystem::path> backup = schema::upgradeDatabase(c, key);
    if (backup)
        std::cout << "Upgraded " << a.path() << " to schema version " << c.schemaVersion()
                  << "; the file as it was is kept as " << backup->string() << '\n';
    else
        std::cout << a.path() << " is at schema version " << c.schemaVersion() << " already; "
                  << (counted ? "nothing to do" : "the record counts it lacked were added") << '\n';
    return 0;
}

int lockcheck(const Arguments& a)
{
    tools::LockcheckOptions options;
    // Parsed before requireFile, so a bad --seconds is a usage error, status 2, whatever the path
    // names.
    if (const auto seconds = a.option("--seconds"))
        options.duration =
            std::chrono::seconds(wholeNumber(commandNamed("lockcheck"), "--seconds", *seconds));
    options.withoutLocks = a.option("--without-locks").has_value();
    requireFile(a, "lockcheck");
    // The verdict becomes the exit status: 0 when locking works, 1 when broken and 3 when the
    // other station was never seen, none of them the 2 used for usage errors.
    return tools::lockcheck(a.path(), options, std::cout);
}

// A report named without a folder that is not in the working folder is one of those
// installed beside vtrtool.
std::filesystem::path reportFile(const std::string& name)
{
    const std::filesystem::path given(name);
    // A name with a folder part, or one found in the working folder, is used as it stands; only a
    // bare name not found there is looked for beside vtrtool.
    if (given.has_parent_path() || std::filesystem::exists(given))
        return given;
    return db::programFolder() / given;
}

// An option the command cannot run without, refused as a usage error when missing.
std::string requiredOption(const Arguments& a, const std::string& command, const std::string& name)
{
    // The message always ends in "OUT", as the two options this serves, --pdf, are shown that way
    // in the usage.
    const auto value = a.option(name);
    if (!value)
        throw UsageError(command + " needs " + name + " OUT",
                         "usage: " + usageLine(commandNamed(command)) + "\n");
    return *value;
}

// Laying out pages needs a GUI application, not a display.
std::unique_ptr<QGuiApplication> pageApplication()
{
    // Only a platform the user has not chosen is set, so QT_QPA_PLATFORM given outside still wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because Qt requires argc and argv to stay valid for the whole life of the application
    // object, which outlives this function.
    static int argc = 1;
    static char name[] = "vtrtool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

int renderReport(const Arguments& a)
{
    const std::string pdf = requiredOption(a, "report", "--pdf");
    const db::Location location = db::Location::parse(a.path());
    // Held until the function returns, so the application exists for the whole rendering.
    const auto app = pageApplication();
    // The second word is the report name, resolved by reportFile; a server is given an empty key,
    // and an absent --param becomes an empty string.
    report::renderToPdf(
        reportFile(a.words[1]), location, location.isServer() ? std::string() : db::databaseKey(),
        deskreports::reportlimits(), QString::fromStdString(a.option("--param").value_or("")), pdf);
    std::cout << pdf << '\n';
    return 0;
}

// The sheet is collected before anything is written, and each file appears whole or not at
// all: a scheduled job never leaves the desk half a sheet, nor an earlier one half replaced.
int startOfDay(const Arguments& a)
{
    // The --pdf check comes first, so a missing option is a usage error before anything is opened.
    const std::string pdf = requiredOption(a, "startofday", "--pdf");
    const auto csv = a.option("--csv");
    const auto app = pageApplication();
    db::Connection c = openNamed(a.path());
    // The definition is always sod.rpt beside vtrtool, and the day is today's date on this
    // machine.
    const report::Report sheet = deskreports::startofday(
        c, report::loadDefinition(db::programFolder() / "sod.rpt"), QDate::currentDate());

    // Both files are written to their partial forms first; neither is placed until both are
    // written, so a failure in the CSV leaves no new PDF either.
    db::OutputFile pdfFile(pdf);
    report::writePdf(sheet, pdfFile.partial());
    std::optional<db::OutputFile> csvFile;
    if (csv) {
        csvFile.emplace(*csv);
        report::writeCsv(sheet, csvFile->partial());
    }
    // The PDF is placed before the CSV, each path printed once it is in place.
    pdfFile.place();
    std::cout << pdf << '\n';
    if (csvFile) {
        csvFile->place();
        std::cout << *csv << '\n';
    }
    return 0;
}

schema::worklist::Day localToday()
{
    const QDate today = QDate::currentDate();
    // The local date from Qt, turned into the chrono fields the work list query takes; month and
    // day are never negative, so the casts keep their values.
    return schema::worklist::Day{std::chrono::year{today.year()},
                                 std::chrono::month{static_cast<unsigned>(today.month())},
                                 std::chrono::day{static_cast<unsigned>(today.day())}};
}

schema::worklist::Filter workListFilter(const Arguments& a)
{
    const CommandLine& command = commandNamed("worklist");
    schema::worklist::Filter filter;
    // --due-within and --removal-within go through wholeNumber, so 0 is refused rather than taken
    // to mean today.
    filter.overdue = a.option("--overdue").has_value();
    if (const auto days = a.option("--due-within"))
        filter.dueWithinDays = wholeNumber(command, "--due-within", *days);
    if (const auto days = a.option("--removal-within"))
        filter.removalWithinDays = wholeNumber(command, "--removal-within", *days);
    filter.text = a.option("--text").value_or("");
    return filter;
}

using ListRow = std::array<std::string, schema::worklist::kColumnCount>;

// One heading for each work list column, in the order of the Column enum, which the row arrays
// follow.
ListRow listHeadings()
{
    ListRow head;
    for (std::size_t c = 0; c < head.size(); ++c)
        head[c] = schema::worklist::heading(static_cast<schema::worklist::Column>(c));
    return head;
}

QStringList qtexts(const ListRow& row)
{
    QStringList out;
    for (const std::string& value : row)
        out.append(QString::fromStdString(value));
    return out;
}

// Columns as wide as their widest value, in characters, not bytes.
void printTable(const std::vector<ListRow>& rows)
{
    // Counts every byte that is not a UTF-8 continuation byte, of the form 10xxxxxx, so "é", two
    // bytes, counts as one character.
    const auto width = [](const std::string& text) {
        return static_cast<std::size_t>(
            std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    const ListRow head = listHeadings();
    // Each column starts as wide as its heading and grows to its widest value.
    std::array<std::size_t, schema::worklist::kColumnCount> widths{};
    for (std::size_t c = 0; c < widths.size(); ++c) {
        widths[c] = width(head[c]);
        for (const auto& row : rows)
            widths[c] = std::max(widths[c], width(row[c]));
    }
    const auto print = [&](const ListRow& row) {
        std::string line;
        // Every column but the last is padded to its width plus two spaces: with width 5, "abc" is
        // followed by four spaces.
        for (std::size_t c = 0; c < row.size(); ++c)
            line +=
                row[c] + std::string(c + 1 < row.size() ? widths[c] - width(row[c]) + 2 : 0, ' ');
        // Trailing spaces, left when the last columns are empty, are trimmed from each line.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        std::cout << line << '\n';
    };
    print(head);
    for (const auto& row : rows)
        print(row);
}

// The rows the client's Work List shows for the same filter, in record order.
int workList(const Arguments& a)
{
    const schema::worklist::Filter filter = workListFilter(a);
    const auto csv = a.option("--csv");
    const db::Connection c = openNamed(a.path(), db::OpenMode::ReadOnly);
    const schema::worklist::Query query(filter, {}, localToday());
    // The rows are counted first and then fetched all at once from the start, the count capped at
    // INT_MAX because fetch takes an int.
    const std::int64_t count = query.count(c);
    std::vector<ListRow> rows;
    for (const schema::worklist::Row& row :
         query.fetch(c, 0, static_cast<int>(std::min<std::int64_t>(count, INT_MAX))))
        rows.push_back(schema::worklist::shown(row));
    if (!csv) {
        printTable(rows);
        return 0;
    }
    // The same rows and headings as the table, turned into Qt strings for the CSV writer.
    report::Table table{QStringLiteral("Work List"), qtexts(listHeadings()), {}, {}};
    for (const ListRow& row : rows)
        table.rows.push_back(qtexts(row));
    // Written to its partial form and placed only when complete, as the start-of-day files are.
    db::OutputFile file(*csv);
    report::writeTableCsv(table, file.partial());
    file.place();
    std::cout << *csv << '\n';
    return 0;
}

std::string hex(std::uint64_t value)
{
    std::ostringstream out;
    // Always 16 lowercase hex digits, zero-padded, so 255 prints as 00000000000000ff.
    out << std::hex << std::setw(16) << std::setfill('0') << value;
    return out.str();
}

// The copy is compared with its source table by table, and every table is listed, so the
// person running it sees what was carried as well as any difference.
int compareCopy(const db::Connection& source, const db::Connection& copied)
{
    const std::vector<db::TableDigest> before = schema::tableChecks(source);
    const std::vector<db::TableDigest> after = schema::tableChecks(copied);
    int differing = 0;
    // The two lists are taken pair by pair by index, the copy's entry read at the position of the
    // source's.
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::cout << before[i].table << ": " << before[i].rows << " rows, checksum "
                  << hex(before[i].sum);
        // A table counts as the same only when its digest compares equal as a whole.
        if (after[i] == before[i]) {
            std::cout << ", the same in the copy\n";
        } else {
            ++differing;
            std::cout << "; the copy has " << after[i].rows << " rows, checksum "
                      << hex(after[i].sum) << "\n";
        }
    }
    // Returns 1 when any table differs, after the count of differing tables has gone to standard
    // error.
    if (differing == 0)
        return 0;
    std::cerr << "vtrtool: the copy differs from its source in " << differing << " tables\n";
    return 1;
}

int copy(const Arguments& a)
{
    const std::string key = db::databaseKey();
    db::Connection source = openNamed(a.path(), db::OpenMode::ReadOnly);
    // One read from the first row copied to the last compared: no station writes in between.
    const db::Transaction snapshot(source, db::Transaction::Kind::Deferred);
    const db::Location destination = db::Location::parse(a.words[1]);
    // A server destination must already exist and be empty; it is reached through
    // Connection::create.
    if (destination.isServer()) {
        db::Connection target = db::Connection::create(destination, {});
        schema::copyToServer(source, target);
        return compareCopy(source, target);
    }
    const std::filesystem::path target = destination.file();
    // A file destination that already exists is refused, exit status 1, so nothing is ever copied
    // over an existing file.
    if (std::filesystem::exists(target))
        throw std::runtime_error(target.string() + " exists; the copy goes into a new file");
    // The new file is made with the same key as the source file and is reopened read-only for the
    // comparison.
    schema::copyToFile(source, target, key);
    return compareCopy(source, db::Connection::open(target, key, db::OpenMode::ReadOnly));
}

} // namespace

int main(int argc, char** argv)
{
    db::reportFileSizeLimitAsFull();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // No arguments at all give an empty name, which commandNamed refuses as "no command".
        const std::string name = args.empty() ? "" : args[0];
        // Only as the first argument do "help" and "--help" show every command; after a command
        // name, --help shows that one command.
        if (name == "--help" || name == "help") {
            std::cout << help();
            return 0;
        }
        const CommandLine& command = commandNamed(name);
        // A command's own return value is the exit status.
        return command.run(parse(command, args));
    } catch (const HelpWanted& h) {
        std::cout << h.text;
        return 0;
    } catch (const UsageError& e) {
        std::cerr << "vtrtool: " << e.what() << '\n' << e.usage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "vtrtool: " << e.what() << '\n';
        return 1;
    }
}
