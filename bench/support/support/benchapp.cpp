#include "support/benchapp.h"

namespace vtr::bench {

namespace {

// Before QApplication reads the platform's name, which it does as it is constructed.
int& offscreenUnlessNamed(int& argc)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

BenchApplication::BenchApplication(int& argc, char** argv)
    : QApplication(offscreenUnlessNamed(argc), argv)
{
}

} // namespace vtr::bench
