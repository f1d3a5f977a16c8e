// Loading the module and finding entries in its table.
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "host/module.h"
#include "tovrin/host.hpp"

#ifndef TOVRIN_INSTALL_LIBDIR
#define TOVRIN_INSTALL_LIBDIR ""
#endif
#ifndef TOVRIN_MULTIARCH
#define TOVRIN_MULTIARCH ""
#endif

namespace tovrin {
namespace {

// Every module loaded through a Library, by the loader's handle, which stays
// the same while the module stays loaded. The record outlives its Module
// while someone else keeps the module loaded, so the load entry runs once
// per loaded module however many Libraries come and go, and never twice at
// once: it rewrites tables that running routines read.
struct LoadedModule {
    std::weak_ptr<detail::Module> module;
    const ScalerEntry* table = nullptr;
};

std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::map<void*, LoadedModule>& Registry() {
    static std::map<void*, LoadedModule> loaded;
    return loaded;
}

}  // namespace

namespace detail {

Module::~Module() {
    if (!handle) return;
    const std::lock_guard<std::mutex> lock(RegistryLock());
    if (auto unload = reinterpret_cast<void (*)()>(dlsym(handle, "Tovrin_Unload"))) unload();
    dlclose(handle);
    // Still loaded (by the host itself, or by a Library made meanwhile): the
    // table stays valid and the load entry must not run again.
    if (void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(still);
        if (still == handle) return;
    }
    Registry().erase(handle);
}

std::shared_ptr<const Module> LoadedModuleOf(BlitProc routine, int* row) {
    const std::lock_guard<std::mutex> lock(RegistryLock());
    for (const auto& [handle, loaded] : Registry()) {
        auto module = loaded.module.lock();
        if (!module || !loaded.table) continue;
        for (const ScalerEntry* r = loaded.table; r->scale != 0; ++r)
            if (r->routine == routine) {
                *row = int(r - loaded.table);
                return module;
            }
    }
    return nullptr;
}

}  // namespace detail

namespace {

bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// The form names are compared in: lower case, without spaces, dashes,
// underscores or per cent signs, and without a "pct" after a number, so
// that "Horizontal 50%", "horizontal-50pct" and "Horizontal50" are one name.
std::string NameKey(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (std::isspace(c) || c == '-' || c == '_' || c == '%') continue;
        const auto lower = [&](size_t at) { return at < s.size() ? std::tolower(static_cast<unsigned char>(s[at])) : 0; };
        if (!out.empty() && std::isdigit(static_cast<unsigned char>(out.back())) && lower(i) == 'p' &&
            lower(i + 1) == 'c' && lower(i + 2) == 't' && !std::isalpha(lower(i + 3))) {
            i += 2;
            continue;
        }
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Edits (insert, delete, replace, swap two neighbours) from one key to the
// other.
size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Up to three of `names` nearest to `wanted` (nearest first, then in table
// order), or none when even the nearest is too far to be a slip.
std::vector<std::string> Nearest(std::string_view wanted, const std::vector<std::string>& names) {
    const std::string key = NameKey(wanted);
    const size_t limit = std::max<size_t>(2, key.size() / 3);
    std::vector<std::pair<size_t, size_t>> ranked;  // distance, index
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t d = EditDistance(key, NameKey(names[i]));
        if (d <= limit) ranked.push_back({d, i});
    }
    std::stable_sort(ranked.begin(), ranked.end());
    std::vector<std::string> out;
    for (size_t i = 0; i < ranked.size() && i < 3; ++i) out.push_back(names[ranked[i].second]);
    return out;
}

// "did you mean "A", "B" or "C"?"
std::string DidYouMean(const std::vector<std::string>& names) {
    std::string out = "did you mean ";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += i + 1 == names.size() ? " or " : ", ";
        out += "\"" + names[i] + "\"";
    }
    return out + "?";
}

std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ", ";
        out += item;
    }
    return out;
}

// The same question the module asks at load, answered by the platform
// library it imports (reachable through the module's handle).
bool QueryVectorUnit(void* handle) {
    using Query = int16_t (*)(uint32_t, int32_t*);
    auto gestalt = reinterpret_cast<Query>(dlsym(handle, "Gestalt"));
    int32_t response = 0;
    return gestalt && gestalt(0x70706366, &response) == 0 && (response & 0x10);
}

// The folder of the shared library this code was loaded as, when it was
// loaded by an absolute path; empty when it is linked into the program.
std::string SharedLibraryFolder() {
    struct Search {
        uintptr_t address;
        std::string name;
    } search{reinterpret_cast<uintptr_t>(&Library::DefaultModulePath), ""};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            auto* s = static_cast<Search*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const auto& segment = info->dlpi_phdr[i];
                const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                if (segment.p_type == PT_LOAD && s->address >= start && s->address < start + segment.p_memsz) {
                    s->name = info->dlpi_name ? info->dlpi_name : "";  // "" for the program itself
                    return 1;
                }
            }
            return 0;
        },
        &search);
    if (search.name.empty() || search.name[0] != '/') return "";
    return search.name.substr(0, search.name.rfind('/') + 1);
}

}  // namespace

