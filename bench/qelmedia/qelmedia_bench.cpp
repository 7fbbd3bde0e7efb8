// The media-information component beside the bare library call on the same file, in the same
// run: GetAVInfo of a 10 MB MP4 (the bridge, COM and the component around FFmpeg) against
// FFmpeg's own avformat_open_input and avformat_find_stream_info, and GetMetaInfo of an MP3
// against TagLib's FileRef reading its tags.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <taglib/fileref.h>
#include <GlobalFunc.h>
#include "hostpath.h"
#include "own_prefix.h"
#include "paired.h"
extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// The media files, made by ffmpeg in a folder removed when the program ends, and the
// component registered in the run's own prefix.
const std::string& MediaFolder() {
    // The initialiser runs once, on the first call, and both benchmarks share its result. An empty
    // string is the failure value and is kept like any other, so after a failed setup every later
    // call reports failure without trying again.
    static const std::string folder = [] {
        std::string root = (std::filesystem::temp_directory_path() / "gf-bench-media-XXXXXX");
        // The prefix comes first because it is handed over through an environment variable, which
        // has to be set before the component is loaded and registered below. mkdtemp replaces the
        // X's in place, so it needs the string's own writable buffer.
        if (!bench::UseOwnPrefix() || mkdtemp(root.data()) == nullptr)
            return std::string();
        // An atexit handler is a plain function pointer, so its lambda cannot capture root and
        // needs a static copy. The copy is constructed before the handler is registered, so it is
        // destroyed only after the handler has run.
        static std::string removed = root;
        std::atexit([] { std::filesystem::remove_all(removed); });
        std::string make = "ffmpeg -v error -nostdin -y ";
        std::string tone = "-f lavfi -i sine=frequency=440:duration=";
        // Ten seconds at a target of 8 Mbit/s is about 80 Mbit, which gives the movie of roughly
        // 10 MB.
        if (std::system((make + "-f lavfi -i testsrc2=size=1280x720:rate=25:duration=10 " + tone +
                         "10 -c:v mpeg4 -b:v 8M -c:a aac " + root + "/movie.mp4")
                            .c_str()) != 0 ||
            std::system((make + tone + "30 -c:a libmp3lame -metadata title=Title -metadata " +
                         "artist=Artist -metadata album=Album " + root + "/song.mp3")
                            .c_str()) != 0)
            return std::string();
        HMODULE component = LoadLibraryW(
            reinterpret_cast<const WCHAR*>(platform::ToWindowsPath(QELMEDIA_MODULE).c_str()));
        // A library that did not load gives a null pointer here, just as a missing export does, so
        // the single test below covers both.
        auto* registerServer =
            component == nullptr
                ? nullptr
                : reinterpret_cast<HRESULT STDAPICALLTYPE (*)()>(
                      reinterpret_cast<void*>(GetProcAddress(component, "DllRegisterServer")));
        if (registerServer == nullptr || FAILED(registerServer()))
            return std::string();
        av_log_set_level(AV_LOG_QUIET);
        return root;
    }();
    return folder;
}

CString Windows(const std::string& host) {
    return CString(reinterpret_cast<const WCHAR*>(platform::ToWindowsPath(host).c_str()));
}

// The calling thread's apartment, as the library's callers keep one.
void EnterApartment() {
    // The benchmark library may enter a benchmark function several times on one thread; the
    // thread_local initialiser still calls CoInitializeEx once per thread.
    static thread_local HRESULT entered = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    (void)entered;
}

void BM_GetAVInfoOfAMovie(benchmark::State& state) {
    EnterApartment();
    // The first call makes the files and registers the component, which is slow, so it has to stay
    // ahead of the timed loop in Paired.
    if (MediaFolder().empty()) {
        state.SkipWithError("cannot make the media files or register the component");
        return;
    }
    std::string host = MediaFolder() + "/movie.mp4";
    CString path = Windows(host);
    QelMovieInfo streams = {};
    // One untimed call proves that the component really describes the movie. The loop below
    // ignores results, so without this check a failing call would be measured as a very fast one.
    if (GetAVInfo(&path, &streams) != 0 || !streams.bDescribed || !streams.bHasVideo) {
        state.SkipWithError("the component does not describe the movie");
        return;
    }
    bench::Paired(
        state,
        [&] {
            // With a null context avformat_open_input allocates one itself. When it fails there is
            // nothing left to close, so the close belongs inside the success branch.
            AVFormatContext* context = nullptr;
            if (avformat_open_input(&context, host.c_str(), nullptr, nullptr) == 0) {
                benchmark::DoNotOptimize(avformat_find_stream_info(context, nullptr));
                avformat_close_input(&context);
            }
        },
        [&] {
            // A fresh zeroed record for each iteration keeps one call from seeing what the
            // previous one filled in.
            QelMovieInfo described = {};
            benchmark::DoNotOptimize(GetAVInfo(&path, &described));
            benchmark::DoNotOptimize(described);
        });
}
PAIRED_BENCHMARK(BM_GetAVInfoOfAMovie);

void BM_GetMetaInfoOfASong(benchmark::State& state) {
    EnterApartment();
    if (MediaFolder().empty()) {
        state.SkipWithError("cannot make the media files or register the component");
        return;
    }
    std::string host = MediaFolder() + "/song.mp3";
    CString path = Windows(host);
    QelMovieInfo streams = {};
    QelMetaInfo tags = {};
    // The song was encoded with a title, so a null title means that the tags were not read, even
    // if the call reports success.
    if (GetMetaInfo(&path, &streams, &tags) != 0 || tags.pszTitle == nullptr) {
        state.SkipWithError("the component does not read the song's tags");
        return;
    }
    QelFreeMetaInfo(&tags);
    bench::Paired(
        state,
        [&] {
            // FileRef opens and parses the file in its constructor and lets it go in its
            // destructor, so the baseline half pays for all of that.
            TagLib::FileRef file(host.c_str());
            if (!file.isNull() && file.tag() != nullptr) {
                benchmark::DoNotOptimize(file.tag()->title());
                benchmark::DoNotOptimize(file.tag()->artist());
            }
        },
        [&] {
            QelMovieInfo described = {};
            QelMetaInfo read = {};
            benchmark::DoNotOptimize(GetMetaInfo(&path, &described, &read));
            // Freed inside the work rather than through Paired's untimed release, so the cost
            // counts towards work_ms, as FileRef's destructor counts towards the baseline.
            QelFreeMetaInfo(&read);
        });
}
PAIRED_BENCHMARK(BM_GetMetaInfoOfASong);

} // namespace
