// libFuzzer target: scripts of calls on a Scaler, every picture compared
// with a fresh one's (see host_case.cpp for the script).
#include <cstdio>
#include <cstdlib>

#include "fuzz/host_case.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string failure = tovrin::test::CheckHostInput(data, size, TOVRIN_MODULE_PATH);
    if (!failure.empty()) {
        std::fprintf(stderr, "host_fuzz: %s\n", failure.c_str());
        std::abort();
    }
    return 0;
}
