// The Scaler: every buffer a routine needs, the host's side of the routine
// contract on every call, and the bands a frame is drawn in.
//
// A frame is split into horizontal bands. Each band is drawn as a picture of
// its own: its rows and a few rows of halo above and below, out of the one
// owned source (so the rows the routine reads around it are the real ones),
// into a cache and a destination of its own. The routines read at most a
// couple of rows around a block, and what their caches hold after a call
// depends only on the source just drawn, so a band's own rows come out
// exactly as in a single call over the whole picture, pixel for pixel and
// write for write; the halo rows are drawn only to get there and never
// shown. With one band there is no halo and the call is the whole picture.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/alpha.h"
#include "host/module.h"
#include "host/pixels.h"
#include "host/reach.h"
#include "host/scan.h"
#include "host/workers.h"
#include "tovrin/host.hpp"

namespace tovrin {
namespace {

using host::kMark;

// Margins of the owned source: the routines read up to one row above, two
// rows below, one pixel before and two after each row; vector routines round
// addresses down to 16 bytes. Eight pixels on each side keep every row start
// aligned and cover those reads; an extra row below is slack.
constexpr int kMarginColumns = 8;
constexpr int kRowsAbove = 2;
constexpr int kRowsBelow = 3;

// Source rows drawn above and below a band's own rows, and the fewest rows
// a band has of its own. Bands start on multiples of four rows, so that
// every pattern tied to the destination row starts there as at the top of
// the picture: fields and scanlines alternate rows, the "Arcade" dot pattern
// repeats every four output rows.
constexpr int kRowAlign = 4;
constexpr int kHalo = 4;
constexpr int kMinBandRows = 16;
static_assert(kHalo % kRowAlign == 0);
constexpr int kMaxThreads = 64;
// Rows of an incoming frame taken in as one piece, with threads.
constexpr int kIntakeRows = 32;

// Output rows are reported in strips of this many source rows.
constexpr int kStripRows = 16;
// A band's output is written out in pieces of this many source rows, so
// that a thread that is done with its own band takes on another's: a
// processor slower than the other, or woken later, is not waited for as
// long.
constexpr int kPieceRows = 8;

struct AlignedDelete {
    void operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{16}); }
};
using Bytes = std::unique_ptr<uint8_t[], AlignedDelete>;

Bytes Allocate(size_t bytes) {
    bytes = (bytes + 15) & ~size_t{15};
    try {
        return Bytes(static_cast<uint8_t*>(::operator new[](bytes ? bytes : 16, std::align_val_t{16})));
    } catch (const std::bad_alloc&) {
        throw Error("out of memory for a picture buffer of " + std::to_string(bytes) + " bytes");
    }
}

int RoundUp(int v, int m) { return (v + m - 1) / m * m; }

uint64_t Magnitude(std::ptrdiff_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// A picture of `rows` rows of `width` pixels at `rowBytes` apart: a row must
// fit in the stride, and the last row's address must be representable.
void CheckStride(std::ptrdiff_t rowBytes, int width, int rows, PixelFormat format, const char* what) {
    const uint64_t row = uint64_t(width) * uint64_t(BytesPerPixel(format));
    const uint64_t stride = Magnitude(rowBytes);
    if (stride < row)
        throw Error(std::string(what) + " row stride " + std::to_string(rowBytes) + " is shorter than a row of " +
                    std::to_string(row) + " bytes");
    if (rows > 1 && stride > uint64_t(PTRDIFF_MAX) / uint64_t(rows))
        throw Error(std::string(what) + " row stride " + std::to_string(rowBytes) + " is too large for " +
                    std::to_string(rows) + " rows");
}

void CheckSize(int width, int height, int scale) {
    if (width < 1 || height < 1)
        throw Error("picture size " + std::to_string(width) + "x" + std::to_string(height) + " is empty");
    if (width > kMaxSide || height > kMaxSide)
        throw Error("picture is " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels; the limit is " + std::to_string(kMaxSide) + " on a side");
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    if (pixels > kMaxSourcePixels)
        throw Error("picture has " + std::to_string(pixels) + " pixels; the limit is " +
                    std::to_string(kMaxSourcePixels));
    const uint64_t out = pixels * uint64_t(scale) * uint64_t(scale);
    if (out > kMaxOutputPixels)
        throw Error("the output would have " + std::to_string(out) + " pixels; the limit is " +
                    std::to_string(kMaxOutputPixels));
}

void CheckEntry(const Entry& entry) {
    if (!entry.routine || entry.scale < 1 || entry.scale > 5) throw Error("not a scaler entry");
}

int CheckThreads(int threads) {
    if (threads == 0) threads = int(std::max(1u, std::thread::hardware_concurrency()));
    if (threads < 1 || threads > kMaxThreads)
        throw Error("thread count " + std::to_string(threads) + " is outside 1 to " + std::to_string(kMaxThreads));
    return threads;
}

void CheckAlphaMode(AlphaMode mode) {
    if (mode != AlphaMode::Filter && mode != AlphaMode::Replicate)
        throw Error("unknown alpha mode " + std::to_string(static_cast<int>(mode)));
}

// Two calls of one "Interleaved" routine from two threads would each see
// the other's field flag: the two calls of a frame hold the routine's lock.
std::mutex& FieldLock(BlitProc routine) {
    static std::mutex locks[16];
    return locks[(reinterpret_cast<uintptr_t>(routine) >> 4) % 16];
}

// Pixel replication without a cache, for the alpha of entries that are not
// the module's own (which scale theirs with the module's "Plain").
template <int N>
void ReplicateAlpha(const uint16_t* src, int32_t srcRowBytes, void*, uint16_t* dst, int32_t dstRowBytes,
                    int32_t width, int32_t height) {
    for (int32_t y = 0; y < N * height; ++y) {
        const auto* in = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(src) +
                                                           std::ptrdiff_t(y / N) * srcRowBytes);
        auto* out = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(dst) + std::ptrdiff_t(y) * dstRowBytes);
        for (int32_t x = 0; x < N * width; ++x) out[x] = in[x / N];
    }
}

constexpr BlitProc kReplicateAlpha[] = {nullptr, ReplicateAlpha<1>, ReplicateAlpha<2>, ReplicateAlpha<3>,
                                        ReplicateAlpha<4>, ReplicateAlpha<5>};

