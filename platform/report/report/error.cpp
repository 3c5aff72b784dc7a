/*
 * Builds the error for a bad definition, with the file's path shown by values::pathtext in front
 * of the message.
 */
#include "report/error.h"

#include "values/text.h"

namespace vtr::report {

Error Error::inDefinition(const std::filesystem::path& file, const QString& what)
{
    return Error(QStringLiteral("Report definition \"%1\": %2")
                     .arg(values::pathtext(file), what)
                     .toStdString());
}

} // namespace vtr::report
