// The host API fuzz target's seed scripts, and every script that once made
// it fail, as ordinary tests.
#include <gtest/gtest.h>

#include "fuzz/host_case.h"
#include "fuzz/inputs.h"

namespace tovrin::test {
namespace {

TEST(FuzzInputs, Host) {
    const auto files = KeptFuzzInputs("host");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::vector<uint8_t> bytes = ReadFuzzInput(file);
        EXPECT_EQ(CheckHostInput(bytes.data(), bytes.size(), TOVRIN_MODULE_PATH), "") << file.filename();
    }
}

}  // namespace
}  // namespace tovrin::test
