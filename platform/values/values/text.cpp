/*
 * Converts QString text to UTF-8 bytes, and file names between QString and std::filesystem::path
 * through QFile's local file-name encoding.
 */
#include "values/text.h"

#include <QFile>

namespace vtr::values {

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QString pathtext(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

std::filesystem::path topath(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

} // namespace vtr::values
