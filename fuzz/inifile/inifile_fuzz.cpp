// Reads the input as an initialisation file, and collapses it as a path: a file is either
// refused with an IniError or gives a first line naming the database.
#include "../scratchfile.h"
#include "common/inifile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const vtr::fuzz::ScratchFile scratch("vtradmin.ini");
    const QString path = QString::fromStdString(scratch.write(data, size).string());
    try {
        const vtr::common::IniFile ini = vtr::common::readini(path);
        if (ini.databasePath.isEmpty() || ini.databasePath.contains(QLatin1Char('\n')))
            std::abort();
    } catch (const vtr::common::IniError&) {
        // refused with its reason
    }
    const QString collapsed = vtr::common::collapseDoubledSeparators(
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (collapsed.size() > static_cast<qsizetype>(size))
        std::abort();
    return 0;
}
