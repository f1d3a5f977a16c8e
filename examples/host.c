/* A host in C on the module's own interface: loads the module, finds "HQ2X",
 * draws 30 frames of a moving picture and writes the last output as a PPM.
 *
 *   cc $(pkg-config --cflags tovrin) host.c -ldl -o host_c
 *   ./host_c "$(pkg-config --variable=module tovrin)" out.ppm
 */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tovrin.h"

enum { W = 64, H = 48, FRAMES = 30 }; /* width a multiple of 8, height even */

/* The host's picture: a red square crossing a checkerboard. Past the edges
 * the edge pixels repeat, which is what the margins hold. */
static uint16_t pixel(int x, int y, int frame) {
    x = x < 0 ? 0 : x >= W ? W - 1 : x;
    y = y < 0 ? 0 : y >= H ? H - 1 : y;
    if (x >= frame && x < frame + 12 && y >= 18 && y < 30) return 0x7C00;
    return (x / 8 + y / 8) % 2 ? 0x7FFF : 0x1084;
}

int main(int argc, char **argv) {
    if (argc != 3) return fprintf(stderr, "usage: %s MODULE OUT.ppm\n", argv[0]), 2;
    void *module = dlopen(argv[1], RTLD_NOW);
    if (!module) return fprintf(stderr, "%s\n", dlerror()), 1;
    const ScalerEntry *(*load)(void) = (const ScalerEntry *(*)(void))dlsym(module, "Tovrin_Load");
    const ScalerEntry *e = load();
    while (e->scale && strcmp(e->name, "HQ2X") != 0) ++e;
    if (!e->scale) return fprintf(stderr, "no HQ2X in the table\n"), 1;

    /* 16-byte aligned buffers, strides multiples of 16 bytes. The source has
     * margins: a row above, two below, 8 pixels (16 bytes) on either side. */
    const int s = e->scale;
    const int32_t srcRowBytes = (W + 16) * 2, dstRowBytes = W * s * 2;
    size_t cacheBytes = (size_t)(4 * W + 8) * 2 * H; /* the larger of this */
    if (cacheBytes < (size_t)srcRowBytes * H) cacheBytes = (size_t)srcRowBytes * H; /* and this */
    uint16_t *srcMemory = aligned_alloc(16, (size_t)srcRowBytes * (H + 3));
    uint16_t *src = srcMemory + srcRowBytes / 2 + 8; /* row 0, pixel 0 */
    void *cache = aligned_alloc(16, cacheBytes);
    uint16_t *dst = aligned_alloc(16, (size_t)dstRowBytes * H * s);
    memset(cache, 0xFF, cacheBytes); /* invalid: the first frame draws everything */

    for (int f = 0; f < FRAMES; ++f) {
        for (int y = -1; y < H + 2; ++y)
            for (int x = -8; x < W + 8; ++x) src[y * (srcRowBytes / 2) + x] = pixel(x, y, f);
        e->routine(src, srcRowBytes, cache, dst, dstRowBytes, W, H);
        /* Present dst here: only the parts whose source changed were rewritten. */
    }

    FILE *out = fopen(argv[2], "wb");
    if (!out) return perror(argv[2]), 1;
    fprintf(out, "P6\n%d %d\n255\n", W * s, H * s);
    for (int i = 0; i < W * s * H * s; ++i) { /* RGB555 widened to 8 bits a channel */
        const unsigned r = dst[i] >> 10 & 31, g = dst[i] >> 5 & 31, b = dst[i] & 31;
        fputc(r << 3 | r >> 2, out), fputc(g << 3 | g >> 2, out), fputc(b << 3 | b >> 2, out);
    }
    fclose(out);
    free(srcMemory), free(cache), free(dst);
    ((void (*)(void))dlsym(module, "Tovrin_Unload"))();
    dlclose(module);
    return 0;
}
