// tovrin scale. Every output is encoded under a temporary name first and
// all are renamed into place at the end, so a run that fails (or is
// interrupted) writes none of them; the output picture is read from the
// Scaler a band of rows at a time, straight into the encoder.
#include "scale.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <cstring>
#include <thread>

#include "common.h"
#include "formats.h"
#include "module.h"
#include "output.h"

namespace tool {
namespace {

// One input and where its output goes; target is left empty here and filled by ResolveOutput in
// Scale, and format is chosen in Scale before any picture is read.
struct Item {
    std::string input;
    OutputTarget target;
    Format format = Format::Png;
};

// Standard error is shared by the workers and the progress bar.
std::mutex& MessageLock() {
    // A function-local static, built on first use, so every caller gets the same mutex. Say and
    // the batch workers' failure and bar updates all hold it, so a message never lands in the
    // middle of a bar redraw.
    static std::mutex lock;
    return lock;
}

// Shared read-only by every worker; progress is set only while a bar is on screen and is reset to
// null before the final summary line.
struct Context {
    tovrin::Entry entry;
    tovrin::AlphaMode alpha;
    bool quiet;
    bool sequence;
    Progress* progress = nullptr;  // the bar that messages clear
};

// Quiet drops the line before taking the lock; otherwise the bar is cleared first so the message
// gets a line of its own.
void Say(const Context& ctx, const std::string& line) {
    if (ctx.quiet) return;
    std::lock_guard<std::mutex> hold(MessageLock());
    if (ctx.progress) ctx.progress->Clear();
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Pixel counts summed over frames; frames doubles as the 1-based number of the frame just added.
struct Totals {
    uint64_t written = 0, total = 0;
    int frames = 0;
    void Add(const tovrin::FrameReport& r) {
        written += r.pixelsWritten;
        total += r.pixelsTotal;
        ++frames;
    }
};

std::string FrameLine(int index, const std::string& name, const tovrin::FrameReport& r) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "frame %d %s: %llu of %llu pixels rewritten (%.1f%%)", index, name.c_str(),
                          (unsigned long long)r.pixelsWritten, (unsigned long long)r.pixelsTotal, 100.0 * r.share());
    // n is the length the first snprintf wanted, so the row range is appended only when the report
    // has rows (firstRow >= 0) and that first part fitted; with n >= sizeof line, line + n would
    // point past the buffer.
    if (r.firstRow >= 0 && n > 0 && size_t(n) < sizeof line)
        std::snprintf(line + n, sizeof line - size_t(n), ", rows %d-%d", r.firstRow, r.lastRow);
    return line;
}

std::string TotalLine(const Totals& t) {
    char line[256];
    std::snprintf(line, sizeof line, "%d frames: %llu of %llu pixels rewritten (%.1f%%)", t.frames,
                  (unsigned long long)t.written, (unsigned long long)t.total,
                  t.total ? 100.0 * double(t.written) / double(t.total) : 0.0);
    return line;
}

// Where a frame can differ from the previous one: around every rectangle
// the routine wrote.
tovrin::Rect Bounds(const tovrin::FrameReport& r) {
    // No rectangles gives a value-initialized Rect.
    if (r.rects.empty()) return {};
    // The box starts at the first rectangle and x1, y1 are exclusive edges. For rects (2,3,4,5)
    // and (10,1,2,2): x0=2, y0=1, x1=12, y1=8, giving {2,1,10,7}.
    int x0 = r.rects[0].x, y0 = r.rects[0].y, x1 = x0, y1 = y0;
    for (const tovrin::Rect& b : r.rects) {
        x0 = std::min(x0, b.x);
        y0 = std::min(y0, b.y);
        x1 = std::max(x1, b.x + b.width);
        y1 = std::max(y1, b.y + b.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// One frame through the Scaler: its bands on `threads` threads, this one
// among them, with a bar when one is given.
tovrin::FrameReport Draw(tovrin::Scaler& scaler, const Picture& picture, int threads, Progress* bar) {
    // The stride is width * 4 bytes, one RGBA8888 row of the input.
    scaler.begin(picture.rgba.data(), std::ptrdiff_t(picture.width) * 4, tovrin::PixelFormat::Rgba8888);
    const int bands = scaler.bands();
    std::atomic<int> next{0}, done{0};
    std::exception_ptr failure;
    std::mutex lock;
    const auto work = [&](bool showing) {
        // next++ is an atomic fetch-add, so each band index is drawn by exactly one thread until
        // the count runs out.
        for (int band; (band = next++) < bands;) {
            // A throwing band does not stop the others; only the first exception is kept, and it
            // is rethrown after every helper has joined, because the lambda refers to this
            // function's locals.
            try {
                scaler.drawBand(band);
            } catch (...) {
                std::lock_guard<std::mutex> hold(lock);
                if (!failure) failure = std::current_exception();
            }
            // Failed bands count as done too, so the bar still reaches the end.
            ++done;
            // Only the calling thread passes showing, so the Progress is touched from one thread
            // only.
            if (showing && bar) bar->Show(done);
        }
    };
    std::vector<std::thread> helpers;
    // min(threads, bands) - 1 helpers, since this thread works as well. For example, threads 8 and
    // bands 3 give 2 helpers, and threads 1 gives none.
    for (int t = 1; t < std::min(threads, bands); ++t) helpers.emplace_back(work, false);
    work(true);
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
    if (bar) bar->Show(bands);
    // end() comes only after all bands are drawn and no failure occurred.
    return scaler.end();
}

RowReader ScalerRows(const tovrin::Scaler& scaler) {
    // The scaler is captured by reference, so the RowReader must not outlive it; in ScaleItem it
    // lives in the caller's optional.
    return [&scaler](int first, int last, uint8_t* rgba) {
        // read() takes the address of output row 0; only rows first..last
        // are written.
        const std::ptrdiff_t rowBytes = std::ptrdiff_t(scaler.outputWidth()) * 4;
        // rgba holds only rows first..last, so the address is moved back by first rows. For
        // example, first 100 and output width 640 give rowBytes 2560 and row0 = rgba - 256000.
        void* row0 = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(rgba) - uintptr_t(first) * uintptr_t(rowBytes));
        scaler.read(row0, rowBytes, tovrin::PixelFormat::Rgba8888, first, last);
    };
}

// Progress is shown for pictures whose output is at least this large.
constexpr uint64_t kLargeOutput = uint64_t(1) << 22;

// One input to one output. The Scaler is the caller's: in a sequence it
// carries its change cache from frame to frame; otherwise every picture
// starts afresh.
std::unique_ptr<OutputFile> ScaleItem(const Item& item, const Context& ctx, std::optional<tovrin::Scaler>& scaler,
                                      int threads, bool showProgress, int sequenceIndex, Totals* totals) {
    // The whole input is read into memory; Sniff picks the decoder from these bytes and the name.
    std::vector<uint8_t> bytes = ReadInput(item.input);
    const Format format = Sniff(bytes, item.input);
    const std::string name = InputName(item.input);
    Picture picture;
    GifSummary gif;
    bool animated = false;
    if (format == Format::Gif) {
        // ScanGif gives size, frame count, loops and alpha without decoding pixels; a single-frame
        // GIF is then decoded into picture like a PNG.
        gif = ScanGif(bytes.data(), bytes.size(), item.input);
        animated = gif.frames > 1;
        if (!animated) {
            int delay = 0;
            GifDecoder(bytes.data(), bytes.size(), item.input).Next(picture, delay);
        }
    } else {
        picture = format == Format::Png ? DecodePng(bytes.data(), bytes.size(), item.input)
                                        : DecodeJpeg(bytes.data(), bytes.size(), item.input);
    }
    // Swapping with an empty vector releases the capacity. An animated GIF keeps its bytes,
    // because it is decoded a second time, frame by frame, below.
    if (!animated) std::vector<uint8_t>().swap(bytes);
    if (animated && ctx.sequence)
        throw tovrin::Error("--sequence takes single pictures; " + name + " is an animated GIF of " +
                            std::to_string(gif.frames) + " frames");
    if (animated && item.format != Format::Gif)
        throw tovrin::Error(name + " is an animated GIF of " + std::to_string(gif.frames) + " frames; write it to a .gif file");

    const int width = animated ? gif.width : picture.width, height = animated ? gif.height : picture.height;
    const bool alpha = animated ? gif.hasAlpha : picture.hasAlpha;
    // The first picture builds the Scaler with the thread count and alpha mode; later pictures
    // reuse it at their own size. Outside a sequence, invalidate drops what the previous picture
    // left.
    if (!scaler) {
        scaler.emplace(ctx.entry, width, height, tovrin::ScalerOptions{threads, ctx.alpha});
    } else {
        scaler->resize(width, height);
        if (!ctx.sequence) scaler->invalidate();
    }
    const int outWidth = scaler->outputWidth(), outHeight = scaler->outputHeight();
    // For example, 2048x2048 is exactly kLargeOutput (4194304 pixels) and shows bars. Animated
    // GIFs never do.
    const bool large = showProgress && !animated && uint64_t(outWidth) * uint64_t(outHeight) >= kLargeOutput;

    auto out = std::make_unique<OutputFile>(item.target);
    std::optional<Progress> writing;
    EncoderSetup setup;
    setup.width = outWidth;
    setup.height = outHeight;
    setup.alpha = alpha;
    setup.frames = animated ? gif.frames : 1;
    setup.loops = animated ? gif.loops : -1;
    // The callback reaches writing by reference; writing holds a bar only from just before the
    // still frame is encoded until just after.
    if (large) setup.progress = [&writing](int rows) { writing->Show(rows); };
    auto encoder = NewEncoder(item.format, *out, setup);
    // rows reads the Scaler's current output, so each Frame call must follow the Draw of the same
    // frame.
    const RowReader rows = ScalerRows(*scaler);
    if (!animated) {
        std::optional<Progress> drawing;
        if (large) drawing.emplace("scaling " + name, scaler->bands());
        const tovrin::FrameReport report = Draw(*scaler, picture, threads, drawing ? &*drawing : nullptr);
        // The drawing bar goes before the writing bar appears, so only one is on screen.
        drawing.reset();
        Picture().rgba.swap(picture.rgba);  // the Scaler has its own copy now
        if (large) writing.emplace("writing " + out->path(), outHeight);
        // A still frame has delay 0.
        encoder->Frame(rows, Bounds(report), 0);
        writing.reset();
        if (ctx.sequence) {
            // In a sequence, this frame's counts join the run's totals, and the line carries its
            // 1-based position in the run.
            totals->Add(report);
            Say(ctx, FrameLine(sequenceIndex, name, report));
        }
    } else {
        // A second decoder over the kept bytes. Every frame goes through the same Scaler with no
        // invalidate in between, so each report, and the Bounds passed to the encoder, covers what
        // that frame changed.
        GifDecoder decoder(bytes.data(), bytes.size(), item.input);
        Picture frame;
        int delay = 0;
        Totals own;
        while (decoder.Next(frame, delay)) {
            const tovrin::FrameReport report = Draw(*scaler, frame, threads, nullptr);
            encoder->Frame(rows, Bounds(report), delay);
            own.Add(report);
            Say(ctx, FrameLine(own.frames, name, report));
        }
        Say(ctx, TotalLine(own));
    }
    // The encoder was given *out, so it is finished and destroyed before the file is closed. The
    // file returned is still uncommitted.
    encoder->Finish();
    encoder.reset();
    out->Close();
    return out;
}

// The inputs named on the command line, folders replaced by their picture
// files in name order.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args, bool single) {
    std::vector<std::string> inputs;
    int standardInput = 0;
    for (const std::string& arg : args) {
        struct stat st {};
        if (arg == "-") {
            // A second "-" is refused, since standard input can be read only once.
            if (++standardInput > 1) throw UsageError("standard input (-) can be read once", "scale");
        } else if (stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (single) throw UsageError(arg + " is a folder: give --out-dir DIR for its pictures", "scale");
            std::vector<std::string> names;
            DIR* d = opendir(arg.c_str());
            if (!d) throw tovrin::Error("cannot read " + arg + ": " + std::strerror(errno));
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                // Hidden entries and names that are not pictures are skipped.
                if (n[0] == '.' || !IsPictureName(n)) continue;
                struct stat f {};
                // Avoids a doubled slash when the folder was given with a trailing one.
                const std::string path = (arg.back() == '/' ? arg : arg + "/") + n;
                // stat follows links, so a link to a regular picture file counts, but subfolders
                // do not.
                if (stat(path.c_str(), &f) == 0 && S_ISREG(f.st_mode)) names.push_back(path);
            }
            closedir(d);
            if (names.empty()) throw tovrin::Error(arg + " holds no .png, .gif, .jpg or .jpeg files");
            // Sorted within each folder only; folders still come in argument order.
            std::sort(names.begin(), names.end());
            inputs.insert(inputs.end(), names.begin(), names.end());
            continue;
        }
        inputs.push_back(arg);
    }
    return inputs;
}

// The name of an input's output in --out-dir: its own, with the extension
// of the output format.
std::string OutputName(const std::string& input, std::optional<Format> wanted, Format* format) {
    if (input == "-") throw UsageError("standard input has no name to give its output: use -o OUT", "scale");
    std::string name = BaseName(input);
    const std::optional<Format> byName = OutputFormatOfName(name);
    *format = wanted ? *wanted : byName.value_or(Format::Png);
    // The extension is replaced only when it does not already name the chosen format. For example,
    // a.jpg becomes a.png, b.gif with --format png becomes b.png, and a name with no picture
    // extension just gains .png.
    if (byName != *format) {
        if (IsPictureName(name)) name.erase(name.rfind('.'));
        name += *format == Format::Gif ? ".gif" : ".png";
    }
    return name;
}

}  // namespace