// The filters that reshape outlines scale the alpha with their own routine.
// The others only replicate pixels and darken or tint them (scanlines,
// lines, fields, masks; "Interpolated" leaves or dims every second row):
// through them a grey alpha would turn the darkening into transparency, so
// their alpha is replicated.
bool ReshapesOutlines(const Entry& entry) {
    static const char* const kNames[] = {"HQ2X",        "HQ3X",        "HQ4X", "2xSaI",
                                         "Super 2xSaI", "Super Eagle", "Blur", "Simple Smoothing"};
    for (const char* name : kNames)
        if (entry.name == name) return true;
    return false;
}

// The routine that scales the alpha plane, as an entry (the module's own
// row when there is one, so that its cache is sized for it).
Entry AlphaEntry(const Entry& entry, AlphaMode mode) {
    if (mode == AlphaMode::Filter && ReshapesOutlines(entry)) return entry;
    if (host::IsTableRow(entry))
        for (const ScalerEntry* row = entry.module->table; row->scale != 0; ++row)
            if (row->scale == entry.scale && std::strcmp(row->name, "Plain") == 0) {
                Entry plain;
                plain.name = row->name;
                plain.scale = row->scale;
                plain.row = int(row - entry.module->table);
                plain.routine = row->routine;
                plain.module = entry.module;
                return plain;
            }
    Entry replicate;
    replicate.name = "replicated alpha";
    replicate.scale = entry.scale;
    replicate.row = -1;
    replicate.routine = kReplicateAlpha[entry.scale];
    return replicate;
}

struct Geometry {
    int width = 0, height = 0, scale = 0;
    int paddedWidth = 0, paddedHeight = 0;
    int srcRowBytes = 0, dstRowBytes = 0;
    int outWidth() const { return width * scale; }
    int outHeight() const { return height * scale; }
};

Geometry GeometryOf(int width, int height, int scale) {
    Geometry g;
    g.width = width;
    g.height = height;
    g.scale = scale;
    g.paddedWidth = RoundUp(width, 8);
    g.paddedHeight = RoundUp(height, 2);
    g.srcRowBytes = 2 * (g.paddedWidth + 2 * kMarginColumns);
    g.dstRowBytes = 2 * g.paddedWidth * scale;
    return g;
}

// A source picture with margins of repeated edge pixels.
struct Source {
    Bytes bytes;
    void Allocate(const Geometry& g) {
        const size_t size = size_t(g.srcRowBytes) * size_t(kRowsAbove + g.paddedHeight + kRowsBelow);
        bytes = tovrin::Allocate(size);
        std::memset(bytes.get(), 0, size);
    }
    uint16_t* Row(const Geometry& g, int y) const {  // y from -kRowsAbove
        return reinterpret_cast<uint16_t*>(bytes.get() + size_t(y + kRowsAbove) * size_t(g.srcRowBytes)) +
               kMarginColumns;
    }
    void FillRowMargins(const Geometry& g, int y) const {
        uint16_t* row = Row(g, y);
        std::fill(row - kMarginColumns, row, row[0]);
        std::fill(row + g.width, row + g.paddedWidth + kMarginColumns, row[g.width - 1]);
    }
    void FillTopRows(const Geometry& g) const {
        for (int y = -kRowsAbove; y < 0; ++y)
            std::memcpy(Row(g, y) - kMarginColumns, Row(g, 0) - kMarginColumns, size_t(g.srcRowBytes));
    }
    void FillBottomRows(const Geometry& g) const {
        for (int y = g.height; y < g.paddedHeight + kRowsBelow; ++y)
            std::memcpy(Row(g, y) - kMarginColumns, Row(g, g.height - 1) - kMarginColumns, size_t(g.srcRowBytes));
    }
};

// The cache and destination of one plane of one band.
struct Planes {
    Bytes cache, dest;
    size_t cacheBytes = 0, destBytes = 0;
    void Allocate(size_t cacheSize, size_t destSize) {
        Bytes c = tovrin::Allocate(cacheSize), d = tovrin::Allocate(destSize);
        cache = std::move(c);
        dest = std::move(d);
        cacheBytes = cacheSize;
        destBytes = destSize;
    }
    void Invalidate() {
        std::memset(cache.get(), 0xFF, cacheBytes);
        // A fresh picture: every pixel marked, and black where an effect
        // leaves rows unwritten, not what another entry drew there.
        auto* d = reinterpret_cast<uint16_t*>(dest.get());
        std::fill(d, d + destBytes / 2, kMark);
    }
};

struct Band {
    int first = 0, last = 0;  // own source rows, [first, last)
    int top = 0, bottom = 0;  // rows drawn, halo included, [top, bottom)
    Planes colour, alpha;
    uint16_t* Row(const Planes& p, const Geometry& g, int outRow) const {
        return reinterpret_cast<uint16_t*>(p.dest.get() + size_t(outRow - top * g.scale) * size_t(g.dstRowBytes));
    }
};

// How far the threads drawing a frame are with one band: the pieces of its
// incoming rows taken to be taken in, whether a thread has claimed its
// routine and is done with it, and the pieces of its output taken to be
// written out and written.
struct Progress {
    std::atomic<int> intake{0};
    std::atomic<bool> started{false}, drawn{false};
    std::atomic<int> taken{0}, finished{0};
    void Reset() {
        started.store(false, std::memory_order_relaxed);
        drawn.store(false, std::memory_order_relaxed);
        taken.store(0, std::memory_order_relaxed);
        finished.store(0, std::memory_order_relaxed);
    }
};

int PiecesOf(const Band& b) { return (b.last - b.first + kPieceRows - 1) / kPieceRows; }

// Rows [first, last) shared by threads in pieces of `rows` rows: takes the
// next piece from `counter` until none is left, piece(from, to) for each.
template <typename Piece>
void TakePieces(std::atomic<int>& counter, int first, int last, int rows, Piece piece) {
    for (int from = first + rows * counter.fetch_add(1, std::memory_order_relaxed); from < last;
         from = first + rows * counter.fetch_add(1, std::memory_order_relaxed))
        piece(from, std::min(last, from + rows));
}

std::vector<Band> Partition(const Geometry& g, int threads) {
    const int n = std::clamp(threads, 1, std::max(1, g.paddedHeight / kMinBandRows));
    std::vector<Band> bands(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Band& b = bands[size_t(i)];
        b.first = int(int64_t(i) * g.paddedHeight / n) / kRowAlign * kRowAlign;
        b.last = i + 1 == n ? g.paddedHeight : int(int64_t(i + 1) * g.paddedHeight / n) / kRowAlign * kRowAlign;
        b.top = i == 0 ? 0 : std::max(0, b.first - kHalo);
        b.bottom = i + 1 == n ? g.paddedHeight : std::min(g.paddedHeight, b.last + kHalo);
    }
    return bands;
}

