#pragma once

#include "com.h"

namespace vtr::maskbridge {

// One value for the whole process, as hosts expect; atomic only so that hosts calling
// from several threads overwrite it without tearing it.
void setLastResult(com::HRESULT result);
com::HRESULT lastResult();

} // namespace vtr::maskbridge
