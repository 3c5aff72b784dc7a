#pragma once

#include "common/platform.h"

namespace vtr::common {

class Program;

// Lets the user locate the database file on the first run: on return dbpath holds the
// chosen file, or is unchanged when nothing was chosen.
class frmgetfile
{
public:
    explicit frmgetfile(Program& program);

    const OpenFileRequest dlgOpenFile;

    void exec(QWidget* owner = nullptr);

private:
    Program& program_;
};

} // namespace vtr::common
