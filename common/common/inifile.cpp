#include "common/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vtr::common {

std::optional<QString> fileNameOnDisk(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile())
        return std::nullopt;
    const QString name = info.fileName();
    const QStringList entries =
        info.dir().entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    if (entries.contains(name))
        return name;
    // A folder that ignores letter case (a network share) finds the file under another case.
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return name; // the folder cannot be listed, but the file is there
}

QString collapseDoubledSeparators(QString path)
{
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    return path;
}

IniFile readini(const QString& inipath)
{
    QFile file(inipath);
    if (!file.open(QIODevice::ReadOnly))
        throw IniError(QStringLiteral("The initialisation file %1 cannot be read (%2)")
                           .arg(inipath, file.errorString())
                           .toStdString());
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast(); // what follows the last line end is no line
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (lines.isEmpty() || lines.constFirst().isEmpty())
        throw IniError(QStringLiteral("The initialisation file %1 does not name the database file")
                           .arg(inipath)
                           .toStdString());
    IniFile ini{lines.at(0), std::nullopt};
    if (lines.size() > 1)
        ini.lastLogin = lines.at(1);
    return ini;
}

void saveini(const QString& inipath, const QStringList& lines)
{
    QByteArray content;
    for (const QString& line : lines)
        content += line.toUtf8() + "\r\n";
    // Written aside and moved over the old file, so a failure never leaves half a file.
    QSaveFile file(inipath);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw IniError(QStringLiteral("The initialisation file %1 cannot be written (%2)")
                           .arg(inipath, file.errorString())
                           .toStdString());
}

} // namespace vtr::common
