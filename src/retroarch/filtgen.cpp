// Writes one .filt file per row of the module's table into a directory:
//   tovrin_retroarch_filters MODULE DIRECTORY
// Run at build time, so the files always match the table.
#include <cstdio>
#include <fstream>
#include <string>

#include "retroarch/filter_files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MODULE DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        const tovrin::Library library(argv[1]);
        for (const tovrin::Entry& entry : library.entries()) {
            const std::string path = std::string(argv[2]) + "/" + tovrin::retroarch::FilterFileName(library, entry);
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << tovrin::retroarch::FilterFileText(entry);
            if (!file.flush()) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const tovrin::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
