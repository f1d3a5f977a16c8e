// libFuzzer target: picture files through the tovrin command's readers, a
// Scaler and its writers, and back (see command_case.cpp for the input).
#include <cstdio>
#include <cstdlib>

#include "fuzz/command_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = tovrin::test::CheckCommandInput(data, size, TOVRIN_MODULE_PATH);
    if (!failure.empty()) {
        std::fprintf(stderr, "command_fuzz: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
