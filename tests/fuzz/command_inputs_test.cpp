// The command path fuzz target's seed pictures, and every input that once made
// it fail, as ordinary tests.
#include <gtest/gtest.h>

#include "fuzz/command_case.h"
#include "fuzz/inputs.h"

namespace tovrin::test {
namespace {

TEST(FuzzInputs, Command) {
    const auto files = KeptFuzzInputs("command");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::vector<uint8_t> bytes = ReadFuzzInput(file);
        EXPECT_EQ(CheckCommandInput(bytes.data(), bytes.size(), TOVRIN_MODULE_PATH), "") << file.filename();
    }
}

}  // namespace
}  // namespace tovrin::test
