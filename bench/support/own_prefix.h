// A prefix (drives and registry) of the run's own, so that a measurement neither needs nor
// changes the user's; removed when the program ends. Linux only, as the benchmarks are.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace bench {

inline bool UseOwnPrefix() {
    static const bool ready = [] {
        static std::string prefix =
            (std::filesystem::temp_directory_path() / "gf-bench-XXXXXX").string();
        if (mkdtemp(prefix.data()) == nullptr)
            return false;
        setenv("GLOBALFUNC_PREFIX", prefix.c_str(), 1);
        std::atexit([] { std::filesystem::remove_all(prefix); });
        return true;
    }();
    return ready;
}

} // namespace bench
