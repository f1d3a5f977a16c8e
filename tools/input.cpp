// Reading inputs whole and telling their format.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "formats.h"

namespace tool {
namespace {

// Far above any picture within the Scaler's limits in any of the formats.
constexpr size_t kMaxInputBytes = size_t(1) << 30;

// The cast to unsigned char keeps tolower defined for bytes above 127.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The lower-cased text after the last dot, but only when that dot comes after the last slash:
// "a/b.PNG" gives "png", and "dir.v/file" gives "".
std::string Extension(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot + 1));
}

// Compares the magic bytes at offset at; input too short to hold them never matches.
bool StartsWith(const std::vector<uint8_t>& bytes, std::string_view magic, size_t at = 0) {
    return bytes.size() >= at + magic.size() && std::memcmp(bytes.data() + at, magic.data(), magic.size()) == 0;
}

}  // namespace

bool IsPictureName(const std::string& name) {
    const std::string e = Extension(name);
    return e == "png" || e == "gif" || e == "jpg" || e == "jpeg";
}

// "-" names standard input, both for reading and in messages.
std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

// Reads the whole input, from a file or from standard input, in 64 KiB chunks. It throws on an
// open or read error, on a directory, and on input larger than kMaxInputBytes.
std::vector<uint8_t> ReadInput(const std::string& path) {
    const std::string name = InputName(path);
    int fd = STDIN_FILENO;
    if (path != "-") {
        // Non-blocking, so that opening a FIFO nobody writes to returns at
        // once; reads block again below.
        fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw tovrin::Error("cannot open " + name + ": " + std::strerror(errno));
    }
    // Closes the file on every way out, throws included, but never standard input.
    struct Closer {
        int fd;
        ~Closer() {
            if (fd != STDIN_FILENO) close(fd);
        }
    } closer{fd};
    struct stat st {};
    if (fstat(fd, &st) != 0) throw tovrin::Error("cannot read " + name + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw tovrin::Error("cannot read " + name + ": " + std::strerror(EISDIR));
    // Blocking again once the open has returned.
    if (path != "-") fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<uint8_t> bytes;
    // The reservation is capped at the limit, so a huge st_size cannot make it allocate more.
    if (S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(std::min<size_t>(size_t(st.st_size), kMaxInputBytes) + 1);
    uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            usleep(1000);  // standard input left non-blocking by someone else
            continue;
        }
        if (n < 0) throw tovrin::Error("cannot read " + name + ": " + std::strerror(errno));
        if (n == 0) break;
        // Checked before appending: exactly 1 GiB is accepted, and one byte more throws.
        if (bytes.size() + size_t(n) > kMaxInputBytes)
            throw tovrin::Error(name + " is larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB");
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

// Tells the format from the leading magic bytes only, not from the file name. Known formats that
// cannot be read get a message of their own, and empty input is an error.
Format Sniff(const std::vector<uint8_t>& bytes, const std::string& path) {
    const std::string name = InputName(path);
    if (bytes.empty()) throw tovrin::Error(name + " is empty");
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) return Format::Png;
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return Format::Gif;
    if (StartsWith(bytes, "\xFF\xD8\xFF")) return Format::Jpeg;
    const char* other = nullptr;
    if (StartsWith(bytes, "BM")) other = "BMP";
    else if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8)) other = "WebP";
    else if (StartsWith(bytes, std::string_view("II*\0", 4)) || StartsWith(bytes, std::string_view("MM\0*", 4))) other = "TIFF";
    if (other) throw tovrin::Error(name + " is a " + other + " file; tovrin reads PNG, GIF and JPEG");
    throw tovrin::Error(name + " is not a PNG, GIF or JPEG file");
}

// Rejects a side of 0 and anything over the side or pixel limits. The sides are 64-bit, so the
// product for the pixel check cannot overflow.
void CheckPictureSize(const std::string& path, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0)
        throw tovrin::Error(InputName(path) + " is " + std::to_string(width) + "x" + std::to_string(height) +
                            " pixels: an empty picture");
    if (width > uint64_t(tovrin::kMaxSide) || height > uint64_t(tovrin::kMaxSide) ||
        width * height > tovrin::kMaxSourcePixels)
        throw tovrin::Error(InputName(path) + " is " + std::to_string(width) + "x" + std::to_string(height) +
                            " pixels; the limit is " + std::to_string(tovrin::kMaxSide) + " on a side and " +
                            std::to_string(tovrin::kMaxSourcePixels) + " pixels");
}

}  // namespace tool
