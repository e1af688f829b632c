// What loading and freeing a DLL costs, side by side in one process: each
// round times a run of LoadLibrary + FreeLibrary pairs of every DLL in
// turn, and the best round of each counts. The first DLL named on the
// command line is the reference the others are set against.
//
// This program imports kernel32 and the C runtime only, so every DLL pays
// for the system DLLs it brings in itself.
//
// usage: bench_load.exe NAME=PATH... (the first is the reference)
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "tools/bench/clock.h"

namespace {

constexpr int kRounds = 15;
constexpr int kPairs = 20;
constexpr int kMaxDlls = 8;

struct Dll {
    const char* name;
    const char* path;
    double best_ms;
};

// Milliseconds per pair over one run, or a negative value if a load failed.
double time_pairs(const char* path) {
    const double start = now_us();
    for (int i = 0; i < kPairs; ++i) {
        HMODULE module = LoadLibraryA(path);
        if (module == nullptr) return -1;
        FreeLibrary(module);
    }
    return (now_us() - start) / 1000.0 / kPairs;
}

}  // namespace

int main(int argc, char** argv) {
    Dll dlls[kMaxDlls];
    int count = 0;
    for (int i = 1; i < argc && count < kMaxDlls; ++i) {
        char* equals = std::strchr(argv[i], '=');
        if (equals == nullptr) {
            std::fprintf(stderr, "usage: bench_load NAME=PATH...\n");
            return 2;
        }
        *equals = '\0';
        dlls[count++] = Dll{argv[i], equals + 1, 0};
    }
    if (count == 0) {
        std::fprintf(stderr, "usage: bench_load NAME=PATH...\n");
        return 2;
    }

    for (int round = 0; round < kRounds; ++round) {
        // Each round starts with another DLL, so none always goes first.
        for (int k = 0; k < count; ++k) {
            Dll& dll = dlls[(round + k) % count];
            const double ms = time_pairs(dll.path);
            if (ms < 0) {
                std::fprintf(stderr, "cannot load %s: error %lu\n", dll.path, GetLastError());
                return 1;
            }
            if (round == 0 || ms < dll.best_ms) dll.best_ms = ms;
        }
    }

    std::printf("LoadLibrary + FreeLibrary, best of %d rounds of %d pairs, side by side\n", kRounds, kPairs);
    std::printf("  %-22s %10s %12s\n", "DLL", "ms/pair", "x reference");
    for (int k = 0; k < count; ++k) {
        std::printf("  %-22s %10.3f %12.2f\n", dlls[k].name, dlls[k].best_ms, dlls[k].best_ms / dlls[0].best_ms);
    }
    return 0;
}
