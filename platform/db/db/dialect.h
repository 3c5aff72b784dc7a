#pragma once

namespace vtr::db {

// The two engines one connection may run on: the encrypted file, or a database server.
enum class Engine { File, Server };

} // namespace vtr::db
