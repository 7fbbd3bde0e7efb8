// Mapping Windows paths to host paths against a bare realpath of the same host path in the
// same run: a relative path (the working folder mapped back to its drive first) and a path on a
// drive letter.
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include "hostpath.h"
#include "paired.h"

namespace {

constexpr int kMappings = 1000;
const char kRelative[] = "sub/deeper/file.txt";

// A folder holding sub/deeper/file.txt, made the working folder for the run.
const std::string& WorkingFolder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "gf-bench-paths-XXXXXX");
        if (mkdtemp(path.data()) == nullptr)
            return std::string();
        std::filesystem::create_directories(path + "/sub/deeper");
        FILE* file = fopen((path + "/" + kRelative).c_str(), "w");
        if (file != nullptr)
            fclose(file);
        static std::string removed = path;
        std::atexit([] { std::filesystem::remove_all(removed); });
        return chdir(path.c_str()) == 0 ? path : std::string();
    }();
    return folder;
}

void MapBesideRealpath(benchmark::State& state, const std::u16string& windows) {
    std::optional<platform::HostPath> mapped = platform::ToHostPath(windows.c_str());
    char resolved[PATH_MAX];
    if (!mapped || realpath(kRelative, resolved) == nullptr ||
        mapped->host != WorkingFolder() + "/" + kRelative) {
        state.SkipWithError("the path does not map to the working folder's file");
        return;
    }
    bench::Paired(
        state,
        [&] {
            for (int i = 0; i < kMappings; ++i)
                benchmark::DoNotOptimize(realpath(kRelative, resolved));
        },
        [&] {
            for (int i = 0; i < kMappings; ++i)
                benchmark::DoNotOptimize(platform::ToHostPath(windows.c_str()));
        });
}

void BM_MapRelativePath(benchmark::State& state) {
    if (WorkingFolder().empty())
        return state.SkipWithError("no working folder");
    MapBesideRealpath(state, u"sub\\deeper\\file.txt");
}
PAIRED_BENCHMARK(BM_MapRelativePath);

void BM_MapDrivePath(benchmark::State& state) {
    if (WorkingFolder().empty())
        return state.SkipWithError("no working folder");
    MapBesideRealpath(state, platform::ToWindowsPath(WorkingFolder()) + u"\\sub\\deeper\\file.txt");
}
PAIRED_BENCHMARK(BM_MapDrivePath);

} // namespace
