// Outputs written atomically beside their target, or directly into files
// that are not regular; the registry of temporary files.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "tovrin/host.hpp"

namespace tool {
namespace {

// Temporary files not yet renamed or removed. The lock is also held while a
// temporary file is created and while a run's outputs are renamed, so the
// signal thread sees every temporary file and never a half-committed run.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}
std::vector<std::string>& Registry() {
    static std::vector<std::string> temps;
    return temps;
}

void Forget(const std::string& temp) {
    auto& temps = Registry();
    temps.erase(std::remove(temps.begin(), temps.end(), temp), temps.end());
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

[[noreturn]] void CannotWrite(const std::string& path, int err) {
    if (err == EPIPE) throw BrokenPipe("cannot write " + path + ": " + std::strerror(err));
    throw tovrin::Error("cannot write " + path + ": " + std::strerror(err));
}

}  // namespace

OutputTarget ResolveOutput(const std::string& path) {
    OutputTarget t;
    t.path = path;
    if (path == "-") {
        t.standardOutput = t.direct = t.exists = true;
        return t;
    }
    std::string file = path;
    for (int links = 0;; ++links) {
        struct stat st {};
        if (lstat(file.c_str(), &st) != 0) {
            if (errno != ENOENT) CannotWrite(path, errno);
            // A new file (or a dangling link's target): its folder must exist.
            struct stat dir {};
            if (stat(Folder(file).c_str(), &dir) != 0) CannotWrite(path, errno);
            if (!S_ISDIR(dir.st_mode)) CannotWrite(path, ENOTDIR);
            t.file = file;
            return t;
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == 40) CannotWrite(path, ELOOP);
            char target[PATH_MAX];
            const ssize_t n = readlink(file.c_str(), target, sizeof target - 1);
            if (n < 0) CannotWrite(path, errno);
            const std::string next(target, size_t(n));
            // /dev/stdout and /dev/fd/N lead into /proc, whose links name open
            // files, pipes and sockets: never something to replace.
            char folder[PATH_MAX];
            const bool inProc = realpath(Folder(file).c_str(), folder) && std::strncmp(folder, "/proc/", 6) == 0;
            if (next.rfind("/proc/", 0) == 0 || inProc) {
                if (stat(path.c_str(), &st) != 0 && errno != ENOENT) CannotWrite(path, errno);
                t.file = path;
                t.direct = t.exists = true;
                t.device = st.st_dev;
                t.inode = st.st_ino;
                return t;
            }
            file = next[0] == '/' ? next : Folder(file) + "/" + next;
            continue;
        }
        if (S_ISDIR(st.st_mode)) CannotWrite(path, EISDIR);
        t.file = file;
        t.exists = true;
        t.direct = !S_ISREG(st.st_mode);
        t.device = st.st_dev;
        t.inode = st.st_ino;
        return t;
    }
}

OutputFile::OutputFile(const OutputTarget& target) : target_(target) {
    if (target.standardOutput) {
        const int fd = dup(STDOUT_FILENO);
        if (fd < 0 || !(file_ = fdopen(fd, "wb"))) CannotWrite("standard output", errno);
        return;
    }
    if (target.direct) {
        // A device, a FIFO or what /dev/stdout leads to: written in place.
        const int fd = open(target.file.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_TRUNC);
        if (fd < 0 || !(file_ = fdopen(fd, "wb"))) {
            const int err = errno;
            if (fd >= 0) close(fd);
            CannotWrite(target.path, err);
        }
        return;
    }
    struct stat old {};
    const bool replacing = target.exists && stat(target.file.c_str(), &old) == 0;
    // A short name, so that an output name as long as the file system allows
    // still leaves room for it.
    std::string temp = Folder(target.file) + "/.tovrin-XXXXXX";
    int fd;
    {
        std::lock_guard<std::mutex> hold(RegistryLock());
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) CannotWrite(target.path, errno);
        Registry().push_back(temp);
    }
    temp_ = temp;
    if (replacing) {
        // The file keeps its owner (where we may set it) and its mode.
        (void)!fchown(fd, old.st_uid, old.st_gid);
        fchmod(fd, old.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
    }
    file_ = fdopen(fd, "wb");
    if (!file_) {
        const int err = errno;
        close(fd);
        std::lock_guard<std::mutex> hold(RegistryLock());
        unlink(temp_.c_str());
        Forget(temp_);
        CannotWrite(target.path, err);
    }
}

OutputFile::~OutputFile() {
    if (file_) std::fclose(file_);
    if (!temp_.empty() && !committed_) {
        std::lock_guard<std::mutex> hold(RegistryLock());
        unlink(temp_.c_str());
        Forget(temp_);
    }
}

bool OutputFile::Write(const void* data, size_t size) {
    if (error_ || !file_) return false;
    if (std::fwrite(data, 1, size, file_) == size) return true;
    error_ = errno ? errno : EIO;
    return false;
}

void OutputFile::Fail(const std::string& detail) {
    if (error_ || detail.empty()) CannotWrite(target_.path, error_ ? error_ : EIO);
    throw tovrin::Error("cannot write " + target_.path + ": " + detail);
}

void OutputFile::Close() {
    if (!file_) return;
    errno = 0;
    if (std::fflush(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(file_) != 0 && !error_) error_ = errno ? errno : EIO;
    file_ = nullptr;
    if (error_) CannotWrite(target_.path, error_);
}

void OutputFile::CommitAll(const std::vector<OutputFile*>& outputs) {
    for (OutputFile* o : outputs) o->Close();
    std::lock_guard<std::mutex> hold(RegistryLock());
    for (OutputFile* o : outputs) {
        if (o->temp_.empty() || o->committed_) continue;
        if (std::rename(o->temp_.c_str(), o->target_.file.c_str()) != 0) CannotWrite(o->target_.path, errno);
        o->committed_ = true;
        Forget(o->temp_);
    }
}

void RemoveTemporariesAndExit(int status) {
    RegistryLock().lock();  // held for good: nothing new is created or renamed
    for (const std::string& temp : Registry()) unlink(temp.c_str());
    _exit(status);
}

void CreatedDirs::Make(const std::string& dir) {
    // Each missing folder from the top down, as mkdir -p does.
    std::vector<std::string> missing;
    std::string d = dir;
    while (d.size() > 1 && d.back() == '/') d.pop_back();
    while (!d.empty() && d != "/" && d != ".") {
        struct stat st {};
        if (stat(d.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) throw tovrin::Error("cannot write to " + d + ": not a directory");
            break;
        }
        if (errno != ENOENT) throw tovrin::Error("cannot write to " + d + ": " + std::strerror(errno));
        missing.push_back(d);
        d = d.substr(0, d.rfind('/') == std::string::npos ? 0 : d.rfind('/'));
        while (d.size() > 1 && d.back() == '/') d.pop_back();
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (mkdir(it->c_str(), 0777) != 0 && errno != EEXIST)
            throw tovrin::Error("cannot create " + *it + ": " + std::strerror(errno));
        made_.push_back(*it);
    }
    if (access(dir.c_str(), W_OK | X_OK) != 0)
        throw tovrin::Error("cannot write to " + dir + ": " + std::strerror(errno));
}

void CreatedDirs::RemoveAll() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(it->c_str());
    made_.clear();
}

}  // namespace tool
