/*
 * Converts paths to QString and reads or truncates-and-writes whole files in binary mode; neither
 * helper reports failure, so an unreadable file simply reads as empty.
 */
#include "support/files.h"

#include <fstream>
#include <iterator>

namespace vtr::test {

QString qpath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace vtr::test
