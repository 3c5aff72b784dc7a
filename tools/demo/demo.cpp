/*
 * Builds a demo database of invented desk data under a temporary name beside the real one, then
 * renames it into place. makeDemo refuses an existing target and hands a PartialDatabase's path to
 * fillDemo. fillDemo creates the schema and defaults, then adds lookup lists, users, agents and
 * sources, and generated tracking records with notes inside one transaction. PartialDatabase
 * deletes the partial file and its journal unless moveTo succeeded. Tracking data comes from a
 * fixed-seed generator, so a given record count yields the same records with dates relative to
 * today, while passwords come from random_device.
 */
#include "demo/demo.h"

#include "auth/password.h"
#include "db/recordset.h"
#include "schema/createdatabase.h"
#include "schema/defaults.h"
#include "values/stored.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>

namespace vtr::demo {

namespace {

// Twenty designers, so that at 100,000 records each has a history of about 5,000.
const std::array kDesigners{"Anna Reid",    "Tom Becker",   "Priya Shah",   "Owen Hughes",
                            "Clara Mendes", "Felix Novak",  "Grace Lin",    "Hugo Brandt",
                            "Isla Murray",  "Jonas Berg",   "Kira Walsh",   "Leo Fontaine",
                            "Maya Osei",    "Nils Ekberg",  "Olivia Grant", "Pablo Rivera",
                            "Rosa Kovac",   "Simon Achebe", "Tessa Lund",   "Victor Hale"};
const std::array kEditors{"Ruth Kimber", "Sam Adeyemi", "Helen Frost", "Marc Dubois"};
const std::array kPublications{"Wild Britain",    "The Garden Year",  "Coastal Walks",
                               "Birds of Europe", "Kitchen Classics", "Ancient Rome Explained"};
const std::array kPassed{"Studio A", "Studio B", "Layout Team"};
const std::array kGraphicTypes{"Photograph", "Illustration", "Map", "Diagram"};
const std::array kTargetRanges{"Adult", "Teen", "Children 5-8", "Children 9-12"};
const std::array kUsages{"Print", "Print and Web", "Cover"};
const std::array kWebTypes{"Banner", "Thumbnail", "Gallery"};
const std::array kStatuses{"Ordered/Comissioned", "Awaiting Return", "Roughs",
                           "Final Artwork",       "Held In House",   "Images In",
                           "Images Returned"};

// addPeople and addTracking use login both as the userinfo login and as the user and note taker on
// tracking rows, chosen as kUsers[i % 3] across these three entries.
struct Person
{
    const char* first;
    const char* last;
    const char* login;
};
const std::array kUsers{Person{"Jane", "Smith", "jsmith"}, Person{"Mohan", "Patel", "mpatel"},
                        Person{"Lucy", "Carter", "lcarter"}};

struct Agency
{
    const char* company;
    const char* town;
    const char* contact;
};
// Agents are given ids 80000 plus their index, so these five become 80000 to 80004.
const std::array kAgents{Agency{"Northlight Picture Agency", "Leeds", "Sarah Cole"},
                         Agency{"Harbour Images Ltd", "Bristol", "James Pike"},
                         Agency{"Fieldwork Artists", "Norwich", "Amira Haddad"},
                         Agency{"Greystone Archive", "Edinburgh", "Ian Ross"},
                         Agency{"Brightline Illustration", "Brighton", "Kate Moss"}};
// Sources are given ids 70000 plus their index, and each is linked to an agent by index modulo the
// agent count.
const std::array kSources{"Peter Lamb Photography",
                          "Oakleaf Studio",
                          "Miriam Field",
                          "Riverside Archive",
                          "Daniel Ortiz",
                          "Coastline Photos",
                          "Hannah Ives Illustration",
                          "Museum of the Fens",
                          "Skyward Aerials",
                          "Rowan Hart"};

// Negative days lie in the past; the date is written in the stored text form that the values
// library reads back.
std::string dateFromToday(int days)
{
    return values::storedtext(QDate::currentDate().addDays(days));
}

// Each lookup table takes a single value per row; the table name is quoted into the SQL while the
// value is bound.
void addList(db::Connection& c, const char* table, const auto& values)
{
    for (const char* value : values)
        c.execute("INSERT INTO " + db::quoteName(table) + " VALUES (?)", {value});
}

// Passwords given in options are used in order and any user beyond them gets a random one; only
// the hash is stored, and the plain password goes back in result so the caller can hand it out.
void addPeople(db::Connection& c, Result& result, const Options& options)
{
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
        const std::string password =
            i < options.passwords.size() ? options.passwords[i] : randomPassword();
        c.execute("INSERT INTO userinfo VALUES (?, ?, ?, ?, 0, '')",
                  {kUsers[i].first, kUsers[i].last, kUsers[i].login, auth::hashPassword(password)});
        result.users.push_back({kUsers[i].login, password});
    }
}

// Ids here are fixed, so the sysinfo counters are set one past the last used: 70010 for sources
// and 80005 for agents.
void addSourcesAndAgents(db::Connection& c)
{
    for (std::size_t i = 0; i < kAgents.size(); ++i)
        c.execute("INSERT INTO agent (agent_id, company, add1, county, postcode, contact1, tel, "
                  "email) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {static_cast<int>(80000 + i), kAgents[i].company,
                   std::to_string(10 + i) + " High Street", kAgents[i].town,
                   "LS" + std::to_string(i + 1) + " 4AB", kAgents[i].contact,
                   "0113 496 00" + std::to_string(10 + i),
                   "desk@agency" + std::to_string(i) + ".example"});
    // A source with i % 3 == 2 is given agent_id 999999, which matches none of the agent ids added
    // above.
    for (std::size_t i = 0; i < kSources.size(); ++i)
        c.execute("INSERT INTO source (source_id, name, add1, county, postcode, tel, agent_id, "
                  "graphictype, agerange, email) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {static_cast<int>(70000 + i), kSources[i], std::to_string(1 + i) + " Mill Lane",
                   "Yorkshire", "YO" + std::to_string(i + 1) + " 7QT",
                   "01904 55" + std::to_string(1000 + i),
                   i % 3 == 2 ? 999999 : static_cast<int>(80000 + i % kAgents.size()),
                   kGraphicTypes[i % kGraphicTypes.size()], kTargetRanges[i % kTargetRanges.size()],
                   "pictures@source" + std::to_string(i) + ".example"});
    c.execute(
        "UPDATE sysinfo SET nextsource = ?, nextagent = ?",
        {static_cast<int>(70000 + kSources.size()), static_cast<int>(80000 + kAgents.size())});
}