size_t CacheBytesFor(const Entry& e, const Geometry& g, const Band& b) {
    return host::CacheBytesOf(e, size_t(g.paddedWidth), size_t(b.bottom - b.top), size_t(g.srcRowBytes));
}

size_t DestBytesFor(const Geometry& g, const Band& b) {
    return size_t(g.dstRowBytes) * size_t(b.bottom - b.top) * size_t(g.scale);
}

// Every buffer of one entry, size and band count. Built whole before it
// replaces another, so that a failure leaves the Scaler as it was.
struct Layout {
    Geometry g;
    Source source, alphaSource;
    std::vector<Band> bands;
    std::unique_ptr<Progress[]> progress;  // one per band
    bool alphaAllocated = false;
    // The last frame as it came, in its format (for RGB555 the source is
    // that copy): a row equal to its copy is not converted again. Kept from
    // the second frame of a format on, so that a Scaler that draws one
    // picture needs none; of an opaque format only the rows that stayed
    // the same (inputKept).
    std::vector<uint8_t> input;
    PixelFormat inputFormat = PixelFormat::Rgb555;
    bool inputKnown = false;
    bool formatSeen = false;     // a frame came in inputFormat before
    // Per row of a wider opaque format: whether `input` holds the last
    // frame's row (only rows that stayed the same are kept).
    std::vector<uint8_t> inputKept;
    std::vector<uint8_t> inputChanged;  // per row, this frame
    std::vector<int> inputFrom, inputTo;  // and the columns [from, to) that hold the changes
    // Frames with alpha: their colours before the hidden ones are replaced,
    // their alpha, and which rows are not wholly opaque.
    std::vector<uint16_t> staging;
    std::vector<uint8_t> alphaBytes;
    std::vector<uint8_t> translucentRows;
    std::vector<uint8_t> changed;       // per padded source row, this frame
    std::vector<int> changedFrom, changedTo;  // its columns [from, to) that changed
    std::vector<int> scanFrom, scanTo;  // source columns whose output may have been written, per row
    // The source rows whose output is scanned this frame, in order (only
    // their output rows' counts are this frame's), and a flag per row.
    std::vector<int> scannedRows;
    std::vector<uint8_t> scanned;
    std::vector<host::RowStat> stats;   // per output row, this frame
    // A routine without a change cache writes the same pixels on every call
    // whatever the picture: once they are known from the marks, the marks
    // are not restored and the pixels not scanned again.
    std::vector<host::RowStat> fixed;
    bool fixedKnown = false;
    // For a routine that draws every row alone, the cache bytes a row:
    // only the changed rows are drawn (0: the whole band).
    size_t cacheRowBytes = 0;

    Layout(const Entry& entry, int width, int height, int threads) {
        g = GeometryOf(width, height, entry.scale);
        cacheRowBytes = host::CacheRowBytesOf(entry, size_t(g.paddedWidth), size_t(g.srcRowBytes));
        source.Allocate(g);
        bands = Partition(g, threads);
        progress = std::make_unique<Progress[]>(bands.size());
        for (Band& b : bands) {
            b.colour.Allocate(CacheBytesFor(entry, g, b), DestBytesFor(g, b));
            b.colour.Invalidate();
        }
        changed.assign(size_t(g.paddedHeight), 1);
        changedFrom.assign(size_t(g.paddedHeight), 0);
        changedTo.assign(size_t(g.paddedHeight), g.paddedWidth);
        scanFrom.assign(size_t(g.paddedHeight), 0);
        scanTo.assign(size_t(g.paddedHeight), g.paddedWidth);
        scanned.assign(size_t(g.paddedHeight), 0);
        scannedRows.reserve(size_t(g.paddedHeight));
        stats.resize(size_t(g.outHeight()));
        fixed.resize(size_t(g.outHeight()));
    }

    // The buffers of the alpha plane, on the first frame that needs them.
    void AllocateAlpha(const Entry& alphaEntry, bool again) {
        if (alphaAllocated && !again) return;
        Source s;
        s.Allocate(g);
        std::vector<Planes> planes;
        try {
            planes.resize(bands.size());
        } catch (const std::bad_alloc&) {
            throw Error("out of memory for the alpha plane");
        }
        for (size_t i = 0; i < bands.size(); ++i)
            planes[i].Allocate(CacheBytesFor(alphaEntry, g, bands[i]), DestBytesFor(g, bands[i]));
        alphaSource = std::move(s);
        for (size_t i = 0; i < bands.size(); ++i) {
            bands[i].alpha = std::move(planes[i]);
            bands[i].alpha.Invalidate();
        }
        alphaAllocated = true;
    }

    void Invalidate() {
        for (Band& b : bands) {
            b.colour.Invalidate();
            if (alphaAllocated) b.alpha.Invalidate();
        }
        fixedKnown = false;
    }

    const Band& BandOf(int outRow) const {
        const int y = outRow / g.scale;
        for (const Band& b : bands)
            if (y < b.last) return b;
        return bands.back();
    }
};

// The entry and options and what follows from them.
struct Config {
    Entry entry;
    ScalerOptions options;
    host::WriteReach reach;
    Entry alphaEntry;  // the routine that scales the alpha plane
    // The alpha plane holds grey pixels for a filter to blend, or else the
    // 8-bit alpha itself, which replication keeps exact.
    bool greyAlpha = false;
    bool fields = false;
};

// A host-made Entry is driven as the module's row with its routine.
Config MakeConfig(const Entry& given, const ScalerOptions& options) try {
    const Entry entry = host::KnownEntry(given);
    Config c;
    c.entry = given;
    c.options = options;
    c.reach = host::WriteReachOf(entry);
    c.alphaEntry = AlphaEntry(entry, options.alpha);
    c.greyAlpha = options.alpha == AlphaMode::Filter && ReshapesOutlines(entry);
    c.fields = host::DrawsFields(entry);
    return c;
} catch (const std::bad_alloc&) {
    throw Error("out of memory");
}

std::unique_ptr<Layout> MakeLayout(const Entry& entry, int width, int height, int threads) try {
    return std::make_unique<Layout>(host::KnownEntry(entry), width, height, threads);
} catch (const std::bad_alloc&) {
    throw Error("out of memory for the buffers of a " + std::to_string(width) + "x" + std::to_string(height) +
                " picture");
}

}  // namespace

struct Scaler::State {
    Config config;
    std::unique_ptr<Layout> layout;
    std::unique_ptr<host::Workers> workers;

