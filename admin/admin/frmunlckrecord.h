#pragma once

#include "admin/locklist.h"

namespace vtr::admin {

// "Unlock Record": tracking records left locked for editing.
class frmunlckrecord : public LockList
{
    Q_OBJECT

public:
    explicit frmunlckrecord(common::Program& program, QWidget* parent = nullptr);
};

} // namespace vtr::admin
