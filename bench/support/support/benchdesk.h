#pragma once

#include "common/program.h"
#include "support/demodatabase.h"
#include "support/scriptedplatform.h"

namespace vtr::bench {

// A desk program installed in the folder of its own copy of the demo database, opened on it as
// the program opens line 1 of its ini (a file or a server), with every message box recorded,
// as the windows under measure expect.
class BenchDesk
{
public:
    BenchDesk();

    const DemoDatabase database;
    test::ScriptedPlatform desktop;
    common::Program program;
};

} // namespace vtr::bench
