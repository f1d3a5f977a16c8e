// Where the command's outputs go, and how they get there without harm:
// a regular file (new, existing or reached through symbolic links) is
// written under a short temporary name in its own folder and renamed into
// place only when every output of the run is complete; anything else that
// exists (standard output, a device, a FIFO) is opened and written directly,
// never replaced.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tovrin/host.hpp"

namespace tool {

// A write into a pipe whose reader has gone: the command ends as SIGPIPE
// would end it, without a message.
struct BrokenPipe : tovrin::Error {
    using tovrin::Error::Error;
};

// What an output path names once symbolic links are followed.
struct OutputTarget {
    std::string path;        // as given, for messages
    std::string file;        // the file to replace or create (links followed)
    bool standardOutput = false;  // "-"
    bool direct = false;     // an existing file that is not a regular one
    bool exists = false;
    dev_t device = 0;        // identity of the existing file
    ino_t inode = 0;
};

// Throws an Error for a folder, a path through a missing folder or too many
// links.
OutputTarget ResolveOutput(const std::string& path);

// One output being written. A temporary file is removed by the destructor
// unless committed, and by the signal handling of signals.h on SIGINT,
// SIGTERM, SIGHUP and SIGPIPE.
class OutputFile {
public:
    explicit OutputFile(const OutputTarget& target);
    explicit OutputFile(const std::string& path) : OutputFile(ResolveOutput(path)) {}
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    const std::string& path() const { return target_.path; }
    // Writes all of `data`; false on failure, with the cause kept for Fail().
    bool Write(const void* data, size_t size);
    // Flushes and closes; throws an Error naming the cause ("No space left
    // on device") when anything failed.
    void Close();
    // Throws the Error for a failed write, with `detail` when the cause is
    // not a system error.
    [[noreturn]] void Fail(const std::string& detail = "");

    // Renames every closed temporary file into place, all under the lock the
    // signal handling takes, so that a signal leaves all or none of them.
    static void CommitAll(const std::vector<OutputFile*>& outputs);
    void Commit() { CommitAll({this}); }

private:
    OutputTarget target_;
    std::string temp_;  // empty for direct outputs
    FILE* file_ = nullptr;
    int error_ = 0;     // errno of the first failed write
    bool committed_ = false;
};

// Removes every temporary file still registered; async-signal-unsafe, for
// the signal thread, which holds the registry lock while it runs and never
// returns it.
[[noreturn]] void RemoveTemporariesAndExit(int status);

// Folders made for outputs (with their parents), removed again when a run
// fails, so that it leaves nothing behind; only the ones it created, and only
// when empty.
class CreatedDirs {
public:
    void Make(const std::string& dir);
    void RemoveAll();

private:
    std::vector<std::string> made_;
};

}  // namespace tool