std::string Library::DefaultModulePath() {
    const std::string name = "libtovrin.so";
    // Never the working folder nor any relative path: a module planted where
    // someone happens to run a program must not run.
    if (const char* chosen = std::getenv("TOVRIN_MODULE"); chosen && *chosen) {
        if (chosen[0] != '/')
            throw Error("TOVRIN_MODULE is \"" + std::string(chosen) + "\"; it must be an absolute path");
        return chosen;
    }
    // The program's own folder, as the kernel knows it: argv[0] or dladdr
    // give the bare name a program was started by through PATH.
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length > 0 && exe[0] == '/') {
        const std::string path(exe, size_t(length));
        const std::string dir = path.substr(0, path.rfind('/') + 1);
        const std::string up = dir.size() > 1 ? dir.substr(0, dir.rfind('/', dir.size() - 2) + 1) : dir;
        for (const std::string& candidate :
             {dir + name, up + "lib/" + name, up + "lib/" TOVRIN_MULTIARCH "/" + name})
            if (Readable(candidate)) return candidate;
    }
    // A host library of its own, installed beside the module.
    if (const std::string own = SharedLibraryFolder(); !own.empty() && Readable(own + name)) return own + name;
    const std::string installed = std::string(TOVRIN_INSTALL_LIBDIR) + "/" + name;
    if (installed[0] == '/') return installed;  // the error then names it
    throw Error("cannot find the scaler module " + name + " beside the program; set TOVRIN_MODULE");
}

Library::Library() : Library(DefaultModulePath()) {}

Library::Library(const std::string& modulePath) {
    void* handle = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        throw Error("cannot load the scaler module " + modulePath + ": " + (why ? why : "unknown error"));
    }
    {
        const std::lock_guard<std::mutex> lock(RegistryLock());
        LoadedModule& loaded = Registry()[handle];
        if (auto existing = loaded.module.lock()) {
            dlclose(handle);  // the existing Module holds it loaded
            module_ = existing;
        } else {
            auto load = reinterpret_cast<const ScalerEntry* (*)()>(dlsym(handle, "Tovrin_Load"));
            if (!load || (!loaded.table && !(loaded.table = load()))) {
                Registry().erase(handle);
                dlclose(handle);
                throw Error(load ? modulePath + ": Tovrin_Load returned no table"
                                 : modulePath + " is not a scaler module: it has no Tovrin_Load");
            }
            std::shared_ptr<detail::Module> module;
            try {
                module = std::make_shared<detail::Module>();
            } catch (...) {
                dlclose(handle);
                throw;
            }
            module->path = modulePath;
            module->handle = handle;
            module->table = loaded.table;
            module->vectorUnit = QueryVectorUnit(handle);
            loaded.module = module;
            module_ = module;
        }
    }
    for (const ScalerEntry* e = module_->table; e->scale != 0; ++e) {
        Entry entry;
        entry.name.assign(e->name, strnlen(e->name, sizeof e->name));
        entry.scale = e->scale;
        entry.row = static_cast<int>(e - module_->table);
        entry.routine = e->routine;
        entry.module = module_;
        entries_.push_back(std::move(entry));
    }
}

const std::string& Library::path() const { return module_->path; }

const std::vector<Entry>& Library::entries() const { return entries_; }

bool Library::vectorUnit() const { return module_->vectorUnit; }

std::vector<std::string> Library::names() const {
    std::vector<std::string> out;
    for (const auto& e : entries_)
        if (std::find(out.begin(), out.end(), e.name) == out.end()) out.push_back(e.name);
    return out;
}

std::vector<int> Library::scales(std::string_view name) const {
    std::vector<int> out;
    const std::string wanted = NameKey(name);
    for (const auto& e : entries_)
        if (NameKey(e.name) == wanted) out.push_back(e.scale);
    return out;
}

Entry Library::find(std::string_view name, int scale) const {
    const std::string wanted = NameKey(name);
    std::vector<const Entry*> rows;
    for (const auto& e : entries_)
        if (NameKey(e.name) == wanted) rows.push_back(&e);
    if (rows.empty()) {
        const std::vector<std::string> near = Nearest(name, names());
        throw Error("unknown scaler \"" + std::string(name) + "\"; " +
                    (near.empty() ? "the scalers are: " + Join(names()) : DidYouMean(near)));
    }
    if (scale == 0) {
        scale = rows.front()->scale;
        for (const Entry* e : rows)
            if (e->scale > 1) { scale = e->scale; break; }
    }
    for (const Entry* e : rows)
        if (e->scale == scale) return *e;
    std::vector<std::string> offered, others;
    for (const Entry* e : rows) offered.push_back(std::to_string(e->scale));
    for (const auto& e : entries_)
        if (e.scale == scale && std::find(others.begin(), others.end(), e.name) == others.end()) others.push_back(e.name);
    const std::vector<std::string> near = Nearest(name, others);
    throw Error("\"" + rows.front()->name + "\" has no scale " + std::to_string(scale) + "; it offers " + Join(offered) +
                (near.empty() ? "" : "; " + DidYouMean(near)));
}

}  // namespace tovrin
