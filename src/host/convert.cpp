// Row conversions: reference forms and their vector twins.
#include "host/convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "frame/memory.h"

namespace tovrin::host {
namespace {

// Rounded 8-bit and 6-bit channels to 5 bits without a division: for the
// ranges that occur, q / 255 == (q + 1 + (q >> 8)) >> 8 and
// q / 63 == (q + 1 + (q >> 6)) >> 6.
constexpr unsigned Narrow8(unsigned v8) {
    // q tops out at 255 * 31 + 127 = 8032, where the shortcut still equals q / 255. For example v8
    // = 255 gives q = 8032 and q >> 8 = 31, then 8064 >> 8 = 31; v8 = 0 gives 128 >> 8 = 0.
    const unsigned q = v8 * 31 + 127;
    return (q + 1 + (q >> 8)) >> 8;
}
// q tops out at 63 * 31 + 31 = 1984. For example v6 = 63 gives q = 1984 and q >> 6 = 31, then 2016
// >> 6 = 31; v6 = 32 gives 1039 >> 6 = 16.
constexpr unsigned Narrow6(unsigned v6) {
    const unsigned q = v6 * 31 + 31;
    return (q + 1 + (q >> 6)) >> 6;
}
// Repeats the top bits in the new low bits, so 0 stays 0 and 31 reaches the full 255, or 63 in six
// bits.
constexpr unsigned Widen5(unsigned v5) { return (v5 << 3) | (v5 >> 2); }
constexpr unsigned Widen5To6(unsigned v5) { return (v5 << 1) | (v5 >> 4); }

// Runs at compile time over every input, so the build fails if either shortcut ever parts from the
// plain division.
constexpr bool NarrowingIsExact() {
    for (unsigned v = 0; v < 256; ++v)
        if (Narrow8(v) != (v * 31 + 127) / 255) return false;
    for (unsigned v = 0; v < 64; ++v)
        if (Narrow6(v) != (v * 31 + 31) / 63) return false;
    return true;
}
static_assert(NarrowingIsExact());

// Red goes in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, which leaves bit 15 always zero.
uint16_t Pack555(unsigned r8, unsigned g8, unsigned b8) {
    return static_cast<uint16_t>((Narrow8(r8) << 10) | (Narrow8(g8) << 5) | Narrow8(b8));
}

// Eight 16-bit lanes, four 32-bit lanes, four 8-bit lanes.
typedef uint16_t V16 __attribute__((vector_size(16)));
typedef uint32_t V32 __attribute__((vector_size(16)));
typedef uint8_t V8x4 __attribute__((vector_size(4)));

constexpr V16 Splat16(uint16_t v) { return V16{v, v, v, v, v, v, v, v}; }
constexpr V32 Splat32(uint32_t v) { return V32{v, v, v, v}; }

// ORs all eight lanes into one 16-bit value, which is zero only when every lane is zero; the row
// functions return it as their changed-or-not answer.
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
    // The old value must be read before the store; in the other order every difference would fold
    // to zero.
    diff |= now ^ LoadAt<V16>(out);
    StoreAt(out, now);
}

// An 8-bit channel rounded to 5 bits, (v * 31 + 127) / 255, as one
// multiply and a shift in 16-bit lanes: exact for every v (the tests check
// all of them).
V16 Narrow8Lanes(V16 v8) { return (v8 * 249 + 1014) >> 11; }

// A 5-bit channel widened to 8 bits.
V16 Widen5Lanes(V16 v5) { return (v5 << 3) | (v5 >> 2); }

// Two vectors of 32-bit lanes, each below 0x8000, to one of 16-bit lanes.
V16 Narrow32(V32 lo, V32 hi) {
#if defined(__SSE2__)
    // The pack saturates signed 16-bit values, and every lane here is below 0x8000, so no value is
    // clipped.
    return reinterpret_cast<V16>(_mm_packs_epi32(reinterpret_cast<__m128i>(lo), reinterpret_cast<__m128i>(hi)));
#else
    // Takes the even 16-bit lanes, which on little-endian are the low halves of the 32-bit lanes.
    return __builtin_shufflevector(reinterpret_cast<V16>(lo), reinterpret_cast<V16>(hi), 0, 2, 4, 6, 8, 10, 12, 14);
#endif
}

// Byte `shift / 8` of each of eight 32-bit pixels, in 16-bit lanes.
V16 Channel(V32 lo, V32 hi, int shift) {
    const V32 m = Splat32(0xFF);
    // Shifts the wanted byte to the bottom and masks off the rest, so each lane holds 0 to 255
    // before narrowing.
    return Narrow32((lo >> shift) & m, (hi >> shift) & m);
}

// Eight pixels from channels in 16-bit lanes: the low and high halves of
// each 32-bit pixel interleaved, as two vectors of four pixels.
void Interleave(V16 low, V16 high, V32& lo, V32& hi) {
    // Pairs low[k] with high[k], so on little-endian each 32-bit lane is low[k] | high[k] << 16;
    // lo holds pixels 0 to 3 and hi holds pixels 4 to 7.
    lo = reinterpret_cast<V32>(__builtin_shufflevector(low, high, 0, 8, 1, 9, 2, 10, 3, 11));
    hi = reinterpret_cast<V32>(__builtin_shufflevector(low, high, 4, 12, 5, 13, 6, 14, 7, 15));
}

V16 Pack555(V16 r8, V16 g8, V16 b8) {
    // v8 * 249 + 1014 peaks at 64509 for v8 = 255, so it fits a 16-bit lane, and 64509 >> 11 = 31.
    return (Narrow8Lanes(r8) << 10) | (Narrow8Lanes(g8) << 5) | Narrow8Lanes(b8);
}

// The vector forms need the little-endian byte order of the wide formats.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
// On big-endian every vector form that reads or writes wide pixels hands the whole row to its
// reference form.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

}  // namespace