    bool invalid = true;        // the next frame draws everything
    bool alphaActive = false;   // the last frame had transparency
    // The frame in progress.
    bool inFrame = false;
    // Whether a routine can write anything this frame: not when nothing
    // changed and it redraws nothing unchanged. Then it is not even called.
    bool mayWrite = true;
    // Whether the pixels written are the known fixed set (see Layout).
    bool fixedWrites = false;
    bool haveOutput = false, wholeOutput = false;
    Output output;
    // The Output the last frame was drawn into, whole: the next frame into
    // the same one need only write what changed.
    bool outputCurrent = false;
    Output lastOutput;

    const Entry& entry() const { return config.entry; }
    const ScalerOptions& options() const { return config.options; }

    const Geometry& g() const { return layout->g; }

    void Invalidate() {
        invalid = true;
        outputCurrent = false;
    }

    // After the entry, the size or the bands changed.
    void Replace(Config c, std::unique_ptr<Layout> l) noexcept {
        config = std::move(c);
        if (l) layout = std::move(l);
        Invalidate();
        alphaActive = false;
        inFrame = false;
    }

    void RunBands();

    uint8_t* OutRowPointer(const Output& out, int y) const {
        return static_cast<uint8_t*>(out.pixels) + std::ptrdiff_t(y) * out.rowBytes;
    }

    // With a pool (the Scaler's own threads, in draw()) the rows are taken
    // in on all of them; a host that runs the bands itself gets one thread.
    void Begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output* out,
               host::Workers* pool);
    struct Intake;
    bool TakeRows(const Intake& in, int first, int last);
    host::Workers* Pool();  // the Scaler's threads, started when first needed
    void DrawBand(int index);  // the routine, then the band's output
    void DrawRoutine(const Band& b);
    // The output of source rows [first, last) of a band whose routine is
    // done: found, counted, marked again and written out.
    void WriteOut(const Band& b, int first, int last);
    void CopyRows(const Band& b, int first, int last);  // the output rows, whole
    // One thread's part of a frame: a band, then pieces of the others'
    // output as their routines are done. With the Scaler's own threads every
    // band is being drawn (everyBand), and one not begun yet is drawn by
    // the first thread done with its own; a host's threads may draw the
    // bands one after another, so only those begun are waited for. The
    // band's own output is whole when it returns.
    void DrawShared(int index, bool everyBand);
    FrameReport End();
};

namespace {

// Whether two Outputs are the same picture of the host's.
bool SameOutput(const Output& a, const Output& b) {
    return a.pixels == b.pixels && a.rowBytes == b.rowBytes && a.format == b.format;
}

}  // namespace

// One incoming frame and how its rows are taken in.
struct Scaler::State::Intake {
    const uint8_t* base;
    std::ptrdiff_t rowBytes;
    PixelFormat format;
    bool keepInput, everyRow, alphaFormat;
    size_t rowSize;
    const uint8_t* Row(int y) const { return base + std::ptrdiff_t(y) * rowBytes; }
};

// Rows [first, last) of a frame: each compared with the last frame's, kept
// and converted when it differs. Whether any did.
bool Scaler::State::TakeRows(const Intake& in, int first, int last) {
    Layout& L = *layout;
    const Geometry& G = L.g;
    const int w = G.width;
    const int bpp = BytesPerPixel(in.format);
    bool anyChanged = false;
    for (int y = first; y < last; ++y) {
        uint16_t* source = L.source.Row(G, y);
        const uint8_t* row = in.Row(y);
        // The next row is fetched while this one is taken in: the frame has
        // just been made, often in another processor's cache, and the
        // processor's own prefetch stops at every page.
        if (y + 1 < last) {
            const uint8_t* next = in.Row(y + 1);
            for (size_t k = 0; k < in.rowSize; k += 64) __builtin_prefetch(next + k);
        }
        uint8_t* kept = in.keepInput ? &L.input[in.rowSize * size_t(y)] : nullptr;
        bool differs = in.everyRow;
        int from = 0, to = w;
        if (in.alphaFormat) {
            // Converted below, through the staging copy.
            size_t begin = 0, end = in.rowSize - 1;  // read below even for a row that is the same
            if (!differs) differs = host::BytesDiffer(row, kept, in.rowSize, &begin, &end);
            from = int(begin / size_t(bpp));
            to = int(end / size_t(bpp)) + 1;
            if (differs && kept) std::memcpy(kept, row, in.rowSize);
        } else if (in.format == PixelFormat::Rgb555) {
            // The source is the last frame's copy.
            if (!differs) {
                int begin = 0, end = w - 1;  // read below even for a row that is the same
                differs = host::Rgb555RowDiffers(row, w, source, &begin, &end);
                from = begin;
                to = end + 1;
            }
            // Only the columns that hold the changes: the others are the same.
            if (differs) host::ToRgb555Row(in.format, row + 2 * size_t(from), to - from, source + from, nullptr);
        } else if (differs) {
            host::ToRgb555Row(in.format, row, w, source, nullptr);
            L.inputKept[size_t(y)] = 0;
        } else {
            // A wider format. A row kept from the last frame is compared
            // with it, at the cost of a compare; any other row is converted
            // and compared with the source. Only a row that converts to the
            // same colours is kept for the next frame: a row that moves every
            // frame is not copied every frame.
            int convertFrom = 0, convertTo = w;
            bool same = false;
            if (kept && L.inputKept[size_t(y)]) {
                size_t begin = 0, end = 0;
                same = !host::BytesDiffer(row, kept, in.rowSize, &begin, &end);
                convertFrom = int(begin / size_t(bpp));
                convertTo = int(end / size_t(bpp)) + 1;
            }
            if (!same) {
                int begin = 0, end = 0;
                differs = host::ToRgb555RowChanges(in.format, row + size_t(convertFrom) * size_t(bpp),
                                                   convertTo - convertFrom, source + convertFrom, &begin, &end);
                from = convertFrom + begin;
                to = convertFrom + end + 1;
                if (kept && !differs) std::memcpy(kept, row, in.rowSize);
                L.inputKept[size_t(y)] = kept && !differs;
            }
        }
        L.inputChanged[size_t(y)] = differs;
        L.inputFrom[size_t(y)] = from;
        L.inputTo[size_t(y)] = to;
        anyChanged |= differs;
    }
    return anyChanged;
}

