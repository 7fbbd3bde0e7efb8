// `globalfunc import` beside the plainest way of doing its work, in the same run:
// - 10,000 small pictures beside `cp -n` of the same files (goal: ratio <= 2);
// - 1,000 sound files beside a bare avformat_find_stream_info of each (goal: ratio <= 1.5),
//   since every sound is asked about its content before it is placed.
// The tool runs in a scratch session (prefix, home), into a scratch library emptied, untimed,
// after every round.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include "paired.h"
extern "C" {
#include <libavformat/avformat.h>
}

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A scratch folder with a session of its own for the programs started from it.
class Scratch {
public:
    explicit Scratch(const char* tag) {
        std::string pattern =
            (fs::temp_directory_path() / (std::string("gf-bench-") + tag + "-XXXXXX")).string();
        m_path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        fs::create_directories(m_path + "/home/.config");
        fs::create_directories(m_path + "/home/.local/share");
        for (char** variable = environ; *variable != nullptr; ++variable)
            m_environment.push_back(*variable);
        for (const std::string& setting :
             {"GLOBALFUNC_PREFIX=" + m_path + "/prefix", "HOME=" + m_path + "/home",
              "XDG_CONFIG_HOME=" + m_path + "/home/.config",
              "XDG_DATA_HOME=" + m_path + "/home/.local/share"})
            m_environment.push_back(setting);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }

    // Runs a program to its end in the session; its output goes nowhere.
    int Run(std::vector<std::string> command) {
        std::vector<char*> argv, envp;
        for (std::string& word : command)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& setting : m_environment)
            envp.push_back(setting.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child;
        int status = -1;
        if (posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
            waitpid(child, &status, 0);
        posix_spawn_file_actions_destroy(&actions);
        return status;
    }

    std::string Card() const { return m_path + "/card"; }
    std::string Library() const { return m_path + "/library"; }
    void Import() { Run({GLOBALFUNC_TOOL, "import", Card(), "--into", Library()}); }
    // The component registered, as after the first run on a machine, and the library empty.
    void Prime() {
        fs::create_directories(Library());
        Import();
        Empty(Library());
    }

    // Empties a folder, keeping it.
    static void Empty(const std::string& folder) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder, ignored))
            fs::remove_all(entry.path(), ignored);
    }

private:
    std::string m_path;
    std::vector<std::string> m_environment;
};

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Each picture its own bytes and a size of its own between 2 and 12 KB, as a camera's small
// pictures differ.
void MakePictures(const std::string& folder, int count) {
    fs::create_directories(folder);
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
        std::string bytes(2048 + random() % 10240, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        char name[32];
        std::snprintf(name, sizeof name, "/IMG_%05d.jpg", i);
        Write(folder + name, bytes);
    }
}

// An ID3v2.3 tag holding one title, so that copies of one MP3 stream differ.
std::string TitleTag(const std::string& title) {
    std::string frame = "TIT2";
    uint32_t size = static_cast<uint32_t>(title.size() + 1);
    for (int shift : {24, 16, 8, 0})
        frame += static_cast<char>((size >> shift) & 0xFF);
    frame += std::string(2, '\0') + '\0' + title;
    std::string tag = "ID3";
    tag += '\3';
    tag += std::string(2, '\0');
    for (int shift : {21, 14, 7, 0})
        tag += static_cast<char>((frame.size() >> shift) & 0x7F);
    return tag + frame;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void MakeSounds(Scratch& scratch, const std::string& folder, int count) {
    fs::create_directories(folder);
    std::string tone = scratch.Path() + "/tone.mp3";
    scratch.Run({"ffmpeg", "-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=2", "-c:a", "libmp3lame", "-b:a", "64k", tone});
    std::string stream = ReadFile(tone);
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/tone_%04d.mp3", i);
        Write(folder + name, TitleTag("tone " + std::to_string(i)) + stream);
    }
}

void BM_ImportPictures(benchmark::State& state) {
    Scratch scratch("pictures");
    std::string copied = scratch.Path() + "/copied";
    MakePictures(scratch.Card(), 10000);
    fs::create_directories(copied);
    scratch.Prime();
    bench::Paired(
        state,
        [&] {
            scratch.Run({"sh", "-c", "cp -n \"$0\"/* \"$1\"", scratch.Card(), copied});
        },
        [&] { scratch.Import(); },
        [&] {
            Scratch::Empty(copied);
            Scratch::Empty(scratch.Library());
        });
}
PAIRED_BENCHMARK(BM_ImportPictures)->Iterations(3);

void BM_ImportSounds(benchmark::State& state) {
    Scratch scratch("sounds");
    MakeSounds(scratch, scratch.Card(), 1000);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(scratch.Card()))
        files.push_back(entry.path().string());
    scratch.Prime();
    bench::Paired(
        state,
        [&] {
            for (const std::string& file : files) {
                AVFormatContext* context = nullptr;
                if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) != 0)
                    continue;
                benchmark::DoNotOptimize(avformat_find_stream_info(context, nullptr));
                avformat_close_input(&context);
            }
        },
        [&] { scratch.Import(); }, [&] { Scratch::Empty(scratch.Library()); });
}
PAIRED_BENCHMARK(BM_ImportSounds)->Iterations(3);

} // namespace
