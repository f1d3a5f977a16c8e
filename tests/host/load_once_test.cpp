// Libraries made at once in several threads, while others draw: the
// module's load entry runs once (one banner), and nothing races with the
// tables it fills. A process of its own, so that no other test has loaded
// the module before.
#include <gtest/gtest.h>
#include <unistd.h>

#include <barrier>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tovrin/host.hpp"

namespace {

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(HostLoad, TheLoadEntryRunsOnceHoweverManyLibrariesInHoweverManyThreads) {
    std::fflush(stdout);
    char path[] = "/tmp/tovrin-banner-XXXXXX";
    const int file = mkstemp(path);
    ASSERT_GE(file, 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(file, STDOUT_FILENO);

    // Eight threads load at once; then half draw HQ (which reads the colour
    // table the load entry fills) while the other half load again; all keep
    // their Library until all are done, so the module stays loaded.
    constexpr int kThreads = 8;
    std::barrier loaded(kThreads), finished(kThreads);
    std::vector<uint64_t> written(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const tovrin::Library lib(TOVRIN_MODULE_PATH);
            loaded.arrive_and_wait();
            std::vector<uint16_t> frame(1600);
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t((i * 2654435761u) >> 17);
            if (t % 2) {
                const tovrin::Library again(TOVRIN_MODULE_PATH);
                tovrin::Scaler s(again.find("Plain", 3), 40, 40);
                written[size_t(t)] = s.draw(frame.data(), 80, tovrin::PixelFormat::Rgb555).pixelsWritten;
            } else {
                tovrin::Scaler s(lib.find("HQ4X"), 40, 40);
                for (int i = 0; i < 20; ++i) {
                    frame[size_t(i)] ^= 0x1111;
                    written[size_t(t)] += s.draw(frame.data(), 80, tovrin::PixelFormat::Rgb555).pixelsWritten;
                }
            }
            finished.arrive_and_wait();
        });
    for (auto& t : threads) t.join();

    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(file);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(path);
    for (uint64_t w : written) EXPECT_GT(w, 0u);
    EXPECT_EQ(Count(text.str(), "Tovrin Library ("), 1) << text.str();
}

}  // namespace