// A busy desk orders about thirty images a working day, so a large demo runs back over years
// and only its newest records are still due: today lists a desk's handful, not thousands.
class Commissioning
{
public:
    // At least sixty days are spread over; for 100,000 records days_ is 100000 / 30 = 3333, while
    // 600 records would give 20 and so use 60.
    explicit Commissioning(int records)
        : records_(records), days_(std::max(kFewestDays, records / kPerDay))
    {
    }

    // Days from today on which record `i` (the newest last) was ordered.
    int orderedOn(int i) const
    {
        // The product is taken in 64 bits so large record counts cannot overflow int; with 100,000
        // records, i = 0 gives -(99999 * 3333) / 100000 = -3332 after truncation, and the newest
        // record gives 0.
        return static_cast<int>(-static_cast<long long>(records_ - 1 - i) * days_ / records_);
    }

private:
    static constexpr int kPerDay = 30;
    static constexpr int kFewestDays = 60; // so a small demo still has work due today
    int records_;
    int days_;
};

// Most of a desk's work has come in on time; about one open record in eleven is late with
// what it owes, and about one in sixty has its images to be removed within the month.
struct Work
{
    int ordered;
    bool finished;
    bool late;
};

// A due date and, once it has passed on work that is not late, the day it was received.
struct DueDay
{
    int due;
    std::optional<int> received;
};