int Scale(const Options& o) {
    if (o.scaler.empty()) throw UsageError("scale needs --scaler NAME", "scale");
    std::vector<std::string> args = o.positional;
    std::optional<std::string> single = o.output;
    if (o.outDir && o.output) throw UsageError("give -o OUT or --out-dir DIR, not both", "scale");
    // With neither -o nor --out-dir, the last positional is the output, so exactly IN OUT is
    // required.
    if (!o.outDir && !o.output) {
        if (args.size() != 2)
            throw UsageError(args.empty() ? "scale needs an input" : "scale takes IN OUT, or inputs with --out-dir DIR",
                             "scale");
        single = args.back();
        args.pop_back();
    }
    if (args.empty()) throw UsageError("scale needs an input", "scale");
    if (single && args.size() != 1) throw UsageError("-o OUT takes one input; several take --out-dir DIR", "scale");
    if (o.sequence && !o.outDir) throw UsageError("--sequence writes its frames into --out-dir DIR", "scale");
    const std::optional<Format> wanted = o.format ? ParseOutputFormat(*o.format) : std::nullopt;

    std::vector<Item> items;
    // In -o mode ExpandInputs refuses folders; targets are resolved further down.
    for (const std::string& input : ExpandInputs(args, single.has_value())) items.push_back({input, {}, Format::Png});
    std::vector<std::string> outputPaths;
    if (single) {
        Format f = wanted.value_or(Format::Png);
        // Standard output, a device or a FIFO need no extension: PNG unless
        // --format says otherwise.
        if (*single != "-" && !(OutputFormatOfName(*single) == std::nullopt && ResolveOutput(*single).direct)) {
            const std::optional<Format> byName = OutputFormatOfName(*single);
            if (!byName)
                throw UsageError("cannot tell the format of " + *single +
                                     ": the output formats are .png and .gif (--format png|gif for -)",
                                 "scale");
            if (wanted && *wanted != *byName)
                throw UsageError(*single + " names a " + FormatName(*byName) + " file, not " + FormatName(*wanted), "scale");
            f = *byName;
        }
        items[0].format = f;
        outputPaths.push_back(*single);
    } else {
        std::set<std::string> seen;
        for (Item& item : items) {
            const std::string name = OutputName(item.input, wanted, &item.format);
            // For example, a.png and a.gif with --format png, or two folders holding the same file
            // name, both map to a.png.
            if (!seen.insert(name).second)
                throw tovrin::Error("two inputs are named " + name + "; their outputs would collide");
            outputPaths.push_back((o.outDir->back() == '/' ? *o.outDir : *o.outDir + "/") + name);
        }
    }

    const tovrin::Library lib = LoadLibrary(o.module, o.verbose);
    // The library is loaded only after every argument check has passed.
    Context ctx{lib.find(o.scaler, o.scale), o.alpha, o.quiet, o.sequence};

    // Folders this run makes go again if it fails; its temporary files go
    // first (they are destroyed before the guard).
    CreatedDirs dirs;
    struct DirGuard {
        CreatedDirs& dirs;
        bool keep = false;
        ~DirGuard() {
            if (!keep) dirs.RemoveAll();
        }
    } guard{dirs};
    // Made before any output is opened, so the guard can remove it if the run fails.
    if (o.outDir) dirs.Make(*o.outDir);

    // Outputs must not replace inputs, unless asked.
    std::vector<std::pair<dev_t, ino_t>> inputIds;
    for (const Item& item : items) {
        struct stat st {};
        // "-" and paths that cannot be stat'd get a zero pair, which the check below skips through
        // its nonzero inode test.
        inputIds.push_back(item.input != "-" && stat(item.input.c_str(), &st) == 0 ? std::pair{st.st_dev, st.st_ino}
                                                                                   : std::pair{dev_t(0), ino_t(0)});
    }
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].target = ResolveOutput(outputPaths[i]);
        const OutputTarget& t = items[i].target;
        // Absent targets, direct ones and --overwrite need no check; matching device and inode
        // also catches the same file reached through links or another spelling.
        if (!t.exists || t.direct || o.overwrite) continue;
        for (size_t j = 0; j < items.size(); ++j)
            if (inputIds[j].second && inputIds[j] == std::pair{t.device, t.inode})
                throw tovrin::Error(t.path + " is the input " + items[j].input +
                                    "; give --overwrite to replace it");
    }

    // hardware_concurrency may report 0, hence at least 1.
    const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
    const int jobs = o.jobs ? o.jobs : cores;
    std::vector<std::unique_ptr<OutputFile>> outputs(items.size());
    if (o.sequence) {
        // One Scaler for every frame, as in a real host: each frame redraws
        // what changed since the last.
        std::optional<tovrin::Scaler> scaler;
        Totals totals;
        // The bar counts frames finished: it shows i before frame i + 1 starts.
        Progress bar("scaling", int(items.size()));
        ctx.progress = &bar;
        for (size_t i = 0; i < items.size(); ++i) {
            bar.Show(int(i));
            // The sequence index is 1-based and the band work gets all jobs threads.
            outputs[i] = ScaleItem(items[i], ctx, scaler, jobs, false, int(i + 1), &totals);
        }
        bar.Clear();
        ctx.progress = nullptr;
        Say(ctx, TotalLine(totals));
    } else {
        const size_t workers = std::min(size_t(jobs), items.size());
        // One input gets all jobs threads for its bands; several get one thread each and run side
        // by side. For example, jobs 8 with 3 inputs gives 3 workers of 1 thread, and with 1 input
        // gives 1 worker with 8.
        const int threads = items.size() == 1 ? jobs : 1;
        std::atomic<size_t> next{0};
        std::atomic<bool> stop{false};
        std::exception_ptr failure;
        // items.size() means no failure yet; keeping the lowest failed index reports the earliest
        // failing input among those that ran.
        size_t failed = items.size();
        int done = 0;
        std::optional<Progress> bar;
        if (items.size() > 1) {
            bar.emplace("scaling", int(items.size()));
            ctx.progress = &*bar;
        }
        const auto work = [&] {
            // Each worker keeps its own Scaler across the items it claims.
            std::optional<tovrin::Scaler> scaler;
            // stop is checked before claiming, so after a failure no new item starts while those
            // already running finish.
            for (size_t i; !stop && (i = next++) < items.size();) {
                try {
                    outputs[i] = ScaleItem(items[i], ctx, scaler, threads, items.size() == 1, 0, nullptr);
                } catch (...) {
                    std::lock_guard<std::mutex> hold(MessageLock());
                    if (i < failed) {
                        failure = std::current_exception();
                        failed = i;
                    }
                    stop = true;
                }
                // Counted under the message lock whether the item succeeded or failed.
                std::lock_guard<std::mutex> hold(MessageLock());
                if (bar) bar->Show(++done);
            }
        };
        std::vector<std::thread> helpers;
        for (size_t t = 1; t < workers; ++t) helpers.emplace_back(work);
        work();
        for (auto& h : helpers) h.join();
        if (bar) bar->Clear();
        ctx.progress = nullptr;
        // Rethrown only after every worker has joined; nothing has been committed yet.
        if (failure) std::rethrow_exception(failure);
    }

    std::vector<OutputFile*> all;
    for (auto& out : outputs) all.push_back(out.get());
    // Outputs are renamed into place only after every item succeeded; only then are the made
    // folders kept.
    OutputFile::CommitAll(all);
    guard.keep = true;
    const std::string what = ctx.entry.name + " " + std::to_string(ctx.entry.scale) + "x: wrote ";
    if (single)
        Say(ctx, what + (*single == "-" ? "standard output" : *single));
    else
        Say(ctx, what + std::to_string(items.size()) + (o.sequence ? " frames" : items.size() == 1 ? " picture" : " pictures") +
                     " to " + *o.outDir);
    return 0;
}

}  // namespace tool
