#pragma once

#include "common/startup.h"

namespace vtr::admin {

// The administrator's part of the start-up: the new-database offer, its log-in and its menu.
common::StartupSteps administratorsteps();

} // namespace vtr::admin