void Scaler::State::Begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output* out,
                          host::Workers* pool) {
    Layout& L = *layout;
    const Geometry& G = L.g;
    if (!pixels) throw Error("no frame given");
    host::CheckFormat(format);
    CheckStride(rowBytes, G.width, G.height, format, "frame");
    if (out) {
        if (!out->pixels) throw Error("no output picture given");
        host::CheckFormat(out->format);
        CheckStride(out->rowBytes, G.outWidth(), G.outHeight(), out->format, "output");
    }
    const auto* base = static_cast<const uint8_t*>(pixels);
    const auto inRow = [&](int y) { return base + std::ptrdiff_t(y) * rowBytes; };
    const int w = G.width, h = G.height;
    const bool alphaFormat = HasAlpha(format);
    const bool sameFormat = L.formatSeen && L.inputFormat == format;
    const bool keepInput = format != PixelFormat::Rgb555 && sameFormat;
    const size_t rowSize = size_t(w) * size_t(BytesPerPixel(format));
    try {
        if (keepInput) L.input.resize(rowSize * size_t(h));
        L.inputChanged.resize(size_t(h));
        L.inputKept.resize(size_t(h));
        L.inputFrom.resize(size_t(h));
        L.inputTo.resize(size_t(h));
        if (alphaFormat) {
            L.staging.resize(size_t(w) * size_t(h));
            L.alphaBytes.resize(size_t(w) * size_t(h));
            L.translucentRows.resize(size_t(h));
        }
    } catch (const std::bad_alloc&) {
        throw Error("out of memory for a frame of " + std::to_string(w) + "x" + std::to_string(h));
    }

    // The rows that differ from the last frame's, found at the cost of a
    // compare; only those are converted. Rows are independent: with the
    // Scaler's own threads each takes a share.
    const bool everyRow = invalid || inFrame ||
                          (alphaFormat ? !(keepInput && L.inputKnown) : format != PixelFormat::Rgb555 && !sameFormat);
    const Intake intake{base, rowBytes, format, keepInput, everyRow, alphaFormat, rowSize};
    bool anyChanged = false;
    if (pool && h >= 2 * kIntakeRows) {
        // In small pieces, each thread first those of its own band, whose
        // source its routine reads next, then those of the others left.
        const int n = int(L.bands.size());
        for (int i = 0; i < n; ++i) L.progress[i].intake.store(0, std::memory_order_relaxed);
        std::atomic<bool> some{false};
        pool->Run(n, [&](int index) {
            for (int k = 0; k < n; ++k) {
                const int i = (index + k) % n;
                const Band& b = L.bands[size_t(i)];
                TakePieces(L.progress[i].intake, b.first, std::min(b.last, h), kIntakeRows, [&](int from, int to) {
                    if (TakeRows(intake, from, to)) some.store(true, std::memory_order_relaxed);
                });
            }
        });
        anyChanged = some.load(std::memory_order_relaxed);
    } else {
        anyChanged = TakeRows(intake, 0, h);
    }
    L.inputKnown = keepInput;
    L.inputFormat = format;
    L.formatSeen = true;

    // Frames with alpha go through a staging copy, so that the hidden
    // colours are replaced before the rows go in.
    bool active = false;
    if (alphaFormat) {
        for (int y = 0; y < h; ++y) {
            if (!L.inputChanged[size_t(y)]) continue;
            const uint8_t* a = &L.alphaBytes[size_t(y) * size_t(w)];
            host::ToRgb555Row(format, inRow(y), w, &L.staging[size_t(y) * size_t(w)],
                              &L.alphaBytes[size_t(y) * size_t(w)]);
            bool translucent = false;
            for (int x = 0; x < w; ++x) translucent |= a[x] != 255;
            L.translucentRows[size_t(y)] = translucent;
        }
        for (int y = 0; y < h && !active; ++y) active = L.translucentRows[size_t(y)];
    }
    if (active) {
        try {
            L.AllocateAlpha(config.alphaEntry, false);
        } catch (...) {
            L.inputKnown = false;  // the rows taken in above are not drawn
            throw;
        }
    }
    // Nothing throws from here on.

    // A frame begun and not ended left bands undrawn. Into or out of
    // transparency every pixel's alpha changes, and with it the colours of
    // the hidden pixels.
    if (inFrame || active != alphaActive) Invalidate();
    alphaActive = active;
    if (invalid) L.Invalidate();
    const bool all = invalid;

    std::fill(L.changed.begin(), L.changed.end(), 0);
    const auto markChanged = [&](int y, int from, int to) {
        L.changed[size_t(y)] = 1;
        L.changedFrom[size_t(y)] = from;
        L.changedTo[size_t(y)] = to == w ? G.paddedWidth : to;  // the padding repeats the last column
        L.source.FillRowMargins(G, y);
        if (active) L.alphaSource.FillRowMargins(G, y);
    };
    if (alphaFormat && (anyChanged || all)) {
        if (active && config.options.alpha == AlphaMode::Filter)
            host::FillHiddenColours(L.staging.data(), L.alphaBytes.data(), w, h);
        // A changed row can change the colours hidden in any other.
        for (int y = 0; y < h; ++y) {
            uint16_t diff = host::ToRgb555Row(PixelFormat::Rgb555,
                                              reinterpret_cast<const uint8_t*>(&L.staging[size_t(y) * size_t(w)]), w,
                                              L.source.Row(G, y), nullptr);
            if (active && (L.inputChanged[size_t(y)] || all)) {
                uint16_t* plane = L.alphaSource.Row(G, y);
                const uint8_t* a = &L.alphaBytes[size_t(y) * size_t(w)];
                for (int x = 0; x < w; ++x) {
                    const uint16_t v = config.greyAlpha ? host::GreyOf(a[x]) : a[x];
                    diff |= v ^ plane[x];
                    plane[x] = v;
                }
            }
            if (diff || all) markChanged(y, 0, w);  // the hidden colours may change anywhere
        }
    } else if (!alphaFormat) {
        for (int y = 0; y < h; ++y) {
            if (L.inputChanged[size_t(y)] || all)
                markChanged(y, all ? 0 : L.inputFrom[size_t(y)], all ? w : L.inputTo[size_t(y)]);
        }
    }
    if (L.changed[0]) {
        L.source.FillTopRows(G);
        if (active) L.alphaSource.FillTopRows(G);
    }
    if (L.changed[size_t(h - 1)]) {
        L.source.FillBottomRows(G);
        if (active) L.alphaSource.FillBottomRows(G);
        // The padding repeats the last row.
        for (int y = h; y < G.paddedHeight; ++y) {
            L.changed[size_t(y)] = 1;
            L.changedFrom[size_t(y)] = L.changedFrom[size_t(h - 1)];
            L.changedTo[size_t(y)] = L.changedTo[size_t(h - 1)];
        }
    }

    // Where a routine can have written: around the changes, or everywhere.
    const host::WriteReach& reach = config.reach;
    if (reach.everywhere) {
        std::fill(L.scanFrom.begin(), L.scanFrom.end(), 0);
        std::fill(L.scanTo.begin(), L.scanTo.end(), G.paddedWidth);
    } else {
        std::fill(L.scanFrom.begin(), L.scanFrom.end(), G.paddedWidth);
        std::fill(L.scanTo.begin(), L.scanTo.end(), 0);
        for (int k = 0; k < G.paddedHeight; ++k) {
            if (!L.changed[size_t(k)]) continue;
            const int from = std::max(0, L.changedFrom[size_t(k)] - reach.columns) / 8 * 8;
            const int to = std::min(G.paddedWidth, RoundUp(L.changedTo[size_t(k)] + reach.columns, 8));
            for (int y = std::max(0, k - reach.rows); y <= std::min(G.paddedHeight - 1, k + reach.rows); ++y) {
                L.scanFrom[size_t(y)] = std::min(L.scanFrom[size_t(y)], from);
                L.scanTo[size_t(y)] = std::max(L.scanTo[size_t(y)], to);
            }
        }
    }
    for (size_t i = 0; i < L.bands.size(); ++i) L.progress[i].Reset();
    mayWrite = anyChanged || all || reach.everywhere || reach.leadColumns > 0 || reach.trailColumns > 0 ||
               reach.lastRow;
    fixedWrites = reach.fixed && !active && L.fixedKnown;
    // The rows scanned: around the changes, and every row where a routine
    // writes some pixels whatever changed.
    const bool everyRowScanned = fixedWrites || reach.leadColumns > 0 || reach.trailColumns > 0;
    L.scannedRows.clear();
    for (int y = 0; y < G.paddedHeight; ++y) {
        const bool scan = everyRowScanned || L.scanFrom[size_t(y)] < L.scanTo[size_t(y)] ||
                          (reach.lastRow && y == G.paddedHeight - 1);
        L.scanned[size_t(y)] = scan;
        if (scan) L.scannedRows.push_back(y);
    }

    haveOutput = out != nullptr;
    if (out) {
        output = *out;
        // A picture that does not hold the last frame gets all of this one.
        wholeOutput = out->everyRow || invalid || !outputCurrent || !SameOutput(*out, lastOutput);
    }
    inFrame = true;
}