void addTracking(db::Connection& c, int records)
{
    // A fixed seed keeps the generated records the same from run to run for the same count.
    std::mt19937 random(20261213);
    const Commissioning commissioning(records);
    const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    const auto within = [&](int from, int to) {
        // Inclusive at both ends: within(7, 21) yields 7 to 21.
        return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1));
    };
    const auto dueDay = [&](const Work& work, int from, int to) {
        const int due = work.ordered + within(from, to);
        const int early = within(0, 3);
        // A receipt is recorded only when the due day has passed and the work is not late, falling
        // 0 to 3 days early; ordered -50 plus 10 gives due -40, and early 2 gives received -42.
        return DueDay{due, due < 0 && !work.late ? std::optional(due - early) : std::nullopt};
    };
    const auto stored = [](const std::optional<int>& day) {
        // A missing day becomes a null database value rather than a date.
        return day ? db::Value(dateFromToday(*day)) : db::Value();
    };
    // Prepared once and reused for every record, with reset and bindAll before each step.
    db::Statement insert = c.prepare(
        "INSERT INTO tracking (tracking_id, reference, designer, user, publication, ISBN, "
        "publicationdate, description, roughsdue, roughsrecvd, artworkdue, artworkrecvd, "
        "noofimages, imagesdue, imagesrcvd, source_id, status, complete, editor, returndate, "
        "imageremovaldate, invno1, fee1, invamt1, rights, hasnotes, recuser, recstatus) VALUES "
        "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0)");
    db::Statement note = c.prepare("INSERT INTO notes (tracking_id, note_date, note_taker, note) "
                                   "VALUES (?, ?, ?, ?)");
    for (int i = 0; i < records; ++i) {
        const int id = 10001 + i;
        const int ordered = commissioning.orderedOn(i);
        const bool withNote = i % 25 == 0;
        // Anything ordered over 180 days ago is finished, as is every seventh record; lateness is
        // then set only on open work where i % 11 == 3.
        const bool finished = ordered < -180 || i % 7 == 0;
        const Work work{ordered, finished, !finished && i % 11 == 3};
        // Picks 50 to 499 whole pounds in the stored money form, where one pound is 10000.
        const int fee = static_cast<int>(50 + random() % 450) * 10000;
        const DueDay roughs = dueDay(work, 7, 21);
        const DueDay artwork = dueDay(work, 14, 42);
        const DueDay images = dueDay(work, 7, 30);
        // The return falls 30 to 90 days after ordering, which for old open work can already be
        // past.
        int returnOn = ordered + within(30, 90);
        // Open work that is not late has its return still ahead.
        if (!finished && !work.late && returnOn < 0)
            returnOn = within(0, 60);
        // Every sixtieth record (i % 60 == 1) gets an image removal date within the next 29 days.
        const std::optional<int> removal =
            i % 60 == 1 ? std::optional(within(0, 29)) : std::nullopt;
        insert.reset();
        // Elements of a braced list are evaluated left to right, so the pick and within calls here
        // draw from the generator in this order; reordering them changes the generated data.
        insert.bindAll(
            {id,
             "PD/" + std::to_string(id),
             pick(kDesigners),
             kUsers[i % 3].login,
             pick(kPublications),
             "978-1-" + std::to_string(100000 + i),
             dateFromToday(ordered + within(60, 180)),
             "Image " + std::to_string(i + 1) + " for chapter " + std::to_string(1 + i % 12),
             dateFromToday(roughs.due),
             stored(roughs.received),
             dateFromToday(artwork.due),
             stored(artwork.received),
             static_cast<int>(1 + random() % 12),
             dateFromToday(images.due),
             stored(images.received),
             static_cast<int>(70000 + random() % kSources.size()),
             finished ? "Images Returned" : pick(kStatuses),
             finished ? 1 : 0,
             pick(kEditors),
             dateFromToday(returnOn),
             stored(removal),
             "INV" + std::to_string(5000 + i),
             fee,
             fee,
             "World",
             withNote ? "1" : "0"});
        insert.step();
        // Every 25th record carries one note, dated three days after ordering, and is flagged by
        // the hasnotes value bound above.
        if (withNote) {
            note.reset();
            note.bindAll({id, dateFromToday(ordered + 3), kUsers[i % 3].login,
                          "Agreed fee confirmed by telephone; awaiting signed contract."});
            note.step();
        }
    }
    // nextitem becomes 10000 + records, the id given to the last record inserted.
    c.execute("UPDATE sysinfo SET nextitem = ?", {10000 + records});
}

