#pragma once

#include <QString>

#include <filesystem>
#include <string>

// Text goes to the database and the templates as UTF-8; file names cross between Qt and the
// standard library in the file system's own encoding.

namespace vtr::values {

std::string utf8(const QString& text);

QString pathtext(const std::filesystem::path& path);
std::filesystem::path topath(const QString& text);

} // namespace vtr::values
