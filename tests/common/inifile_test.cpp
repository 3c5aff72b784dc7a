/*
 * Tests the settings-file helpers. collapseDoubledSeparators shortens doubled path separators.
 * fileNameOnDisk returns the exact stored spelling of an existing regular file, or nullopt.
 * saveini and readini write and read a database-path line plus an optional login line. Each test
 * works in its own TempDir, using the support helpers writeBytes and readBytes for raw content and
 * qpath to turn filesystem paths into QString.
 */
#include "common/inifile.h"

#include "support/files.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace vtr::common;
using vtr::test::TempDir;

using vtr::test::qpath;
using vtr::test::readBytes;
using vtr::test::writeBytes;

namespace {

struct CollapseCase
{
    const char* given;
    const char* stored;
};

class DoubledSeparators : public testing::TestWithParam<CollapseCase>
{
};

// Separators are taken in pairs from the left and each pair becomes one. So three slashes give a
// pair plus a leftover (two in total), and four give two pairs (also two).
TEST_P(DoubledSeparators, CollapsePairByPairFromTheLeft)
{
    EXPECT_EQ(collapseDoubledSeparators(QString::fromLatin1(GetParam().given)).toStdString(),
              GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DoubledSeparators,
    testing::Values(CollapseCase{"/srv/desk//vantrel/VTR.mdb", "/srv/desk/vantrel/VTR.mdb"},
                    CollapseCase{"/srv///VTR.mdb", "/srv//VTR.mdb"},
                    CollapseCase{"/srv////VTR.mdb", "/srv//VTR.mdb"},
                    CollapseCase{"F:\\\\Vantrel\\\\VTR.mdb", "F:\\Vantrel\\VTR.mdb"},
                    CollapseCase{"a\\\\\\b", "a\\\\b"},
                    CollapseCase{"/srv/desk/VTR.mdb", "/srv/desk/VTR.mdb"}));

// A name is reported only when its case matches a stored regular file. A lower-case spelling, a
// folder and an empty QString all give nullopt.
TEST(FileNameOnDisk, ReportsTheNameAsStored)
{
    const TempDir dir;
    writeBytes(dir.path() / "VTR.mdb", "x");
    writeBytes(dir.path() / "VTRCLIENT.INI", "x");
    std::filesystem::create_directory(dir.path() / "vtradmin.ini");

    EXPECT_EQ(fileNameOnDisk(qpath(dir.path() / "VTR.mdb")), QStringLiteral("VTR.mdb"));
    EXPECT_EQ(fileNameOnDisk(qpath(dir.path() / "VTRCLIENT.INI")), QStringLiteral("VTRCLIENT.INI"));
    EXPECT_EQ(fileNameOnDisk(qpath(dir.path() / "vtrclient.ini")), std::nullopt);
    EXPECT_EQ(fileNameOnDisk(qpath(dir.path() / "vtradmin.ini")), std::nullopt); // a folder
    EXPECT_EQ(fileNameOnDisk(QString()), std::nullopt);
}

TEST(Ini, SavedLinesEndWithCrLfAndReadBack)
{
    const TempDir dir;
    const auto ini = dir.path() / "vtrclient.ini";
    // With only a path given, the file holds a single CRLF-terminated line and lastLogin reads
    // back as nullopt.
    saveini(qpath(ini), {QStringLiteral("/srv/VTR.mdb")});
    EXPECT_EQ(readBytes(ini), "/srv/VTR.mdb\r\n");
    EXPECT_EQ(readini(qpath(ini)).databasePath, QStringLiteral("/srv/VTR.mdb"));
    EXPECT_EQ(readini(qpath(ini)).lastLogin, std::nullopt);

    saveini(qpath(ini), {QStringLiteral("/srv/VTR.mdb"), QStringLiteral("jsmith")});
    EXPECT_EQ(readBytes(ini), "/srv/VTR.mdb\r\njsmith\r\n");
    EXPECT_EQ(readini(qpath(ini)).lastLogin, QStringLiteral("jsmith"));
}

TEST(Ini, ReadsLinesEndingInLfAlone)
{
    const TempDir dir;
    const auto ini = dir.path() / "vtrclient.ini";
    // Bare LF line endings, and a final line with no ending at all, are both read.
    writeBytes(ini, "/srv/VTR.mdb\njsmith");
    const IniFile read = readini(qpath(ini));
    EXPECT_EQ(read.databasePath, QStringLiteral("/srv/VTR.mdb"));
    EXPECT_EQ(read.lastLogin, QStringLiteral("jsmith"));
}

TEST(Ini, MissingEmptyOrPathlessFileIsAnError)
{
    const TempDir dir;
    const auto ini = dir.path() / "vtrclient.ini";
    EXPECT_THROW(readini(qpath(ini)), IniError);
    // An empty file, a lone blank line, and a blank first line followed by a login all lack a
    // path, and each throws IniError.
    for (const char* content : {"", "\r\n", "\r\njsmith\r\n"}) {
        writeBytes(ini, content);
        EXPECT_THROW(readini(qpath(ini)), IniError) << content;
    }
}

TEST(Ini, UnwritableFolderIsAnErrorAndLeavesNothing)
{
    const TempDir dir;
    const auto ini = dir.path() / "missing-folder" / "vtrclient.ini";
    // When the folder does not exist, saveini throws and leaves no partial file behind.
    EXPECT_THROW(saveini(qpath(ini), {QStringLiteral("/srv/VTR.mdb")}), IniError);
    EXPECT_FALSE(std::filesystem::exists(ini));
}

} // namespace
