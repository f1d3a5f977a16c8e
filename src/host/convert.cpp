// Row conversions: reference forms and their vector twins.
#include "host/convert.h"

#include <cstring>

namespace tovrin::host {
namespace {

// Rounded 8-bit and 6-bit channels to 5 bits without a division: for the
// ranges that occur, q / 255 == (q + 1 + (q >> 8)) >> 8 and
// q / 63 == (q + 1 + (q >> 6)) >> 6.
constexpr unsigned Narrow8(unsigned v8) {
    const unsigned q = v8 * 31 + 127;
    return (q + 1 + (q >> 8)) >> 8;
}
constexpr unsigned Narrow6(unsigned v6) {
    const unsigned q = v6 * 31 + 31;
    return (q + 1 + (q >> 6)) >> 6;
}
constexpr unsigned Widen5(unsigned v5) { return (v5 << 3) | (v5 >> 2); }
constexpr unsigned Widen5To6(unsigned v5) { return (v5 << 1) | (v5 >> 4); }

constexpr bool NarrowingIsExact() {
    for (unsigned v = 0; v < 256; ++v)
        if (Narrow8(v) != (v * 31 + 127) / 255) return false;
    for (unsigned v = 0; v < 64; ++v)
        if (Narrow6(v) != (v * 31 + 31) / 63) return false;
    return true;
}
static_assert(NarrowingIsExact());

template <typename T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T>
void Store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

uint16_t Pack555(unsigned r8, unsigned g8, unsigned b8) {
    return static_cast<uint16_t>((Narrow8(r8) << 10) | (Narrow8(g8) << 5) | Narrow8(b8));
}

// Eight 16-bit lanes, four 32-bit lanes, four 8-bit lanes.
typedef uint16_t V16 __attribute__((vector_size(16)));
typedef uint32_t V32 __attribute__((vector_size(16)));
typedef uint8_t V8x4 __attribute__((vector_size(4)));

constexpr V16 Splat16(uint16_t v) { return V16{v, v, v, v, v, v, v, v}; }
constexpr V32 Splat32(uint32_t v) { return V32{v, v, v, v}; }

uint16_t Fold(V16 v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    uint64_t x = halves[0] | halves[1];
    x |= x >> 32;
    x |= x >> 16;
    return static_cast<uint16_t>(x);
}

// Stores `now` over `old` and folds the difference into `diff`.
inline void Put(uint16_t* out, V16 now, V16& diff) {
    diff |= now ^ Load<V16>(out);
    Store(out, now);
}

V32 Narrow8Lanes(V32 v8) {
    const V32 q = v8 * 31 + 127;
    return (q + 1 + (q >> 8)) >> 8;
}

V32 Widen5Lanes(V32 v5) { return (v5 << 3) | (v5 >> 2); }

// Two vectors of 32-bit lanes, each below 0x10000, to one of 16-bit lanes.
V16 Narrow32(V32 lo, V32 hi) {
    return __builtin_shufflevector(reinterpret_cast<V16>(lo), reinterpret_cast<V16>(hi), 0, 2, 4, 6, 8, 10, 12, 14);
}

// Eight 16-bit lanes to two vectors of 32-bit lanes.
void Widen16(V16 v, V32& lo, V32& hi) {
    lo = __builtin_convertvector(__builtin_shufflevector(v, v, 0, 1, 2, 3), V32);
    hi = __builtin_convertvector(__builtin_shufflevector(v, v, 4, 5, 6, 7), V32);
}

V32 Xrgb4To555(V32 p) {
    const V32 m = Splat32(0xFF);
    return (Narrow8Lanes((p >> 16) & m) << 10) | (Narrow8Lanes((p >> 8) & m) << 5) | Narrow8Lanes(p & m);
}

// Memory order R, G, B, A read as a little-endian word.
V32 Rgba4To555(V32 p) {
    const V32 m = Splat32(0xFF);
    return (Narrow8Lanes(p & m) << 10) | (Narrow8Lanes((p >> 8) & m) << 5) | Narrow8Lanes((p >> 16) & m);
}

V32 From555ToXrgb4(V32 p) {
    const V32 m = Splat32(31);
    return Splat32(0xFF000000u) | (Widen5Lanes((p >> 10) & m) << 16) | (Widen5Lanes((p >> 5) & m) << 8) |
           Widen5Lanes(p & m);
}

V32 From555ToRgb4(V32 p) {
    const V32 m = Splat32(31);
    return Widen5Lanes((p >> 10) & m) | (Widen5Lanes((p >> 5) & m) << 8) | (Widen5Lanes(p & m) << 16);
}

// The vector forms need the little-endian byte order of the wide formats.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

// ------------------------------------------------------------ reference forms

uint16_t Rgb555ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t now = Load<uint16_t>(in + 2 * i) & 0x7FFF;
        diff |= now ^ out[i];
        out[i] = now;
    }
    return diff;
}

uint16_t Rgb565ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t p = Load<uint16_t>(in + 2 * i);
        const uint16_t now = static_cast<uint16_t>(((p >> 11) << 10) | (Narrow6((p >> 5) & 0x3F) << 5) | (p & 0x1F));
        diff |= now ^ out[i];
        out[i] = now;
    }
    return diff;
}

uint16_t Xrgb8888ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = Load<uint32_t>(in + 4 * i);
        const uint16_t now = Pack555((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        diff |= now ^ out[i];
        out[i] = now;
    }
    return diff;
}

uint16_t Rgba8888ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out, uint8_t* alpha) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint8_t* q = in + 4 * i;
        const uint16_t now = Pack555(q[0], q[1], q[2]);
        diff |= now ^ out[i];
        out[i] = now;
        alpha[i] = q[3];
    }
    return diff;
}