void Scaler::State::DrawBand(int index) {
    const Band& b = layout->bands[size_t(index)];
    layout->progress[index].started.store(true, std::memory_order_relaxed);
    DrawRoutine(b);
    WriteOut(b, b.first, b.last);
}

void Scaler::State::DrawShared(int index, bool everyBand) {
    Layout& L = *layout;
    const int n = int(L.bands.size());
    Progress& own = L.progress[index];
    // A band's routine is drawn by the first thread to claim it.
    const auto drawIfFree = [&](int i) {
        Progress& p = L.progress[i];
        if (p.started.exchange(true, std::memory_order_acq_rel)) return;
        DrawRoutine(L.bands[size_t(i)]);
        p.drawn.store(true, std::memory_order_release);
    };
    drawIfFree(index);
    // With the Scaler's own threads, a band that its thread has not begun
    // by now (woken late, or waiting for a processor) is drawn by this one
    // rather than waited for.
    if (everyBand)
        for (int k = 1; k < n; ++k) drawIfFree((index + k) % n);
    // Its own band's output first, while the others' routines run.
    for (int k = 0; k < n; ++k) {
        const int i = (index + k) % n;
        Progress& p = L.progress[i];
        if (k > 0 && !everyBand && !p.started.load(std::memory_order_acquire)) continue;
        host::WaitFor([&] { return p.drawn.load(std::memory_order_acquire); });
        const Band& b = L.bands[size_t(i)];
        TakePieces(p.taken, b.first, b.last, kPieceRows, [&](int from, int to) {
            WriteOut(b, from, to);
            p.finished.fetch_add(1, std::memory_order_release);
        });
    }
    // Pieces of its band that another thread took are being written.
    const int pieces = PiecesOf(L.bands[size_t(index)]);
    host::WaitFor([&] { return own.finished.load(std::memory_order_acquire) >= pieces; });
}

void Scaler::State::DrawRoutine(const Band& b) {
    Layout& L = *layout;
    const Geometry& G = L.g;
    if (!mayWrite) return;
    const int rows = b.bottom - b.top;
    const Entry& e = config.entry;
    const uint16_t* src = L.source.Row(G, b.top);
    auto* dest = reinterpret_cast<uint16_t*>(b.colour.dest.get());
    if (config.fields) {
        const std::lock_guard<std::mutex> lock(FieldLock(e.routine));
        for (int call = 0; call < 2; ++call)
            e.routine(src, G.srcRowBytes, b.colour.cache.get(), dest, G.dstRowBytes, G.paddedWidth, rows);
    } else if (L.cacheRowBytes != 0 && !alphaActive) {
        // The routine would find every other row equal to its cache. The
        // calls start on multiples of four rows, as bands do; changed rows
        // a few groups apart share one.
        constexpr int kJoinRows = 16;
        for (int y = b.top; y < b.bottom; ++y) {
            if (!L.changed[size_t(y)]) continue;
            int end = y + 1;
            for (int k = end; k < b.bottom && k < end + kJoinRows; ++k)
                if (L.changed[size_t(k)]) end = k + 1;
            const int top = y / kRowAlign * kRowAlign;
            end = std::min(b.bottom, RoundUp(end, kRowAlign));
            e.routine(L.source.Row(G, top), G.srcRowBytes, b.colour.cache.get() + size_t(top - b.top) * L.cacheRowBytes,
                      b.Row(b.colour, G, top * G.scale), G.dstRowBytes, G.paddedWidth, end - top);
            y = end - 1;
        }
    } else {
        e.routine(src, G.srcRowBytes, b.colour.cache.get(), dest, G.dstRowBytes, G.paddedWidth, rows);
    }
    if (alphaActive)
        config.alphaEntry.routine(L.alphaSource.Row(G, b.top), G.srcRowBytes, b.alpha.cache.get(),
                                  reinterpret_cast<uint16_t*>(b.alpha.dest.get()), G.dstRowBytes, G.paddedWidth, rows);
}

