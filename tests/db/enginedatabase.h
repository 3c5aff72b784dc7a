#pragma once

#include "db/connection.h"
#include "support/tempdatabase.h"

#include <gtest/gtest.h>

#include <string>

namespace vtr::test {

// A fresh database of either engine with a few small test tables, the same on both:
//   people (login unique and letter-case blind, name letter-case blind, status, born)
//   counter (n), settings (name, value) holding the marker and version.
class EngineDatabase
{
public:
    explicit EngineDatabase(db::Engine engine);
    db::Connection open(db::OpenMode mode = db::OpenMode::ReadWrite) const;
    const db::Location& location() const { return location_; }

private:
    TempDir dir_;
    db::Location location_;
};

// Runs a suite once per engine, named File and Server.
class EachEngine : public ::testing::TestWithParam<db::Engine>
{
};
std::string engineName(const ::testing::TestParamInfo<db::Engine>& info);

} // namespace vtr::test

#define VTR_ON_EACH_ENGINE(suite)                                                                  \
    INSTANTIATE_TEST_SUITE_P(Engines, suite,                                                       \
                             ::testing::Values(vtr::db::Engine::File, vtr::db::Engine::Server),    \
                             vtr::test::engineName)
