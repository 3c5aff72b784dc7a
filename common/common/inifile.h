#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The initialisation file beside each program: line 1 the database path, line 2 (client
// only, optional) the last user's login. Lines end with CR LF.

namespace vtr::common {

class IniError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct IniFile
{
    QString databasePath;
    std::optional<QString> lastLogin;
};

// The name under which the file that `path` names is stored in its folder, as a directory
// search reports it: letter case as on disk. Nothing when no such file exists.
std::optional<QString> fileNameOnDisk(const QString& path);

// Every doubled backslash, and every doubled "/", becomes one, pair by pair from the left.
QString collapseDoubledSeparators(QString path);

// Throws IniError when the file cannot be read or names no database file.
IniFile readini(const QString& inipath);
// Creates or replaces the file with these lines. Throws IniError when it cannot be written.
void saveini(const QString& inipath, const QStringList& lines);

} // namespace vtr::common