void Scaler::State::WriteOut(const Band& b, int first, int last) {
    Layout& L = *layout;
    const Geometry& G = L.g;
    if (!mayWrite) {
        if (haveOutput && wholeOutput) CopyRows(b, first, last);
        return;
    }
    const int outW = G.outWidth(), outH = G.outHeight(), columns = G.paddedWidth * G.scale;
    if (fixedWrites) {
        host::OutRow out;
        if (haveOutput) out.format = output.format;
        for (int y = first * G.scale; y < std::min(last * G.scale, outH); ++y) {
            const host::RowStat& stat = L.stats[size_t(y)] = L.fixed[size_t(y)];
            // A whole output gets the rows the routine leaves alone too.
            if (!haveOutput || (stat.last < 0 && !wholeOutput)) continue;
            out.pixels = static_cast<uint8_t*>(output.pixels) + std::ptrdiff_t(y) * output.rowBytes;
            if (wholeOutput)
                host::CopyRow(b.Row(b.colour, G, y), nullptr, outW, out);
            else
                host::CopyColumns(b.Row(b.colour, G, y), nullptr, stat.first, stat.last + 1, out);
        }
        return;
    }
    const host::WriteReach& reach = config.reach;
    const int lead = std::min(columns, RoundUp(reach.leadColumns, 8));
    const int trail = reach.trailColumns > 0 ? std::max(0, columns - RoundUp(reach.trailColumns, 8)) : columns;
    const int lastRow = reach.lastRow ? (G.paddedHeight - 1) * G.scale : INT_MAX;
    host::OutRow out;
    out.greyAlpha = config.greyAlpha;
    if (haveOutput) out.format = output.format;
    const host::OutRow* scanOut = haveOutput && !wholeOutput ? &out : nullptr;
    // The scanned rows of this band, or every row when the output is
    // written whole; most rows of a frame that changed a little are neither.
    const bool everyRow = haveOutput && wholeOutput;
    auto next = std::lower_bound(L.scannedRows.begin(), L.scannedRows.end(), first);
    for (int row = everyRow ? first : (next == L.scannedRows.end() ? last : *next); row < last;
         row = everyRow ? row + 1 : (++next == L.scannedRows.end() ? last : *next)) {
        const int from = L.scanFrom[size_t(row)] * G.scale, to = L.scanTo[size_t(row)] * G.scale;
        const bool scanned = L.scanned[size_t(row)];
        for (int y = row * G.scale; y < std::min((row + 1) * G.scale, outH); ++y) {
            uint16_t* colour = b.Row(b.colour, G, y);
            uint16_t* alpha = alphaActive ? b.Row(b.alpha, G, y) : nullptr;
            if (haveOutput) out.pixels = static_cast<uint8_t*>(output.pixels) + std::ptrdiff_t(y) * output.rowBytes;
            host::RowStat& stat = L.stats[size_t(y)];
            stat = host::RowStat{};
            // Around the changes, and the units redrawn whatever changed. A
            // range scanned twice finds nothing the second time.
            if (!scanned) {
            } else if (y >= lastRow) {
                host::ScanRow(colour, alpha, 0, columns, outW, scanOut, stat);
            } else {
                if (from < to) host::ScanRow(colour, alpha, from, to, outW, scanOut, stat);
                if (lead > 0) host::ScanRow(colour, alpha, 0, lead, outW, scanOut, stat);
                if (trail < columns) host::ScanRow(colour, alpha, trail, columns, outW, scanOut, stat);
            }
            if (haveOutput && wholeOutput) host::CopyRow(colour, alpha, outW, out);
            if (reach.fixed) L.fixed[size_t(y)] = stat;
        }
    }
}

void Scaler::State::CopyRows(const Band& b, int first, int last) {
    const Geometry& G = layout->g;
    host::OutRow out;
    out.format = output.format;
    out.greyAlpha = config.greyAlpha;
    for (int y = first * G.scale; y < std::min(last * G.scale, G.outHeight()); ++y) {
        out.pixels = static_cast<uint8_t*>(output.pixels) + std::ptrdiff_t(y) * output.rowBytes;
        host::CopyRow(b.Row(b.colour, G, y), alphaActive ? b.Row(b.alpha, G, y) : nullptr, G.outWidth(), out);
    }
}

host::Workers* Scaler::State::Pool() {
    const int n = int(layout->bands.size());
    if (n > 1 && config.options.threads > 1 && (!workers || workers->count() != n)) {
        workers.reset();
        try {
            workers = std::make_unique<host::Workers>(n);
        } catch (...) {
            // No threads to be had: the work is done on this one.
        }
    }
    return n > 1 ? workers.get() : nullptr;
}

void Scaler::State::RunBands() {
    const int n = int(layout->bands.size());
    host::Workers* pool = Pool();
    // One band a thread: a thread waits for the others' routines.
    if (pool && pool->count() == n)
        pool->Run(n, [this](int i) { DrawShared(i, true); });
    else
        for (int i = 0; i < n; ++i) DrawBand(i);
}

FrameReport Scaler::State::End() {
    Layout& L = *layout;
    // Bands the host left undrawn are drawn now: the picture is whole.
    for (size_t i = 0; i < L.bands.size(); ++i)
        if (!L.progress[i].started.load(std::memory_order_relaxed)) DrawBand(int(i));
    const Geometry& G = L.g;
    FrameReport report;
    report.pixelsTotal = uint64_t(G.outWidth()) * uint64_t(G.outHeight());
    const int outH = G.outHeight();
    auto row = L.scannedRows.begin();
    while (mayWrite && row != L.scannedRows.end()) {
        // The scanned rows of one strip of kStripRows source rows.
        const int stripEnd = (*row / kStripRows + 1) * kStripRows;
        Rect box;
        for (; row != L.scannedRows.end() && *row < stripEnd; ++row) {
            for (int y = *row * G.scale; y < std::min((*row + 1) * G.scale, outH); ++y) {
                const host::RowStat& s = L.stats[size_t(y)];
                if (!s.written) continue;
                if (report.firstRow < 0) report.firstRow = y;
                report.lastRow = y;
                report.pixelsWritten += s.written;
                if (box.width == 0) {
                    box = Rect{s.first, y, s.last - s.first + 1, 1};
                } else {
                    const int x0 = std::min(box.x, s.first), x1 = std::max(box.x + box.width - 1, s.last);
                    box = Rect{x0, box.y, x1 - x0 + 1, y - box.y + 1};
                }
            }
        }
        if (box.width == 0) continue;
        Rect* above = report.rects.empty() ? nullptr : &report.rects.back();
        if (above && above->x == box.x && above->width == box.width && above->y + above->height == box.y)
            above->height += box.height;
        else
            report.rects.push_back(box);
    }
    // Every pixel a routine without a cache writes is known from this frame.
    if (config.reach.fixed && !alphaActive) L.fixedKnown = true;
    inFrame = false;
    invalid = false;
    outputCurrent = haveOutput;
    if (haveOutput) lastOutput = output;
    haveOutput = false;
    return report;
}

