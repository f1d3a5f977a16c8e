// Whole pictures read and written in one call.
#include "files.h"

#include <algorithm>
#include <cstring>

#include "formats.h"
#include "output.h"

namespace tool {

Picture ReadPng(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadInput(path);
    return DecodePng(bytes.data(), bytes.size(), path);
}

Picture ReadPicture(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadInput(path);
    // The format comes from the bytes, not the extension; PNG and JPEG return at once, and GIF
    // falls through to the frame decoder below.
    switch (Sniff(bytes, path)) {
        case Format::Png: return DecodePng(bytes.data(), bytes.size(), path);
        case Format::Jpeg: return DecodeJpeg(bytes.data(), bytes.size(), path);
        case Format::Gif: break;
    }
    GifDecoder gif(bytes.data(), bytes.size(), path);
    Picture first, next;
    int delay = 0;
    // The result of the first Next is not checked; a second Next that succeeds means there is more
    // than one frame.
    gif.Next(first, delay);
    if (gif.Next(next, delay)) throw tovrin::Error(InputName(path) + " is an animated GIF; this takes one picture");
    return first;
}

void WritePng(const std::string& path, const Picture& picture) {
    OutputFile out(path);
    EncoderSetup setup;
    setup.width = picture.width;
    setup.height = picture.height;
    setup.alpha = picture.hasAlpha;
    const size_t rowBytes = size_t(picture.width) * 4;
    NewEncoder(Format::Png, out, setup)->Frame(
        [&](int first, int last, uint8_t* rgba) {
            std::memcpy(rgba, &picture.rgba[size_t(first) * rowBytes], size_t(last - first + 1) * rowBytes);
        },
        {}, 0);
    // Reached only when encoding did not throw.
    out.Commit();
}

void WriteText(const std::string& path, const std::string& text) {
    OutputFile out(path);
    // A failed write goes to Fail before Commit is reached.
    if (!out.Write(text.data(), text.size())) out.Fail();
    out.Commit();
}

}  // namespace tool
