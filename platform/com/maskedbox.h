#pragma once

#include "com.h"

namespace vtr::com {

// Makes a masked-edit control object and hands out the interface asked for.
HRESULT createMaskEdBox(const GUID* iid, void** out);

} // namespace vtr::com
