// `globalfunc import` and `globalfunc info` end to end (Linux): a sample handset dump made by
// scripts/sample-dump, brought in by the real program in this test's own session (fresh
// prefix and home), and every file of the library compared with its source.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include "fixtures.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

class Child {
public:
    // Starts a program (the tool unless named) with its output in files of `folder`.
    Child(const std::vector<std::string>& arguments, const std::string& folder,
          const char* program = GLOBALFUNC_TOOL)
        : m_out(folder + "/out.txt"), m_err(folder + "/err.txt") {
        std::vector<std::string> command = {program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& argument : command)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    void Signal(int signal) const { kill(m_pid, signal); }
    Result Wait() {
        Result result;
        int status = 0;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid)
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_pid = -1;
        result.out = Read(m_out);
        result.err = Read(m_err);
        return result;
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t m_pid = -1;
    std::string m_out, m_err;
};

// Where each file of the sample dump belongs, by its place under the library's folders.
struct Placement {
    const char* source; // under the card
    const char* placed; // under the library
};

constexpr Placement kPlacements[] = {
    {"DCIM/100PHOTO/IMG_0001.jpg", "Pictures/IMG_0001.jpg"},
    {"DCIM/100PHOTO/Łódź.png", "Pictures/~ód~.png"}, // 1252 has "ó" and neither "Ł" nor "ź"
    {"DCIM/100PHOTO/한글.png", "Pictures/~~.png"},
    {"DCIM/101PHOTO/IMG_0001.jpg", "Pictures/IMG_0001(1).jpg"}, // the name was taken
    // DCIM/101PHOTO/IMG_0002.jpg is DCIM/100PHOTO/IMG_0001.jpg again: a duplicate.
    {"Sounds/song.wav", "Music/song.mp3"},   // an MP3 stream
    {"Sounds/voice.mp4", "Music/voice.mp4"}, // sound only
    {"Themes/theme.mmk", "Handset/theme.mmk"},
    {"Videos/clip.mp4", "Videos/clip.mp4"},
};

// Every regular file under a folder, by its path relative to it, with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[fs::relative(entry.path(), folder).string()] = Child::Read(entry.path());
    return files;
}

fs::file_time_type ModificationTime(const std::string& path) {
    std::error_code ignored;
    return fs::last_write_time(path, ignored);
}

// A host path as the tool prints it.
std::string Windows(std::string host) {
    std::replace(host.begin(), host.end(), '/', '\\');
    return "Z:" + host;
}

// The JSON report's counts for one category.
std::string Counts(const char* category, int files, int renamed, int duplicates, int failed) {
    char pattern[256];
    std::snprintf(pattern, sizeof pattern,
                  "\"%s\":\\{\"files\":%d,\"bytes\":[0-9]+,\"size\":\"[^\"]*\","
                  "\"renamed\":%d,\"duplicates\":%d,\"failed\":%d\\}",
                  category, files, renamed, duplicates, failed);
    return pattern;
}

// (source, action, destination) of every file the report names, in its order.
std::vector<std::string> Actions(const std::string& report) {
    static const std::regex file(
        R"re(\{"source":"([^"]*)","category":[^,]*,"action":"([^"]*)"(,"destination":"([^"]*)")?)re");
    std::vector<std::string> actions;
    for (auto match = std::sregex_iterator(report.begin(), report.end(), file);
         match != std::sregex_iterator(); ++match) {
        std::string action = (*match)[1].str() + " " + (*match)[2].str() + " " + (*match)[4].str();
        // The paths' backslashes, escaped in JSON.
        for (size_t at = 0; (at = action.find("\\\\", at)) != std::string::npos; ++at)
            action.erase(at, 1);
        actions.push_back(action);
    }
    return actions;
}

// The tool's home while the object lives: HOME and the XDG folders moved into `folder`, which
// holds nothing yet, as a new user's home on a system without a desktop. An empty folder
// keeps the session's home.
class Home {
public:
    explicit Home(const std::string& folder) {
        if (folder.empty())
            return;
        fs::create_directories(folder);
        for (const auto& [name, value] : {std::pair<const char*, std::string>{"HOME", folder},
                                          {"XDG_CONFIG_HOME", folder + "/.config"},
                                          {"XDG_DATA_HOME", folder + "/.local/share"}}) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name,
                                 old != nullptr ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }
    ~Home() {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

class ImportTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fixtures::Run({SAMPLE_DUMP, Card()})); }

    std::string Card() const { return m_folder / "card"; }
    std::string Library() const { return m_folder / "library"; }

    Result Run(std::vector<std::string> arguments) {
        Child child(arguments, m_folder.Path());
        return child.Wait();
    }
    Result Import(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "import");
        return Run(arguments);
    }

    // The library holds exactly `placements` and `extra`, each file with its source's bytes
    // and time.
    void ExpectLibrary(const std::string& library, const std::vector<Placement>& placements,
                       const std::map<std::string, std::string>& extra = {}) {
        std::map<std::string, std::string> expected = extra;
        for (const Placement& placement : placements) {
            expected[placement.placed] = Child::Read(Card() + "/" + placement.source);
            // To the 100 ns of a Windows file time.
            auto drift = ModificationTime(Card() + "/" + placement.source) -
                         ModificationTime(library + "/" + placement.placed);
            EXPECT_TRUE(drift >= fs::file_time_type::duration::zero() &&
                        drift < std::chrono::nanoseconds(100))
                << placement.placed;
        }
        std::map<std::string, std::string> found = Files(library);
        // The copies' work folders are gone with the copies.
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(library, ignored))
            EXPECT_NE(entry.path().filename(), ".globalfunc-import") << entry.path();
        for (const auto& [name, bytes] : expected) {
            SCOPED_TRACE(name);
            ASSERT_EQ(found.count(name), 1u);
            EXPECT_TRUE(found[name] == bytes);
        }
        for (const auto& [name, bytes] : found)
            EXPECT_EQ(expected.count(name), 1u) << "unexpected " << name;
    }

    fixtures::HostFolder m_folder;
};

