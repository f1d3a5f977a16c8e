// Hidden colours under transparency, replaced by those of visible pixels.
#include "host/alpha.h"

#include <cstddef>
#include <vector>

namespace tovrin::host {

void FillHiddenColours(uint16_t* colours, const uint8_t* alpha, int width, int height) {
    const size_t count = size_t(width) * size_t(height);
    // A breadth-first spread from every visible pixel at once: each pixel is
    // reached from a nearest visible one, and takes the colour of the pixel
    // it was reached from.
    std::vector<uint32_t> queue;
    std::vector<uint8_t> reached(count);
    for (size_t i = 0; i < count; ++i)
        if (alpha[i] != 0) {
            reached[i] = 1;
            queue.push_back(uint32_t(i));
        }
    if (queue.empty() || queue.size() == count) return;
    queue.reserve(count);
    for (size_t head = 0; head < queue.size(); ++head) {
        const uint32_t i = queue[head];
        const int x = int(i % unsigned(width)), y = int(i / unsigned(width));
        const auto visit = [&](int nx, int ny) {
            if (nx < 0 || ny < 0 || nx >= width || ny >= height) return;
            const size_t n = size_t(ny) * size_t(width) + size_t(nx);
            if (reached[n]) return;
            reached[n] = 1;
            colours[n] = colours[i];
            queue.push_back(uint32_t(n));
        };
        visit(x, y - 1);
        visit(x - 1, y);
        visit(x + 1, y);
        visit(x, y + 1);
    }
}

}  // namespace tovrin::host