void Rgb555ToRgb555Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) Store<uint16_t>(out + 2 * i, in[i] & 0x7FFF);
}

void Rgb555ToRgb565Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const unsigned p = in[i];
        Store(out + 2 * i,
              static_cast<uint16_t>((((p >> 10) & 31) << 11) | (Widen5To6((p >> 5) & 31) << 5) | (p & 31)));
    }
}

void Rgb555ToXrgb8888Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const unsigned p = in[i];
        Store(out + 4 * i, 0xFF000000u | (Widen5((p >> 10) & 31) << 16) | (Widen5((p >> 5) & 31) << 8) |
                               Widen5(p & 31));
    }
}

void Rgb555ToRgba8888Row_C(const uint16_t* in, const uint8_t* alpha, const uint16_t* plane, bool greyPlane,
                           int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const unsigned p = in[i];
        uint8_t* q = out + 4 * i;
        q[0] = static_cast<uint8_t>(Widen5((p >> 10) & 31));
        q[1] = static_cast<uint8_t>(Widen5((p >> 5) & 31));
        q[2] = static_cast<uint8_t>(Widen5(p & 31));
        q[3] = alpha   ? alpha[i]
               : !plane ? 255
               : greyPlane ? static_cast<uint8_t>(Widen5((plane[i] >> 5) & 31))
                           : static_cast<uint8_t>(plane[i]);
    }
}

// ---------------------------------------------------------------- vector forms

uint16_t Rgb555ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out) {
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) Put(out + i, Load<V16>(in + 2 * i) & Splat16(0x7FFF), diff);
    return static_cast<uint16_t>(Fold(diff) | Rgb555ToRgb555Row_C(in + 2 * i, count - i, out + i));
}

uint16_t Rgb565ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out) {
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const V16 p = Load<V16>(in + 2 * i);
        const V16 q = ((p >> 5) & Splat16(0x3F)) * 31 + 31;
        const V16 g5 = (q + 1 + (q >> 6)) >> 6;
        Put(out + i, ((p >> 11) << 10) | (g5 << 5) | (p & Splat16(0x1F)), diff);
    }
    return static_cast<uint16_t>(Fold(diff) | Rgb565ToRgb555Row_C(in + 2 * i, count - i, out + i));
}

uint16_t Xrgb8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out) {
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8)
        Put(out + i, Narrow32(Xrgb4To555(Load<V32>(in + 4 * i)), Xrgb4To555(Load<V32>(in + 4 * i + 16))), diff);
    return static_cast<uint16_t>(Fold(diff) | Xrgb8888ToRgb555Row_C(in + 4 * i, count - i, out + i));
}

uint16_t Rgba8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out, uint8_t* alpha) {
    if constexpr (!kLittleEndian) return Rgba8888ToRgb555Row_C(in, count, out, alpha);
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const V32 lo = Load<V32>(in + 4 * i), hi = Load<V32>(in + 4 * i + 16);
        Put(out + i, Narrow32(Rgba4To555(lo), Rgba4To555(hi)), diff);
        const V16 a = Narrow32(lo >> 24, hi >> 24);
        for (int k = 0; k < 8; ++k) alpha[i + k] = static_cast<uint8_t>(a[k]);
    }
    return static_cast<uint16_t>(Fold(diff) | Rgba8888ToRgb555Row_C(in + 4 * i, count - i, out + i, alpha + i));
}

void Rgb555ToRgb555Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) Store(out + 2 * i, Load<V16>(in + i) & Splat16(0x7FFF));
    Rgb555ToRgb555Row_C(in + i, count - i, out + 2 * i);
}

void Rgb555ToRgb565Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const V16 p = Load<V16>(in + i), g5 = (p >> 5) & Splat16(31);
        Store(out + 2 * i, (((p >> 10) & Splat16(31)) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (p & Splat16(31)));
    }
    Rgb555ToRgb565Row_C(in + i, count - i, out + 2 * i);
}

void Rgb555ToXrgb8888Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        V32 lo, hi;
        Widen16(Load<V16>(in + i), lo, hi);
        Store(out + 4 * i, From555ToXrgb4(lo));
        Store(out + 4 * i + 16, From555ToXrgb4(hi));
    }
    Rgb555ToXrgb8888Row_C(in + i, count - i, out + 4 * i);
}

void Rgb555ToRgba8888Row_Vector(const uint16_t* in, const uint8_t* alpha, const uint16_t* plane, bool greyPlane,
                                int count, uint8_t* out) {
    if constexpr (!kLittleEndian) return Rgb555ToRgba8888Row_C(in, alpha, plane, greyPlane, count, out);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        V32 lo, hi;
        Widen16(Load<V16>(in + i), lo, hi);
        V32 aLo = Splat32(0xFF), aHi = Splat32(0xFF);
        if (alpha) {
            aLo = __builtin_convertvector(Load<V8x4>(alpha + i), V32);
            aHi = __builtin_convertvector(Load<V8x4>(alpha + i + 4), V32);
        } else if (plane) {
            Widen16(Load<V16>(plane + i), aLo, aHi);
            if (greyPlane) {
                aLo = Widen5Lanes((aLo >> 5) & Splat32(31));
                aHi = Widen5Lanes((aHi >> 5) & Splat32(31));
            } else {
                aLo &= Splat32(0xFF);
                aHi &= Splat32(0xFF);
            }
        }
        Store(out + 4 * i, From555ToRgb4(lo) | (aLo << 24));
        Store(out + 4 * i + 16, From555ToRgb4(hi) | (aHi << 24));
    }
    Rgb555ToRgba8888Row_C(in + i, alpha ? alpha + i : nullptr, plane ? plane + i : nullptr, greyPlane, count - i,
                          out + 4 * i);
}

}  // namespace tovrin::host
