#pragma once

#include "common/program.h"
#include "support/demodatabase.h"
#include "support/scriptedplatform.h"

namespace vtr::bench {

// A desk program on its own copy of the demo database, installed in the copy's folder, with
// its connection open and every message box recorded, as the windows under measure expect.
class BenchDesk
{
public:
    BenchDesk();

    const DemoDatabase database;
    test::ScriptedPlatform desktop;
    common::Program program;
};

} // namespace vtr::bench
