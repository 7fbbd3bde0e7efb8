// The dialog driver of the Linux build: zenity's chooser, found by its title and typed into
// with xdotool on the tests' own display. Every xdotool call runs under timeout(1).
#include "dialog_driver.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include "hostpath.h"
#include "prefix.h"
#include "test_support.h"

extern char** environ;

namespace {

// The status stays -1 when the program could not be started or was ended by a signal; otherwise it
// is the exit code.
struct Run {
    int status = -1;
    std::string output;
};

// Runs a program to its end and returns what it wrote to standard output. With 5 seconds, the
// words "xdotool key Escape" become "timeout -k 2 5 xdotool key Escape": a program that overruns
// gets a TERM, and a KILL two seconds later.
Run Command(std::vector<std::string> words, int seconds) {
    words.insert(words.begin(), {"timeout", "-k", "2", std::to_string(seconds)});
    Run run;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        return run;
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 1 survives the exec, while both original pipe ends close there
    // because of O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // This process has to give up its write end, or the read below would never see the end of the
    // output.
    close(output[1]);
    if (spawned == 0) {
        char buffer[4096];
        ssize_t got = 0;
        // The pipe is drained before waitpid, since a child with more output than the pipe holds
        // would block and never exit. A read interrupted by a signal is tried again.
        while ((got = read(output[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR))
            if (got > 0)
                run.output.append(buffer, static_cast<size_t>(got));
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    close(output[0]);
    return run;
}

std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Makes a regular expression that matches the title as a whole and literally: "Save (1)" becomes
// "^Save \(1\)$". Without it, a window whose title merely contains the text would match too.
std::string Anchored(const std::string& title) {
    std::string pattern = "^";
    for (char c : title) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern + "$";
}

// Each argument in /proc/<pid>/cmdline ends with a zero byte, so a word is complete when one is
// read. If the file cannot be opened the list is empty.
std::vector<std::string> CommandLineOf(const std::string& pid) {
    std::vector<std::string> words;
    FILE* file = std::fopen(("/proc/" + pid + "/cmdline").c_str(), "re");
    if (file == nullptr)
        return words;
    std::string word;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        if (c == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(c);
        }
    }
    std::fclose(file);
    return words;
}

// The first conversion only counts the UTF-16 units and the second fills the buffer. The length is
// given explicitly, so no terminator is converted and ReleaseBuffer has to be told the length.
CString Wide(const std::string& text) {
    int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    CString wide;
    WCHAR* buffer = wide.GetBuffer(units);
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), buffer, units);
    wide.ReleaseBuffer(units);
    return wide;
}

std::string HostPath(const CString& windows) {
    std::optional<platform::HostPath> host = platform::ToHostPath(windows);
    return host ? host->host : std::string();
}

// xdotool fails when asked the name of a window that no longer exists, which is how a closed
// dialog is noticed.
bool Open(const std::string& window) {
    return Command({"xdotool", "getwindowname", window}, 5).status == 0;
}

} // namespace

// Finds the chooser, reads what it proposes from its process's command line, then sends the answer
// until the window is gone. If the search fails, m_answered stays false and nothing is typed.
void DialogDriver::Drive() {
    std::string title = Anchored(ToUtf8(m_title));
    Run found = Command({"xdotool", "search", "--sync", "--onlyvisible", "--name", title}, 20);
    std::string window = FirstLine(found.output);
    if (found.status != 0 || window.empty())
        return;
    std::string pid = FirstLine(Command({"xdotool", "getwindowpid", window}, 5).output);
    bool save = false;
    for (const std::string& word : CommandLineOf(pid)) {
        save = save || word == "--save";
        // "--filename=/tmp/a/b.txt" proposes "b.txt"; a value ending in a slash names only a
        // folder and proposes nothing.
        if (word.rfind("--filename=", 0) == 0 && word.back() != '/')
            m_proposed = Wide(word.substr(word.rfind('/') + 1));
        // The option's prefix is 14 characters long. In "--file-filter=Pictures | *.bmp" the bar's
        // space is at 22, so 8 characters are taken: "Pictures". Later filters are passed over
        // because m_filter is already set.
        if (word.rfind("--file-filter=", 0) == 0 && m_filter.IsEmpty())
            m_filter = Wide(word.substr(14, word.find(" |") - 14));
    }
    // A chooser still busy reading its folder may miss keys: the answer is given again until the
    // dialog closes, and a dialog that never takes it is ended, so that the test ends.
    for (int attempt = 0; attempt < 5 && Open(window); ++attempt) {
        Command({"xdotool", "windowfocus", "--sync", window}, 5);
        usleep(500000);
        Answer(save);
        // Gives the dialog about three seconds of sleeps to close before the next attempt, and
        // leaves early once it has.
        for (int waited = 0; waited < 3000 && Open(window); waited += 100)
            usleep(100000);
    }
    // Success is judged by the window having closed, not by the keys having been sent.
    m_answered = !Open(window);
    if (!m_answered)
        kill(static_cast<pid_t>(std::atoi(pid.c_str())), SIGTERM);
}

// The keys name no window and go to whichever has the focus, so Drive focuses the chooser before
// each call.
void DialogDriver::Answer(bool save) {
    switch (m_answer.kind) {
    case DialogAnswer::kCancel:
        Command({"xdotool", "key", "Escape"}, 5);
        break;
    case DialogAnswer::kTypePath:
        // The save chooser's name field takes a whole path; the open chooser's location bar
        // opens with Ctrl+L.
        Command({"xdotool", "key", save ? "ctrl+a" : "ctrl+l"}, 5);
        Command({"xdotool", "type", "--delay", "10", HostPath(m_answer.path)}, 30);
        usleep(300000); // a Return while the name is being completed takes the completion
        Command({"xdotool", "key", "Return"}, 5);
        break;
    case DialogAnswer::kConfirm:
        Command({"xdotool", "key", "Return"}, 5);
        break;
    case DialogAnswer::kAllFiles:
        Command({"xdotool", "key", "ctrl+a"}, 5);
        usleep(200000);
        Command({"xdotool", "key", "Return"}, 5);
        break;
    }
}

CString EmptyDriveRoot() {
    // Inside the prefix, which goes with the test's session.
    std::string folder = platform::PrefixPath() + "/drive-XXXXXX";
    // mkdtemp replaces the six X's in the string itself, so folder holds the real name from here
    // on.
    if (mkdtemp(folder.data()) == nullptr)
        return CString();
    std::string link = platform::PrefixPath() + "/dosdevices/r:";
    // symlink fails when the name exists, so a link left by an earlier call is removed first.
    unlink(link.c_str());
    if (symlink(folder.c_str(), link.c_str()) != 0)
        return CString();
    return TEXT("R:\\");
}