// A database built beside its final place under a name of its own, so that an interrupted run
// leaves no VTR.mdb that looks whole; a run killed outright leaves a name no later run uses.
class PartialDatabase
{
public:
    // The name adds eight random characters to the database file name, so concurrent or later runs
    // do not collide with a leftover.
    explicit PartialDatabase(const std::filesystem::path& folder)
        : file_(folder / (std::string(schema::kDatabaseFileName) + ".partial-" + randomPassword(8)))
    {
    }
    // Copying is removed so that only one object cleans up a given partial file.
    PartialDatabase(const PartialDatabase&) = delete;
    PartialDatabase& operator=(const PartialDatabase&) = delete;
    ~PartialDatabase()
    {
        // Once renamed into place the file belongs to the caller and must not be deleted.
        if (placed_)
            return;
        // Errors are swallowed so the destructor cannot throw, including while unwinding from a
        // failed build.
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        std::filesystem::remove(file_.string() + "-journal", ignored);
    }

    const std::filesystem::path& file() const { return file_; }

    // Never over a file that appeared there meanwhile: that may be the desk's database.
    void moveTo(const std::filesystem::path& target)
    {
        // RENAME_NOREPLACE makes the rename itself fail with EEXIST when the target exists,
        // closing the gap after makeDemo's earlier check.
        if (::renameat2(AT_FDCWD, file_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
            const int error = errno;
            throw db::Error(db::ErrorKind::CannotOpen,
                            error == EEXIST ? "The file " + target.string() + " already exists"
                                            : "Cannot move the demo database to " +
                                                  target.string() + ": " + std::strerror(error));
        }
        // Set only after a successful rename, so any throw above still lets the destructor remove
        // the partial file.
        placed_ = true;
    }

private:
    std::filesystem::path file_;
    bool placed_ = false;
};

Result fillDemo(const std::filesystem::path& file, const std::string& key, const Options& options)
{
    Result result;
    // An empty admin password in options means a random one is made and returned.
    result.adminPassword = options.adminPassword.empty() ? randomPassword() : options.adminPassword;
    schema::createdatabaseFile(file, key);
    db::Connection c = db::Connection::open(file, key);
    // writedefaults receives this sysinfo recordset and writes the defaults before the transaction
    // begins.
    db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
    schema::writedefaults(c, sysinfo, result.adminPassword);

    // The lists, users, sources and tracking records are committed together; if any step throws,
    // commit is never reached and makeDemo's PartialDatabase removes the file.
    db::Transaction transaction(c);
    addList(c, "designer", kDesigners);
    addList(c, "editor", kEditors);
    addList(c, "publication", kPublications);
    addList(c, "passed", kPassed);
    addList(c, "graphictype", kGraphicTypes);
    addList(c, "targetranges", kTargetRanges);
    addList(c, "usages", kUsages);
    addList(c, "webtype", kWebTypes);
    addPeople(c, result, options);
    addSourcesAndAgents(c);
    addTracking(c, options.records);
    transaction.commit();
    return result;
}

} // namespace

std::string randomPassword(int length)
{
    // The 57 characters leave out I, O, l, 0 and 1.
    static constexpr std::string_view alphabet =
        "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    std::random_device device;
    std::string out;
    for (int i = 0; i < length; ++i)
        out += alphabet[device() % alphabet.size()];
    return out;
}

Result makeDemo(const std::filesystem::path& folder, const std::string& key, Options options)
{
    // The demo always takes the fixed database file name inside folder.
    const auto target = folder / schema::kDatabaseFileName;
    std::error_code ec;
    // An early, clear refusal before any work; an error from exists is ignored through ec, and the
    // rename later checks again.
    if (std::filesystem::exists(target, ec))
        throw db::Error(db::ErrorKind::CannotOpen,
                        "The file " + target.string() + " already exists");
    PartialDatabase partial(folder);
    // The database is built under the partial name, so an interrupted fill never leaves a file at
    // target.
    Result result = fillDemo(partial.file(), key, options);
    partial.moveTo(target);
    // The result names the final path only after the move has succeeded.
    result.database = target;
    return result;
}

} // namespace vtr::demo