// ------------------------------------------------------------ reference forms

uint16_t Rgb555ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    // Each reference form also serves the vector forms for their last zero to seven pixels. With
    // count 0 it writes nothing and returns 0.
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t now = LoadAt<uint16_t>(in + 2 * i) & 0x7FFF;
        diff |= now ^ out[i];
        out[i] = now;
    }
    return diff;
}

uint16_t Rgb565ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint16_t p = LoadAt<uint16_t>(in + 2 * i);
        // The red field moves from bits 11 to 15 down to 10 to 14. The 6-bit green narrows with
        // rounding, so 63 becomes 31 and 32 becomes 16. Blue is kept as it is.
        const uint16_t now = static_cast<uint16_t>(((p >> 11) << 10) | (Narrow6((p >> 5) & 0x3F) << 5) | (p & 0x1F));
        diff |= now ^ out[i];
        out[i] = now;
    }
    return diff;
}

uint16_t Xrgb8888ToRgb555Row_C(const uint8_t* in, int count, uint16_t* out) {
    uint16_t diff = 0;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = LoadAt<uint32_t>(in + 4 * i);
        // The pixel is read as a native 32-bit word: red from bits 16 to 23, green from 8 to 15,
        // blue from 0 to 7. The top byte is ignored.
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
        // Bytes are taken in memory order R, G, B, A, so this form does not depend on byte order.
        const uint16_t now = Pack555(q[0], q[1], q[2]);
        diff |= now ^ out[i];
        out[i] = now;
        alpha[i] = q[3];
    }
    return diff;
}

bool Rgb555RowDiffers_C(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last) {
    const auto differs = [&](int i) { return (LoadAt<uint16_t>(in + 2 * i) & 0x7FFF) != rgb555[i]; };
    int i = 0;
    while (i < count && !differs(i)) ++i;
    // No pixel differs, so nothing is written through first or last.
    if (i == count) return false;
    int j = count - 1;
    while (!differs(j)) --j;
    *first = i;
    *last = j;
    return true;
}

void Rgb555ToRgb555Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) StoreAt<uint16_t>(out + 2 * i, in[i] & 0x7FFF);
}

void Rgb555ToRgb565Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const unsigned p = in[i];
        // Green widens from 5 to 6 bits, so 31 becomes 63. Red and blue keep their 5 bits.
        StoreAt(out + 2 * i,
              static_cast<uint16_t>((((p >> 10) & 31) << 11) | (Widen5To6((p >> 5) & 31) << 5) | (p & 31)));
    }
}

