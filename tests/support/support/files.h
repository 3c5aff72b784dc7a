#pragma once

#include <QString>

#include <filesystem>
#include <string>

namespace vtr::test {

// A path as the windows and seams take it.
QString qpath(const std::filesystem::path& path);

// A whole file's bytes, or nothing when it cannot be read.
std::string readBytes(const std::filesystem::path& file);
// Makes or replaces `file` with exactly `bytes`.
void writeBytes(const std::filesystem::path& file, const std::string& bytes);

} // namespace vtr::test
