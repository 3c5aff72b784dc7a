#pragma once

class QWidget;

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// Compacts and repairs the database unless someone is logged in, and opens it again; tells
// the user how it went. Programs that still have the file open lose nothing.
void repairdatabase(common::Program& program, QWidget* parent);

} // namespace vtr::admin
