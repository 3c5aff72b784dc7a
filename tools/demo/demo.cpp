#include "demo/demo.h"

#include "auth/password.h"
#include "db/recordset.h"
#include "schema/createdatabase.h"
#include "schema/defaults.h"

#include <array>
#include <chrono>
#include <ctime>
#include <random>

namespace vtr::demo {

namespace {

const std::array kDesigners{"Anna Reid",   "Tom Becker",   "Priya Shah",
                            "Owen Hughes", "Clara Mendes", "Felix Novak"};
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
const std::array kAgents{Agency{"Northlight Picture Agency", "Leeds", "Sarah Cole"},
                         Agency{"Harbour Images Ltd", "Bristol", "James Pike"},
                         Agency{"Fieldwork Artists", "Norwich", "Amira Haddad"},
                         Agency{"Greystone Archive", "Edinburgh", "Ian Ross"},
                         Agency{"Brightline Illustration", "Brighton", "Kate Moss"}};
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

std::string dateFromToday(int days)
{
    const std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
    std::tm local{};
    localtime_r(&when, &local);
    char text[20];
    std::strftime(text, sizeof text, "%Y-%m-%d 00:00:00", &local);
    return text;
}

void addList(const db::Connection& c, const char* table, const auto& values)
{
    for (const char* value : values)
        c.execute("INSERT INTO " + db::quoteName(table) + " VALUES (?)", {value});
}

void addPeople(const db::Connection& c, Result& result, const Options& options)
{
    for (std::size_t i = 0; i < kUsers.size(); ++i) {
        const std::string password =
            i < options.passwords.size() ? options.passwords[i] : randomPassword();
        c.execute("INSERT INTO userinfo VALUES (?, ?, ?, ?, 0, '')",
                  {kUsers[i].first, kUsers[i].last, kUsers[i].login, auth::hashPassword(password)});
        result.users.push_back({kUsers[i].login, password});
    }
}

void addSourcesAndAgents(const db::Connection& c)
{
    for (std::size_t i = 0; i < kAgents.size(); ++i)
        c.execute("INSERT INTO agent (agent_id, company, add1, county, postcode, contact1, tel, "
                  "email) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {static_cast<int>(80000 + i), kAgents[i].company,
                   std::to_string(10 + i) + " High Street", kAgents[i].town,
                   "LS" + std::to_string(i + 1) + " 4AB", kAgents[i].contact,
                   "0113 496 00" + std::to_string(10 + i),
                   "desk@agency" + std::to_string(i) + ".example"});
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

void addTracking(const db::Connection& c, int records)
{
    std::mt19937 random(20261213);
    const auto pick = [&](const auto& list) { return list[random() % list.size()]; };
    const auto near = [&](int spread) {
        return dateFromToday(static_cast<int>(random() % (2 * spread + 1)) - spread);
    };
    db::Statement insert = c.prepare(
        "INSERT INTO tracking (tracking_id, reference, designer, user, publication, ISBN, "
        "publicationdate, description, roughsdue, artworkdue, noofimages, imagesdue, source_id, "
        "status, complete, editor, returndate, invno1, fee1, invamt1, rights, hasnotes, "
        "recuser, recstatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, '', 0)");
    db::Statement note = c.prepare("INSERT INTO notes (tracking_id, note_date, note_taker, note) "
                                   "VALUES (?, ?, ?, ?)");
    for (int i = 0; i < records; ++i) {
        const int id = 10001 + i;
        const bool withNote = i % 25 == 0;
        const int fee = static_cast<int>(50 + random() % 450) * 10000;
        insert.reset();
        insert.bindAll(
            {id,
             "PD/" + std::to_string(id),
             pick(kDesigners),
             kUsers[i % 3].login,
             pick(kPublications),
             "978-1-" + std::to_string(100000 + i),
             near(120),
             "Image " + std::to_string(i + 1) + " for chapter " + std::to_string(1 + i % 12),
             near(10),
             near(20),
             static_cast<int>(1 + random() % 12),
             near(15),
             static_cast<int>(70000 + random() % kSources.size()),
             pick(kStatuses),
             i % 7 == 0 ? 1 : 0,
             pick(kEditors),
             near(40),
             "INV" + std::to_string(5000 + i),
             fee,
             fee,
             "World",
             withNote ? "1" : "0"});
        insert.step();
        if (withNote) {
            note.reset();
            note.bindAll({id, dateFromToday(-3), kUsers[i % 3].login,
                          "Agreed fee confirmed by telephone; awaiting signed contract."});
            note.step();
        }
    }
    c.execute("UPDATE sysinfo SET nextitem = ?", {10000 + records});
}

} // namespace

std::string randomPassword(int length)
{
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
    Result result;
    result.adminPassword = options.adminPassword.empty() ? randomPassword() : options.adminPassword;
    result.database = schema::createdatabase(folder, key);
    const db::Connection c = db::Connection::open(result.database, key);
    db::Recordset sysinfo = db::Recordset::open(c, "Select * From sysinfo");
    schema::writedefaults(c, sysinfo, result.adminPassword);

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

} // namespace vtr::demo