void Rgb555ToXrgb8888Row_C(const uint16_t* in, int count, uint8_t* out) {
    for (int i = 0; i < count; ++i) {
        const unsigned p = in[i];
        // The unused top byte is written as 0xFF.
        StoreAt(out + 4 * i, 0xFF000000u | (Widen5((p >> 10) & 31) << 16) | (Widen5((p >> 5) & 31) << 8) |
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
        // The 8-bit alpha array wins over the plane. A grey plane, as made by GreyOf, gives back
        // its green channel widened, so level 31 returns as 255.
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
    for (; i + 8 <= count; i += 8) Put(out + i, LoadAt<V16>(in + 2 * i) & Splat16(0x7FFF), diff);
    // For example, count 20 runs two groups of eight and then 4 pixels through the reference form;
    // both differences are ORed together.
    return static_cast<uint16_t>(Fold(diff) | Rgb555ToRgb555Row_C(in + 2 * i, count - i, out + i));
}

uint16_t Rgb565ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out) {
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // (g6 * 31 + 31) / 63 is g6 / 2 for every 6-bit g6.
        const V16 p = LoadAt<V16>(in + 2 * i);
        // In unsigned 16-bit lanes, p >> 11 keeps only the five red bits, so red needs no mask.
        Put(out + i, ((p >> 11) << 10) | (((p >> 6) & Splat16(0x1F)) << 5) | (p & Splat16(0x1F)), diff);
    }
    return static_cast<uint16_t>(Fold(diff) | Rgb565ToRgb555Row_C(in + 2 * i, count - i, out + i));
}

uint16_t Xrgb8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out) {
    if constexpr (!kLittleEndian) return Xrgb8888ToRgb555Row_C(in, count, out);
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        // Two 16-byte loads cover eight pixels: lo is pixels 0 to 3 and hi is pixels 4 to 7.
        const V32 lo = LoadAt<V32>(in + 4 * i), hi = LoadAt<V32>(in + 4 * i + 16);
        Put(out + i, Pack555(Channel(lo, hi, 16), Channel(lo, hi, 8), Channel(lo, hi, 0)), diff);
    }
    return static_cast<uint16_t>(Fold(diff) | Xrgb8888ToRgb555Row_C(in + 4 * i, count - i, out + i));
}

uint16_t Rgba8888ToRgb555Row_Vector(const uint8_t* in, int count, uint16_t* out, uint8_t* alpha) {
    if constexpr (!kLittleEndian) return Rgba8888ToRgb555Row_C(in, count, out, alpha);
    V16 diff{};
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const V32 lo = LoadAt<V32>(in + 4 * i), hi = LoadAt<V32>(in + 4 * i + 16);
        // Unlike the XRGB word, little-endian R, G, B, A puts red in the low byte. That is why the
        // shifts run 0, 8, 16 here and alpha sits at 24.
        Put(out + i, Pack555(Channel(lo, hi, 0), Channel(lo, hi, 8), Channel(lo, hi, 16)), diff);
        const V16 a = Channel(lo, hi, 24);
        // Alpha bytes are stored one lane at a time into the separate alpha row.
        for (int k = 0; k < 8; ++k) alpha[i + k] = static_cast<uint8_t>(a[k]);
    }
    return static_cast<uint16_t>(Fold(diff) | Rgba8888ToRgb555Row_C(in + 4 * i, count - i, out + i, alpha + i));
}

// From the left to the first group that differs, then from the right to the
// last: a row that changed in a few places is read once.
bool Rgb555RowDiffers_Vector(const uint8_t* in, int count, const uint16_t* rgb555, int* first, int* last) {
    // Nonzero when any of the eight pixels starting at i differs.
    const auto group = [&](int i) { return Fold((LoadAt<V16>(in + 2 * i) & Splat16(0x7FFF)) ^ LoadAt<V16>(rgb555 + i)); };
    const int groups = count / 8;
    int g = 0;
    while (g < groups && !group(8 * g)) ++g;
    // No whole group differs, so only the tail of count % 8 pixels can; with a tail of 0 the
    // reference form returns false.
    if (g == groups) {
        int f, l;
        if (!Rgb555RowDiffers_C(in + 16 * groups, count - 8 * groups, rgb555 + 8 * groups, &f, &l)) return false;
        *first = 8 * groups + f;
        *last = 8 * groups + l;
        return true;
    }
    int f, l;
    // Group g is known to differ, so this call always finds one and sets f.
    Rgb555RowDiffers_C(in + 16 * g, 8, rgb555 + 8 * g, &f, &l);
    *first = 8 * g + f;
    // A difference in the tail is further right than any in a group, so the tail is checked before
    // walking back.
    if (Rgb555RowDiffers_C(in + 16 * groups, count - 8 * groups, rgb555 + 8 * groups, &f, &l)) {
        *last = 8 * groups + l;
        return true;
    }
    int h = groups - 1;
    while (!group(8 * h)) --h;
    Rgb555RowDiffers_C(in + 16 * h, 8, rgb555 + 8 * h, &f, &l);
    *last = 8 * h + l;
    return true;
}

