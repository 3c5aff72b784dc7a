#pragma once

namespace vtr::common {
class Program;
}

namespace vtr::client {

// The client's start-up: splash, database, log-in, then the main menu. True when the menu is
// open and the program runs on its events; false when the program is to end.
bool startclient(common::Program& program);

} // namespace vtr::client
