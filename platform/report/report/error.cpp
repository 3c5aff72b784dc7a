#include "report/error.h"

namespace vtr::report {

Error Error::inDefinition(const std::filesystem::path& file, const QString& what)
{
    return Error(QStringLiteral("Report definition \"%1\": %2")
                     .arg(QString::fromStdString(file.string()), what)
                     .toStdString());
}

} // namespace vtr::report
