#pragma once

namespace vtr::common {
class Program;
}

namespace vtr::admin {

// After the log-in, on a file made by earlier programs: asks whether to upgrade it, and does
// so with a checked copy of the file kept beside it. Declined or failed, the administrator
// works on the file as it is.
void offerupgrade(common::Program& program);

} // namespace vtr::admin