const std::vector<Placement> kSample(std::begin(kPlacements), std::end(kPlacements));

TEST_F(ImportTest, PutsEveryFileInItsFolderUnderTheExpectedName) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    struct {
        const char* name;
        std::string source;
        std::vector<std::string> options;
        std::string library;
        std::string home; // empty: the session's
    } cases[] = {
        // The user's own folders; handset content goes to Documents\Handset.
        {"the user's folders", Card(), {}, std::string(home), ""},
        // No user-dirs.dirs and no Documents: the standard folders are made.
        {"the folders of a new home", Card(), {}, m_folder / "new-home", m_folder / "new-home"},
        {"--into", Card(), {"--into", Library()}, Library(), ""},
        {"--into a folder whose parents are missing too",
         Card(),
         {"--into", m_folder / "new/library"},
         m_folder / "new/library",
         ""},
        {"Windows paths",
         Windows(Card()),
         {"--into", Windows(m_folder / "windows")},
         m_folder / "windows",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {c.source, "--json"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        Result result;
        {
            Home moved(c.home);
            result = Import(arguments);
        }
        ASSERT_EQ(result.status, 0) << result.out << result.err;
        EXPECT_EQ(result.err.find("cannot"), std::string::npos) << result.err;
        for (const std::string& counts :
             {Counts("pictures", 4, 3, 1, 0), Counts("videos", 1, 0, 0, 0),
              Counts("sounds", 2, 1, 0, 0), Counts("handset", 1, 0, 0, 0)})
            EXPECT_TRUE(std::regex_search(result.out, std::regex(counts))) << counts << "\n"
                                                                           << result.out;
        // The link out of the card and the text file are reported and left alone.
        EXPECT_NE(result.out.find("\"left alone\":2"), std::string::npos) << result.out;
        std::string library = c.library;
        std::vector<Placement> placements = kSample;
        if (c.options.empty()) {
            // Handset content lies under Documents; compare the four folders alone.
            for (Placement& placement : placements)
                if (std::string(placement.placed).rfind("Handset/", 0) == 0)
                    placement.placed = "Documents/Handset/theme.mmk";
            std::map<std::string, std::string> all = Files(library);
            for (const auto& [name, bytes] : all) {
                bool inLibrary = name.rfind("Pictures/", 0) == 0 || name.rfind("Videos/", 0) == 0 ||
                                 name.rfind("Music/", 0) == 0 ||
                                 name.rfind("Documents/Handset/", 0) == 0;
                EXPECT_TRUE(!inLibrary ||
                            std::any_of(placements.begin(), placements.end(),
                                        [&](const Placement& p) { return name == p.placed; }))
                    << "unexpected " << name;
            }
            for (const Placement& placement : placements)
                EXPECT_TRUE(Child::Read(library + "/" + placement.placed) ==
                            Child::Read(Card() + "/" + placement.source))
                    << placement.placed;
        } else {
            ExpectLibrary(library, placements);
        }
    }
}

TEST_F(ImportTest, ASecondImportCopiesNothing) {
    ASSERT_EQ(Import({Card(), "--into", Library()}).status, 0);
    std::map<std::string, std::string> first = Files(Library());
    Result again = Import({Card(), "--into", Library(), "--json"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    for (const std::string& counts : {Counts("pictures", 0, 0, 5, 0), Counts("videos", 0, 0, 1, 0),
                                      Counts("sounds", 0, 0, 2, 0), Counts("handset", 0, 0, 1, 0)})
        EXPECT_TRUE(std::regex_search(again.out, std::regex(counts))) << counts << "\n"
                                                                      << again.out;
    EXPECT_TRUE(Files(Library()) == first);
    ExpectLibrary(Library(), kSample);
}

TEST_F(ImportTest, NeverOverwritesWhatTheLibraryHolds) {
    // Files of the user under the names the card's files want, one of them read-only.
    struct {
        const char* name;
        bool readOnly;
    } present[] = {
        {"Pictures/IMG_0001.jpg", false},
        {"Pictures/IMG_0001(1).jpg", true},
        {"Music/song.mp3", true},
        {"Videos/clip.mp4", false},
    };
    std::map<std::string, std::string> mine;
    for (const auto& file : present) {
        std::string path = Library() + "/" + file.name;
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "the user's own " << file.name;
        if (file.readOnly)
            chmod(path.c_str(), 0444);
        mine[file.name] = Child::Read(path);
    }
    Result result = Import({Card(), "--into", Library()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::vector<Placement> placements = {
        {"DCIM/100PHOTO/IMG_0001.jpg", "Pictures/IMG_0001(2).jpg"},
        {"DCIM/100PHOTO/Łódź.png", "Pictures/~ód~.png"},
        {"DCIM/100PHOTO/한글.png", "Pictures/~~.png"},
        {"DCIM/101PHOTO/IMG_0001.jpg", "Pictures/IMG_0001(3).jpg"},
        {"Sounds/song.wav", "Music/song(1).mp3"},
        {"Sounds/voice.mp4", "Music/voice.mp4"},
        {"Themes/theme.mmk", "Handset/theme.mmk"},
        {"Videos/clip.mp4", "Videos/clip(1).mp4"},
    };
    ExpectLibrary(Library(), placements, mine);
}

// A video big enough that a kill can land in the middle of its copy, among the first files
// of the card, so that others still wait when it is copied.
constexpr Placement kBigVideo = {"DCIM/100PHOTO/MOV_0001.avi", "Videos/MOV_0001.avi"};
constexpr std::uintmax_t kBig = 192u << 20;

void AddBigVideo(const std::string& card) {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + i / 251);
    std::ofstream out(card + "/" + kBigVideo.source, std::ios::binary);
    for (std::uintmax_t done = 0; done < kBig; done += block.size()) {
        block[0] = static_cast<char>(done >> 20);
        out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
}

// The copies in progress for a folder.
std::vector<fs::path> PartialCopies(const std::string& folder) {
    std::vector<fs::path> partial;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder + "/.globalfunc-import", ignored))
        if (entry.path().filename().string().find(".partial") != std::string::npos)
            partial.push_back(entry.path());
    return partial;
}

// True once the big video's copy is under way (a megabyte copied), within ten seconds.
bool WaitForTheBigCopy(const std::string& folder) {
    for (int i = 0; i < 20000; ++i) {
        for (const fs::path& path : PartialCopies(folder)) {
            std::error_code ignored;
            std::uintmax_t size = fs::file_size(path, ignored);
            if (!ignored && size > (1u << 20) && size < kBig)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

TEST_F(ImportTest, AnInterruptedRunLeavesNothingHalfCopiedAndTheNextFinishes) {
    AddBigVideo(Card());
    std::vector<Placement> complete = kSample;
    complete.push_back(kBigVideo);
    std::vector<std::string> arguments = {"import", Card(), "--into", Library()};
    std::string videos = Library() + "/Videos";
    // Every file under a final name is whole, whatever the moment of the kill.
    auto expectNothingHalfCopied = [&] {
        for (const auto& [name, bytes] : Files(Library())) {
            if (name.find(".partial") != std::string::npos)
                continue;
            auto placement = std::find_if(complete.begin(), complete.end(),
                                          [&](const Placement& p) { return name == p.placed; });
            ASSERT_NE(placement, complete.end()) << name;
            EXPECT_TRUE(bytes == Child::Read(Card() + "/" + placement->source)) << name;
        }
    };
    {
        // Ctrl+C: the copy under way is given up and removed; it and the rest wait for the
        // next run.
        SCOPED_TRACE("interrupted in the middle of the big copy");
        Child child(arguments, m_folder.Path());
        ASSERT_TRUE(WaitForTheBigCopy(videos));
        child.Signal(SIGINT);
        Result result = child.Wait();
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_NE(result.out.find("interrupted: "), std::string::npos) << result.out;
        EXPECT_TRUE(PartialCopies(videos).empty());
        EXPECT_FALSE(fs::exists(Library() + "/" + kBigVideo.placed));
        expectNothingHalfCopied();
    }
    {
        SCOPED_TRACE("killed in the middle of the big copy");
        Child child(arguments, m_folder.Path());
        ASSERT_TRUE(WaitForTheBigCopy(videos));
        child.Signal(SIGKILL);
        EXPECT_EQ(child.Wait().status, 128 + SIGKILL);
        EXPECT_EQ(PartialCopies(videos).size(), 1u);
        EXPECT_FALSE(fs::exists(Library() + "/" + kBigVideo.placed));
        expectNothingHalfCopied();
    }
    for (int delay : {0, 5, 20, 60}) {
        SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
        Child child(arguments, m_folder.Path());
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        child.Signal(SIGKILL);
        child.Wait();
        expectNothingHalfCopied();
    }
    Result last = Run(arguments);
    ASSERT_EQ(last.status, 0) << last.out << last.err;
    ExpectLibrary(Library(), complete);
}

// Root writes into folders without write permission, so for root the library is a read-only
// mount in a mount namespace of the tool's own; for anyone else a folder without write bits.
Result ImportIntoReadOnly(const std::string& card, const std::string& library,
                          const std::string& folder) {
    std::vector<std::string> command = {"import", card, "--into", library, "--json"};
    if (geteuid() != 0) {
        for (const auto& entry : fs::directory_iterator(library))
            chmod(entry.path().c_str(), 0555);
        return Child(command, folder).Wait();
    }
    std::vector<std::string> wrapped = {
        "--mount", "sh",
        "-c",      "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
        library,   GLOBALFUNC_TOOL};
    wrapped.insert(wrapped.end(), command.begin(), command.end());
    return Child(wrapped, folder, "unshare").Wait();
}

TEST_F(ImportTest, AReadOnlyLibraryFailsEachFileAndLosesNothing) {
    for (const char* folder : {"Pictures", "Videos", "Music", "Handset"})
        fs::create_directories(Library() + "/" + folder);
    std::map<std::string, std::string> card = Files(Card());
    Result result = ImportIntoReadOnly(Card(), Library(), m_folder.Path());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    for (const std::string& counts : {Counts("pictures", 0, 0, 0, 5), Counts("videos", 0, 0, 0, 1),
                                      Counts("sounds", 0, 0, 0, 2), Counts("handset", 0, 0, 0, 1)})
        EXPECT_TRUE(std::regex_search(result.out, std::regex(counts))) << counts << "\n"
                                                                       << result.out;
    // One line on standard error for each file, saying where it could not go.
    size_t reported = 0;
    for (size_t at = 0; (at = result.err.find("cannot copy ", at)) != std::string::npos; ++at)
        ++reported;
    EXPECT_EQ(reported, 9u) << result.err;
    EXPECT_TRUE(Files(Card()) == card);
    EXPECT_TRUE(Files(Library()).empty());
}

// A library on a file system too small for the card (a tmpfs in a mount namespace, so root
// only): the run stops at the full disk with nothing half-copied, and once there is room the
// next run finishes the job. Each run's library is copied out before the namespace ends.
TEST_F(ImportTest, AFullDiskStopsTheRunAndTheNextFinishes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    fs::create_directories(Library());
    std::string script =
        "mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 9\n"
        "\"$0\" import \"$2\" --into \"$1\" --json >\"$3/first.json\" 2>\"$3/first.err\"\n"
        "echo $? >\"$3/first.status\"; cp -a \"$1\" \"$3/first\"\n"
        "mount -o remount,size=16m \"$1\" || exit 9\n"
        "\"$0\" import \"$2\" --into \"$1\" --json >\"$3/second.json\"\n"
        "echo $? >\"$3/second.status\"; cp -a \"$1\" \"$3/second\"\n";
    Result result =
        Child({"--mount", "sh", "-c", script, GLOBALFUNC_TOOL, Library(), Card(), m_folder.Path()},
              m_folder.Path(), "unshare")
            .Wait();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    std::string first = Child::Read(m_folder / "first.json");
    EXPECT_EQ(Child::Read(m_folder / "first.status"), "1\n") << first;
    EXPECT_NE(first.find("\"disk_full\":true"), std::string::npos) << first;
    EXPECT_NE(Child::Read(m_folder / "first.err").find("the disk is full"), std::string::npos);
    std::map<std::string, std::string> placed = Files(m_folder / "first");
    EXPECT_LT(placed.size(), std::size(kPlacements));
    for (const auto& [name, bytes] : placed) {
        // Nothing else, not even a copy in progress.
        auto placement = std::find_if(std::begin(kPlacements), std::end(kPlacements),
                                      [&](const Placement& p) { return name == p.placed; });
        ASSERT_NE(placement, std::end(kPlacements)) << name;
        EXPECT_TRUE(bytes == Child::Read(Card() + "/" + placement->source)) << name;
    }
    EXPECT_EQ(Child::Read(m_folder / "second.status"), "0\n")
        << Child::Read(m_folder / "second.json");
    ExpectLibrary(m_folder / "second", kSample);
}

TEST_F(ImportTest, ADryRunShowsWhatTheRunThenDoesAndChangesNothing) {
    Result plan = Import({Card(), "--into", Library(), "--dry-run", "--json"});
    ASSERT_EQ(plan.status, 0) << plan.out << plan.err;
    EXPECT_FALSE(fs::exists(Library()));
    Result run = Import({Card(), "--into", Library(), "--json"});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    std::vector<std::string> planned = Actions(plan.out), done = Actions(run.out);
    EXPECT_EQ(planned.size(), 11u);
    EXPECT_EQ(planned, done);
    EXPECT_NE(std::find(done.begin(), done.end(),
                        Windows(Card()) + "\\DCIM\\101PHOTO\\IMG_0002.jpg duplicate " +
                            Windows(Library()) + "\\Pictures\\IMG_0001.jpg"),
              done.end());
    // The plan as text: a line for each file.
    Result text = Import({Card(), "--into", Library(), "--dry-run"});
    EXPECT_NE(text.out.find("duplicate   " + Windows(Card()) + "\\Videos\\clip.mp4 = "),
              std::string::npos)
        << text.out;
}

TEST(ImportUsage, BadUsageIsStatusTwo) {
    fixtures::HostFolder folder;
    struct {
        std::vector<std::string> arguments;
        int status;
        const char* says; // on standard error, or on standard output for --help
    } cases[] = {
        {{"import"}, 2, "no source given"},
        {{"import", "--into"}, 2, "--into needs a folder"},
        {{"import", folder.Path(), "--into"}, 2, "--into needs a folder"},
        {{"import", folder.Path(), "--frobnicate"}, 2, "unknown option"},
        {{"import", "--help"}, 0, "Exit status: 0 every file placed"},
        {{"info"}, 2, "no file given"},
        {{"info", "--help"}, 0, "--json writes them"},
        // A source that is not there is a failure of the run, not of its usage.
        {{"import", folder / "missing", "--into", folder / "library"}, 1, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size() > 1 ? c.arguments[1] : c.arguments[0]);
        Child child(c.arguments, folder.Path());
        Result result = child.Wait();
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE((result.out + result.err).find(c.says), std::string::npos)
            << result.out << result.err;
    }
}

TEST_F(ImportTest, InfoDescribesEachFileThroughTheComponent) {
    struct {
        const char* file;
        std::vector<const char*> lines;
    } cases[] = {
        {"Sounds/song.wav",
         {"type        8", "category    sound (302)", "described   yes", "length      00:02",
          "video       none", "audio       mp3, ", "extension   should be mp3"}},
        {"Sounds/voice.mp4",
         {"type        7", "category    sound (302)", "video       none", "audio       aac, ",
          "extension   matches the content"}},
        {"Videos/clip.mp4",
         {"category    video (301)", "length      00:02",
          "video       mpeg4, 160x120, 25 frames/s"}},
        {"DCIM/100PHOTO/IMG_0001.jpg", {"type        2", "category    picture (300)"}},
        {"Other/readme.txt",
         {"category    unclassified (-1)", "size        0.01K, 0 KB, 1 KB", "described   no"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Result result = Run({"info", Card() + "/" + c.file});
        ASSERT_EQ(result.status, 0) << result.err;
        for (const char* line : c.lines)
            EXPECT_NE(result.out.find(std::string("\n") + line), std::string::npos) << line << "\n"
                                                                                    << result.out;
    }
    Result json = Run({"info", "--json", Card() + "/Sounds/song.wav", Card() + "/missing.mp3"});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"extension_matches\":false,\"proposed_extension\":\"mp3\""),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.err.find("cannot read " + Windows(Card()) + "\\missing.mp3"), std::string::npos)
        << json.err;
}

} // namespace
