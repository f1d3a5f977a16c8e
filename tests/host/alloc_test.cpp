// The strong guarantee: when an allocation fails inside the constructor,
// setEntry(), resize(), setThreads() or setAlphaMode(), the Error leaves
// the Scaler as it was, and it goes on drawing right. Every allocation of
// this process goes through the counter below, which fails the n-th one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace {
// Counts down on each allocation; the one that finds it at zero throws and sets it back to -1, so
// only one allocation fails. For example, 2 lets two allocations through and fails the third.
long g_failAfter = -1;  // allocations left before one fails; -1: never

void* Allocate(size_t size, size_t align) {
    if (g_failAfter == 0) {
        g_failAfter = -1;
        throw std::bad_alloc();
    }
    if (g_failAfter > 0) --g_failAfter;
    // Alignments above the default go to aligned_alloc, with the size rounded up to a multiple of
    // the alignment (size 100, align 64 asks for 128). Zero-byte plain requests ask malloc for one
    // byte, so a null from malloc(0) never reaches the bad_alloc check below.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size ? size : 1);
    // Real exhaustion is reported as operator new must report it: with bad_alloc, never null.
    if (!p) throw std::bad_alloc();
    return p;
}
}  // namespace

// Replacing the global operators sends every allocation in the process through the counter,
// gtest's own included.
void* operator new(size_t size) { return Allocate(size, 0); }
void* operator new[](size_t size) { return Allocate(size, 0); }
void* operator new(size_t size, std::align_val_t a) { return Allocate(size, size_t(a)); }
void* operator new[](size_t size, std::align_val_t a) { return Allocate(size, size_t(a)); }
// Every form frees with free, which suits memory from both malloc and aligned_alloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using tovrin::PixelFormat;

// Built on first call, while no failure is armed, and shared by every test after that.
const tovrin::Library& Lib() {
    static const tovrin::Library lib(TOVRIN_MODULE_PATH);
    return lib;
}

std::vector<uint32_t> Frame(int w, int h, uint32_t seed, bool alpha) {
    std::vector<uint32_t> f(size_t(w) * size_t(h));
    for (size_t i = 0; i < f.size(); ++i) {
        // Multiplying the index by a large odd constant spreads neighbouring pixels over unlike
        // colours; the mask keeps three colour bytes and clears alpha.
        f[i] = (uint32_t(i) * 2654435761u + seed) & 0x00FFFFFF;
        // Every fifth pixel (index 0, 5, 10, …) is fully transparent and the rest are opaque.
        if (alpha) f[i] |= (i % 5 ? 0xFFu : 0u) << 24;  // memory order R, G, B, A on little-endian
    }
    return f;
}

// Reads the frame at the Scaler's own width, so the frame must be s.width() by s.height().
std::vector<uint32_t> Picture(tovrin::Scaler& s, const std::vector<uint32_t>& frame) {
    s.draw(frame.data(), std::ptrdiff_t(s.width()) * 4, PixelFormat::Rgba8888);
    std::vector<uint32_t> out(size_t(s.outputWidth()) * size_t(s.outputHeight()));
    s.read(out.data(), std::ptrdiff_t(s.outputWidth()) * 4, PixelFormat::Rgba8888);
    return out;
}

// Runs `change` with the n-th allocation failing, for n = 0, 1, ... until it
// goes through; after every failure the Scaler must be the one it was.
void EveryFailureLeavesItAsItWas(const std::string& what, const std::function<void(tovrin::Scaler&)>& change) {
    for (long n = 0;; ++n) {
        SCOPED_TRACE(what + ", allocation " + std::to_string(n) + " fails");
        const tovrin::Entry hq2x = Lib().find("HQ2X");
        // A new two-thread HQ2X Scaler for each n, drawn once so that it holds a picture before
        // the change.
        tovrin::Scaler s(hq2x, 20, 34, tovrin::ScalerOptions{2});
        const std::vector<uint32_t> frame = Frame(20, 34, 1, true), next = Frame(20, 34, 2, true);
        Picture(s, frame);
        // Armed only around the change, so building the Scaler above and checking it below never
        // fail.
        g_failAfter = n;
        bool failed = false;
        try {
            change(s);
        } catch (const tovrin::Error&) {
            failed = true;
        }
        g_failAfter = -1;
        // The first n that lets the change finish ends the test; every smaller n failed somewhere
        // inside it.
        if (!failed) return;
        // These are the construction values, so a failed change must leave size, entry, thread
        // count and alpha mode untouched.
        ASSERT_EQ(s.width(), 20);
        ASSERT_EQ(s.height(), 34);
        ASSERT_EQ(s.entry().name, "HQ2X");
        ASSERT_EQ(s.threads(), 2);
        ASSERT_EQ(s.alphaMode(), tovrin::AlphaMode::Filter);
        tovrin::Scaler fresh(hq2x, 20, 34);
        // The next frame must still draw as a fresh single-threaded Scaler draws it, so no inner
        // state was left half changed.
        ASSERT_EQ(Picture(s, next), Picture(fresh, next));
        ASSERT_LT(n, 1000) << "never went through";
    }
}

TEST(HostAllocation, AFailedChangeLeavesTheScalerAsItWas) {
    EveryFailureLeavesItAsItWas("resize", [](tovrin::Scaler& s) { s.resize(300, 200); });
    const tovrin::Entry eagle = Lib().find("Super Eagle", 4);
    EveryFailureLeavesItAsItWas("setEntry", [&](tovrin::Scaler& s) { s.setEntry(eagle); });
    EveryFailureLeavesItAsItWas("setThreads", [](tovrin::Scaler& s) { s.setThreads(3); });
    EveryFailureLeavesItAsItWas("setAlphaMode",
                                [](tovrin::Scaler& s) { s.setAlphaMode(tovrin::AlphaMode::Replicate); });
}

TEST(HostAllocation, AFailedConstructionThrowsAnError) {
    const tovrin::Entry hq3x = Lib().find("HQ3X");
    for (long n = 0;; ++n) {
        // Fails the constructor at its n-th allocation; the first n that builds a Scaler ends the
        // loop once that Scaler draws like a fresh one.
        g_failAfter = n;
        try {
            tovrin::Scaler s(hq3x, 64, 48, tovrin::ScalerOptions{3});
            g_failAfter = -1;
            const std::vector<uint32_t> frame = Frame(64, 48, 3, false);
            tovrin::Scaler fresh(hq3x, 64, 48);
            EXPECT_EQ(Picture(s, frame), Picture(fresh, frame));
            return;
        } catch (const tovrin::Error&) {
            g_failAfter = -1;
        }
        ASSERT_LT(n, 1000);
    }
}

}  // namespace
