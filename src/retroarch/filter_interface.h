// The frontend's software-filter plug-in interface (version 2), declared
// here from its documented facts, not from its header: what a plug-in
// exports, what the frontend hands in. Our own names; only the layout is
// what the frontend expects.
#pragma once

#include <cstddef>

extern "C" {

// Pixel formats, as bits of the masks the frontend asks for.
enum : unsigned {
    kSoftfilterRgb565 = 1u << 0,    // native uint16_t, red in bits 15-11
    kSoftfilterXrgb8888 = 1u << 1,  // native uint32_t 0x00RRGGBB
};

inline constexpr unsigned kSoftfilterApiVersion = 2;

// The parameters of the .filt file, read through the frontend. Each getter
// returns nonzero when the key was found. Strings and arrays it hands out
// are released with `release`.
struct SoftfilterConfig {
    int (*getFloat)(void* userdata, const char* key, float* value, float fallback);
    int (*getInt)(void* userdata, const char* key, int* value, int fallback);
    int (*getHex)(void* userdata, const char* key, unsigned* value, unsigned fallback);
    int (*getFloatArray)(void* userdata, const char* key, float** values, unsigned* count,
                         const float* fallback, unsigned fallbackCount);
    int (*getIntArray)(void* userdata, const char* key, int** values, unsigned* count, const int* fallback,
                       unsigned fallbackCount);
    int (*getString)(void* userdata, const char* key, char** value, const char* fallback);
    void (*release)(void* pointer);
};

// One piece of a frame's work: packet i runs on the frontend's worker
// thread i, and the frontend waits for all packets before it reads the
// output.
struct SoftfilterPacket {
    void (*work)(void* filter, void* threadData);
    void* threadData;
};

struct SoftfilterImplementation {
    unsigned (*queryInputFormats)(void);
    unsigned (*queryOutputFormats)(unsigned inputFormat);
    void* (*create)(const SoftfilterConfig* config, unsigned inputFormat, unsigned outputFormat, unsigned maxWidth,
                    unsigned maxHeight, unsigned threads, unsigned simd, void* userdata);
    void (*destroy)(void* filter);
    // Called once after create: how many packets every frame fills.
    unsigned (*queryNumThreads)(void* filter);
    // Called once with the largest size, which sizes the output buffer, then
    // for every frame with its own size.
    void (*queryOutputSize)(void* filter, unsigned* outputWidth, unsigned* outputHeight, unsigned width,
                            unsigned height);
    // Strides are in bytes; the input's is the core's pitch, the output's
    // the output width times the pixel size.
    void (*getWorkPackets)(void* filter, SoftfilterPacket* packets, void* output, size_t outputStride,
                           const void* input, unsigned width, unsigned height, size_t inputStride);
    unsigned apiVersion;
    const char* ident;       // shown to the user
    const char* shortIdent;  // what a .filt file names in `filter =`
};

#if defined(__x86_64__) || defined(__aarch64__)
static_assert(sizeof(SoftfilterImplementation) == 80, "the frontend reads 80 bytes on 64-bit targets");
static_assert(sizeof(SoftfilterConfig) == 7 * sizeof(void*), "seven getters");
#endif

// The one symbol a plug-in exports.
const SoftfilterImplementation* softfilter_get_implementation(unsigned simdMask);

}  // extern "C"