void Rgb555ToRgb555Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) StoreAt(out + 2 * i, LoadAt<V16>(in + i) & Splat16(0x7FFF));
    Rgb555ToRgb555Row_C(in + i, count - i, out + 2 * i);
}

void Rgb555ToRgb565Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const V16 p = LoadAt<V16>(in + i), g5 = (p >> 5) & Splat16(31);
        // Widens green from 5 to 6 bits in lanes, as Widen5To6 does for one pixel.
        StoreAt(out + 2 * i, (((p >> 10) & Splat16(31)) << 11) | (((g5 << 1) | (g5 >> 4)) << 5) | (p & Splat16(31)));
    }
    Rgb555ToRgb565Row_C(in + i, count - i, out + 2 * i);
}

void Rgb555ToXrgb8888Row_Vector(const uint16_t* in, int count, uint8_t* out) {
    if constexpr (!kLittleEndian) return Rgb555ToXrgb8888Row_C(in, count, out);
    int i = 0;
    const V16 m = Splat16(31);
    for (; i + 8 <= count; i += 8) {
        const V16 p = LoadAt<V16>(in + i);
        const V16 gb = (Widen5Lanes((p >> 5) & m) << 8) | Widen5Lanes(p & m);
        // The high word 0xFF00 | R puts R in byte 2 and 0xFF in byte 3, so memory reads B, G, R,
        // 0xFF.
        const V16 xr = Splat16(0xFF00) | Widen5Lanes((p >> 10) & m);
        V32 lo, hi;
        Interleave(gb, xr, lo, hi);
        StoreAt(out + 4 * i, lo);
        StoreAt(out + 4 * i + 16, hi);
    }
    Rgb555ToXrgb8888Row_C(in + i, count - i, out + 4 * i);
}

void Rgb555ToRgba8888Row_Vector(const uint16_t* in, const uint8_t* alpha, const uint16_t* plane, bool greyPlane,
                                int count, uint8_t* out) {
    if constexpr (!kLittleEndian) return Rgb555ToRgba8888Row_C(in, alpha, plane, greyPlane, count, out);
    int i = 0;
    const V16 m = Splat16(31);
    for (; i + 8 <= count; i += 8) {
        const V16 p = LoadAt<V16>(in + i);
        // Alpha defaults to 255; otherwise it follows the same priority as the reference form.
        V16 a = Splat16(0xFF);
        if (alpha) {
            for (int k = 0; k < 8; ++k) a[k] = alpha[i + k];
        } else if (plane) {
            const V16 q = LoadAt<V16>(plane + i);
            a = greyPlane ? Widen5Lanes((q >> 5) & m) : q & Splat16(0xFF);
        }
        // Memory order R, G, B, A: the little-endian words G:R and A:B.
        const V16 rg = (Widen5Lanes((p >> 5) & m) << 8) | Widen5Lanes((p >> 10) & m);
        const V16 ba = (a << 8) | Widen5Lanes(p & m);
        V32 lo, hi;
        Interleave(rg, ba, lo, hi);
        StoreAt(out + 4 * i, lo);
        StoreAt(out + 4 * i + 16, hi);
    }
    // A null alpha source stays null for the tail, so the reference form picks the same source for
    // the last pixels.
    Rgb555ToRgba8888Row_C(in + i, alpha ? alpha + i : nullptr, plane ? plane + i : nullptr, greyPlane, count - i,
                          out + 4 * i);
}

}  // namespace tovrin::host
