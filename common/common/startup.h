#pragma once

#include <functional>

namespace vtr::common {

class Program;
class frmsplash;

enum class FirstRunChoice { LocateExisting, DatabaseCreated };

// The parts of the start-up that each program brings.
struct StartupSteps
{
    // Administrator: offered on a first run after the agreement. DatabaseCreated means the
    // initialisation file names a new database; clearing startok gives up. Empty for the
    // client, which always locates an existing file.
    std::function<FirstRunChoice(Program&, frmsplash&)> offerNewDatabase;
    // Shows the log-in window modally; clears startok when nobody logged in.
    std::function<void(Program&)> login;
    // Shows the main menu without blocking.
    std::function<void(Program&)> mainmenu;
};

// Runs the start-up sequence. True when the main menu is open; false when every window
// has been closed and the program is to end.
bool startup(Program& program, const StartupSteps& steps);

// Hides the splash, shows the licence agreement modally and shows the splash again.
void showagreement(Program& program, frmsplash& splash);

} // namespace vtr::common
