// Which of a differential test's numbered cases a shard runs (PC98_CASE=<n>
// runs case n alone, in the shard that holds it), how a failing case says
// so, and the shards' names.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>

#include "routines.h"

namespace pc98test {

// Shard k of `shards` runs cases k * n / shards up to (k + 1) * n / shards;
// with PC98_CASE set, only that case, and only in its shard. false when this
// shard has nothing to run (the test is then skipped).
inline bool shard_cases(uint64_t cases, int shard, int shards, uint64_t& first, uint64_t& last)
{
    first = (uint64_t)shard * cases / shards;
    last = (uint64_t)(shard + 1) * cases / shards;
    if (const char* only = std::getenv("PC98_CASE")) {
        const uint64_t n = std::strtoull(only, nullptr, 10);
        if (n < first || n >= last) return false;
        first = n;
        last = n + 1;
    }
    return true;
}

// How a failing case of this test is run alone, as a line of its message.
inline std::string replay(uint64_t i)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return "\n  replay: PC98_CASE=" + std::to_string(i) +
           " --gtest_filter=" + info->test_suite_name() + "." + info->name();
}

// Tests run as (implementation, shard): named "Host_shard_<k>", "Dos_shard_<k>".
inline std::string impl_shard_name(const ::testing::TestParamInfo<std::tuple<Impl, int>>& info)
{
    return std::string(impl_name(std::get<0>(info.param))) + "_shard_" +
           std::to_string(std::get<1>(info.param));
}

}  // namespace pc98test