// ------------------------------------------------------------------ Scaler

Scaler::Scaler(const Entry& entry, int width, int height, ScalerOptions options) {
    CheckEntry(entry);
    CheckAlphaMode(options.alpha);
    options.threads = CheckThreads(options.threads);
    CheckSize(width, height, entry.scale);
    std::unique_ptr<State> state;
    try {
        state = std::make_unique<State>();
    } catch (const std::bad_alloc&) {
        throw Error("out of memory");
    }
    state->config = MakeConfig(entry, options);
    state->layout = MakeLayout(entry, width, height, options.threads);
    s_ = std::move(state);
}

Scaler::~Scaler() = default;
Scaler::Scaler(Scaler&&) noexcept = default;
Scaler& Scaler::operator=(Scaler&&) noexcept = default;

Scaler::State& Scaler::state() const {
    if (!s_) throw Error("this Scaler was moved from");
    return *s_;
}

const Entry& Scaler::entry() const { return state().entry(); }
int Scaler::width() const { return state().g().width; }
int Scaler::height() const { return state().g().height; }
int Scaler::scale() const { return state().g().scale; }
int Scaler::outputWidth() const { return state().g().outWidth(); }
int Scaler::outputHeight() const { return state().g().outHeight(); }
int Scaler::threads() const { return state().options().threads; }
AlphaMode Scaler::alphaMode() const { return state().options().alpha; }
int Scaler::bands() const { return int(state().layout->bands.size()); }

void Scaler::setEntry(const Entry& entry) {
    State& s = state();
    CheckEntry(entry);
    const Entry& now = s.entry();
    if (entry.routine == now.routine && entry.scale == now.scale && entry.name == now.name) return;
    CheckSize(s.g().width, s.g().height, entry.scale);
    Config config = MakeConfig(entry, s.options());
    auto layout = MakeLayout(entry, s.g().width, s.g().height, s.options().threads);
    s.Replace(std::move(config), std::move(layout));
}

void Scaler::resize(int width, int height) {
    State& s = state();
    if (width == s.g().width && height == s.g().height) return;
    CheckSize(width, height, s.entry().scale);
    Config config = s.config;
    auto layout = MakeLayout(s.entry(), width, height, s.options().threads);
    s.Replace(std::move(config), std::move(layout));
}

void Scaler::setThreads(int threads) {
    State& s = state();
    threads = CheckThreads(threads);
    if (threads == s.options().threads) return;
    ScalerOptions options = s.options();
    options.threads = threads;
    Config config = MakeConfig(s.entry(), options);
    auto layout = MakeLayout(s.entry(), s.g().width, s.g().height, threads);
    s.Replace(std::move(config), std::move(layout));
    s.workers.reset();
}

void Scaler::setAlphaMode(AlphaMode mode) {
    State& s = state();
    CheckAlphaMode(mode);
    if (mode == s.options().alpha) return;
    ScalerOptions options = s.options();
    options.alpha = mode;
    Config config = MakeConfig(s.entry(), options);
    // The alpha plane's cache is sized for the routine that scales it.
    if (s.layout->alphaAllocated) s.layout->AllocateAlpha(config.alphaEntry, true);
    s.Replace(std::move(config), nullptr);
}

void Scaler::invalidate() { state().Invalidate(); }

FrameReport Scaler::draw(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format) {
    State& s = state();
    s.Begin(pixels, rowBytes, format, nullptr, s.Pool());
    s.RunBands();
    return s.End();
}

FrameReport Scaler::draw(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output& out) {
    State& s = state();
    s.Begin(pixels, rowBytes, format, &out, s.Pool());
    s.RunBands();
    return s.End();
}

void Scaler::begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format) {
    state().Begin(pixels, rowBytes, format, nullptr, nullptr);
}

void Scaler::begin(const void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, const Output& out) {
    state().Begin(pixels, rowBytes, format, &out, nullptr);
}

void Scaler::drawBand(int band) {
    State& s = state();
    if (!s.inFrame) throw Error("drawBand() outside a frame: call begin() first");
    const int n = int(s.layout->bands.size());
    if (band < 0 || band >= n)
        throw Error("band " + std::to_string(band) + " is outside 0 to " + std::to_string(n - 1));
    if (s.layout->progress[band].started.load(std::memory_order_relaxed))
        throw Error("band " + std::to_string(band) + " is drawn already");
    s.DrawShared(band, false);
}

FrameReport Scaler::end() {
    State& s = state();
    if (!s.inFrame) throw Error("end() outside a frame: call begin() first");
    return s.End();
}

void Scaler::read(void* pixels, std::ptrdiff_t rowBytes, PixelFormat format) const {
    read(pixels, rowBytes, format, 0, outputHeight() - 1);
}

void Scaler::read(void* pixels, std::ptrdiff_t rowBytes, PixelFormat format, int firstRow, int lastRow) const {
    const State& s = state();
    const Layout& L = *s.layout;
    const Geometry& G = L.g;
    if (!pixels) throw Error("no output buffer given");
    host::CheckFormat(format);
    if (firstRow < 0 || lastRow >= G.outHeight() || firstRow > lastRow)
        throw Error("rows " + std::to_string(firstRow) + " to " + std::to_string(lastRow) + " are not within 0 to " +
                    std::to_string(G.outHeight() - 1));
    CheckStride(rowBytes, G.outWidth(), lastRow + 1, format, "output");
    host::OutRow out;
    out.format = format;
    out.greyAlpha = s.config.greyAlpha;
    for (int y = firstRow; y <= lastRow; ++y) {
        const Band& b = L.BandOf(y);
        out.pixels = static_cast<uint8_t*>(pixels) + std::ptrdiff_t(y) * rowBytes;
        host::CopyRow(b.Row(b.colour, G, y), s.alphaActive ? b.Row(b.alpha, G, y) : nullptr, G.outWidth(), out);
    }
}

uint16_t Scaler::at(int x, int y) const {
    const State& s = state();
    const Geometry& G = s.g();
    if (x < 0 || y < 0 || x >= G.outWidth() || y >= G.outHeight()) throw Error("pixel outside the output");
    const Band& b = s.layout->BandOf(y);
    return b.Row(b.colour, G, y)[x] & 0x7FFF;
}

}  // namespace tovrin
