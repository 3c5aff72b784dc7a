/*
 * Finds the database key. A non-empty VTR_DB_KEY wins; otherwise the first line of vtrdb.key in
 * the given folder is used. Both sources pass through keyFromText, and an empty result throws
 * NoKey with a message naming where the key belongs.
 */
#include "db/key.h"

#include "db/error.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vtr::db {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string keyFromEnvironment(std::string_view value)
{
    std::string key = keyFromText(value);
    if (key.empty())
        throw Error(ErrorKind::NoKey, "The environment variable VTR_DB_KEY holds only a line end");
    return key;
}

std::string keyFromFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Error(ErrorKind::NoKey, "The database key file " + file.string() + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    // Only the text before the first LF counts. A CR left by a CRLF line end is removed by
    // keyFromText.
    std::string key = keyFromText(std::string_view(content).substr(0, content.find('\n')));
    if (key.empty())
        throw Error(ErrorKind::NoKey, "The first line of the database key file " + file.string() +
                                          " is empty; the key belongs there");
    return key;
}

} // namespace

std::filesystem::path programFolder()
{
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When /proc/self/exe cannot be read, the current directory is used instead.
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

std::filesystem::path keyFile(const std::filesystem::path& folder)
{
    return folder / "vtrdb.key";
}

std::string keyFromText(std::string_view text)
{
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    // Strips every trailing CR and LF, so "abc\r\n" gives "abc". Leading and inner spaces stay in
    // the key.
    while (text.ends_with('\r') || text.ends_with('\n'))
        text.remove_suffix(1);
    return std::string(text);
}

std::string databaseKey(const std::filesystem::path& folder)
{
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("VTR_DB_KEY"); env != nullptr && *env != '\0')
        return keyFromEnvironment(env);
    const auto file = keyFile(folder);
    std::error_code ec;
    // An error while checking for the file counts as no file, which leads to the "not set"
    // message.
    if (std::filesystem::exists(file, ec))
        return keyFromFile(file);
    throw Error(ErrorKind::NoKey, "The database key is not set: put it in " + file.string() +
                                      " or in the environment variable VTR_DB_KEY");
}

} // namespace vtr::db
