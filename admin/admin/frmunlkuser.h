#pragma once

#include "admin/locklist.h"

namespace vtr::admin {

// "Unlock User Account": accounts left marked logged in.
class frmunlkuser : public LockList
{
    Q_OBJECT

public:
    explicit frmunlkuser(common::Program& program, QWidget* parent = nullptr);
};

} // namespace vtr::admin
