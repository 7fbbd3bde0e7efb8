// The window station across processes: another process's windows are listed, described and
// messaged, text travels both ways, a window of a process that died is no window, and a
// station file left in a state this layout cannot read is made afresh.
#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "host_support.h"

// Drives windows owned by a separate worker process through the ordinary window calls and checks
// what this process sees. A Worker starts the child, reads the window handle that the child prints
// as a line of hexadecimal, and reaps it again. The tests use that handle to list, describe and
// message the child's windows, then end the child by a close message or a kill and check that its
// handles go dead. The last test prepares a damaged station folder before it starts a worker on
// it.
extern char** environ;

namespace {

using Text = std::u16string;

// A window_worker process, killed and reaped with the object if still running.
class Worker {
public:
    // Any failure here leaves Window() null, so a test has to assert on it before using the
    // worker. A non-empty `runtime` replaces XDG_RUNTIME_DIR for the child alone; this process
    // keeps its own.
    explicit Worker(const char* mode, const std::string& runtime = std::string()) {
        int pipe[2];
        // Both ends close in the child on exec. Only the duplicate made on descriptor 1 below
        // survives there, since dup2 does not carry the flag over.
        if (::pipe2(pipe, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (runtime.empty() || std::strncmp(*entry, "XDG_RUNTIME_DIR=", 16) != 0)
                environment.emplace_back(*entry);
        if (!runtime.empty())
            environment.push_back("XDG_RUNTIME_DIR=" + runtime);
        std::vector<char*> envp;
        // The pointers are taken only once `environment` is complete, because a growing vector
        // moves its strings and would leave earlier pointers dangling.
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = WINDOW_WORKER;
        std::string argument = mode;
        char* argv[] = {program.data(), argument.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
        // The pid is unspecified after a failed spawn. Zero makes the destructor skip the kill,
        // which on pid 0 would signal this whole process group.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = 0;
        posix_spawn_file_actions_destroy(&actions);
        // While this process held a write end, the pipe would never report its end, and a child
        // that died silently would cost the full poll timeout in ReadWindow.
        close(pipe[1]);
        m_output = pipe[0];
        m_window = ReadWindow();
    }
    ~Worker() {
        // A pid is signalled only while it is not yet reaped, as the system may give a reaped one
        // to another process.
        if (m_pid > 0 && !Ended(0)) {
            kill(m_pid, SIGKILL);
            Ended(5000);
        }
        if (m_output >= 0)
            close(m_output);
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    HWND Window() const { return m_window; }
    pid_t Pid() const { return m_pid; }
    // Waits up to `milliseconds` for the process to end and reaps it.
    bool Ended(int milliseconds) {
        // A child can be reaped once only, so later calls answer from the stored status. Wait
        // statuses are not negative, which leaves -1 to mean "still running".
        if (m_status >= 0)
            return true;
        // Looks first and sleeps after, so 0 means a single look, and 25 looks after 0, 10, 20 and
        // 30 ms before it gives up.
        for (int waited = 0;; waited += 10) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_status = status;
                return true;
            }
            if (waited >= milliseconds)
                return false;
            usleep(10000);
        }
    }
    int Status() const { return m_status; }

private:
    // Collects output until a newline arrives, since the line may come in pieces. The ten seconds
    // apply to each wait, and a timeout, an error or an early end of output gives null.
    HWND ReadWindow() {
        std::string line;
        while (line.find('\n') == std::string::npos) {
            pollfd in = {m_output, POLLIN, 0};
            if (poll(&in, 1, 10000) <= 0)
                return nullptr;
            char buffer[64];
            ssize_t got = read(m_output, buffer, sizeof buffer);
            if (got <= 0)
                return nullptr;
            line.append(buffer, static_cast<size_t>(got));
        }
        // Parsing stops at the newline: "1a2b\n" becomes handle 0x1a2b. A line without hexadecimal
        // digits gives 0, thus a null handle.
        return reinterpret_cast<HWND>(
            static_cast<uintptr_t>(std::strtoull(line.c_str(), nullptr, 16)));
    }

    pid_t m_pid = 0;
    int m_output = -1;
    int m_status = -1;
    HWND m_window = nullptr;
};

// Returning TRUE keeps the enumeration going; FALSE would stop it at the first window.
BOOL CALLBACK CollectWindow(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

bool Listed(HWND window) {
    std::vector<HWND> windows;
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&windows));
    return std::find(windows.begin(), windows.end(), window) != windows.end();
}

Text TextOf(HWND window, WPARAM size = 256) {
    // `size` counts the terminator, as WM_GETTEXT does. The text is cut by the returned count and
    // not by a terminator, so a wrong count shows up as stray '#' or missing characters.
    Text buffer(size, u'#');
    LRESULT copied =
        SendMessageW(window, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer.data()));
    return buffer.substr(0, static_cast<size_t>(copied));
}

bool Gone(HWND window, int milliseconds) {
    // Polls because a killed process takes a moment to disappear; the first look comes before any
    // sleep.
    for (int waited = 0; IsWindow(window); waited += 10) {
        if (waited >= milliseconds)
            return false;
        Sleep(10);
    }
    return true;
}

TEST(StationAcrossProcesses, ListsDescribesAndMessagesAnotherProcesssWindows) {
    Worker worker("serve");
    HWND window = worker.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(Listed(window));
    EXPECT_TRUE(IsWindowVisible(window));
    DWORD process = 0;
    EXPECT_NE(GetWindowThreadProcessId(window, &process), 0u);
    EXPECT_EQ(process, static_cast<DWORD>(worker.Pid()));
    std::string title = "GfWorker " + std::to_string(worker.Pid());
    // The title is plain ASCII, so widening it char by char gives correct UTF-16.
    Text wideTitle(title.begin(), title.end());
    WCHAR buffer[64] = {};
    EXPECT_EQ(GetWindowTextW(window, buffer, 64), static_cast<int>(title.size()));
    EXPECT_EQ(Text(buffer), wideTitle);
    EXPECT_EQ(FindWindowW(u"GfWorker", wideTitle.c_str()), window);
    EXPECT_EQ(GetClassNameW(window, buffer, 64), 8);

    HWND edit = GetWindow(window, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetParent(edit), window);
    EXPECT_EQ(TextOf(edit), u"worker edit");
    EXPECT_TRUE(SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"across")));
    // Selecting 0 to -1 takes the whole text, and a start of -1 then drops the selection with the
    // caret at the end. The replacement therefore appends: 6 characters, 2 for the line break and
    // 4 more make 12.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageW(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(u"\r\nmore"));
    SendMessageW(edit, EM_REPLACESEL, 0, 0); // a null text: nothing happens, nothing breaks
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 12);
    // Size 13 is the exact fit for 12 characters and the terminator, 4 leaves room for three
    // characters, and 1 holds the terminator alone.
    struct {
        WPARAM size;
        Text text;
    } cases[] = {{256, u"across\r\nmore"}, {13, u"across\r\nmore"}, {4, u"acr"}, {1, u""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(TextOf(edit, c.size), c.text);
    }
    DWORD start = 0;
    DWORD end = 0;
    // The positions must come back twice: packed into the result, and through two pointers that
    // are valid only in this process.
    EXPECT_EQ(SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                           reinterpret_cast<LPARAM>(&end)),
              MAKELRESULT(12, 12));
    EXPECT_EQ(start, 12u);
    EXPECT_EQ(end, 12u);
    EXPECT_NE(SendMessageW(edit, EM_GETMODIFY, 0, 0), 0);

    EXPECT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    // Status() is -1 until Ended succeeds, so the exit checks below need this to hold first.
    ASSERT_TRUE(worker.Ended(10000));
    EXPECT_TRUE(WIFEXITED(worker.Status()) && WEXITSTATUS(worker.Status()) == 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_FALSE(Listed(window));
}

TEST(StationAcrossProcesses, AWindowOfAKilledProcessIsNoWindow) {
    Worker worker("still");
    HWND window = worker.Window();
    ASSERT_NE(window, nullptr);
    // The child handle has to be fetched while its process still lives.
    HWND edit = GetWindow(window, GW_CHILD);
    ASSERT_TRUE(IsWindow(window));
    kill(worker.Pid(), SIGKILL);
    // Dead before it is reaped.
    EXPECT_TRUE(Gone(window, 5000));
    EXPECT_FALSE(IsWindow(edit));
    ASSERT_TRUE(worker.Ended(5000));
    EXPECT_FALSE(Listed(window));
    // Cleared so that an error left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    SetLastError(0);
    EXPECT_FALSE(PostMessageW(window, WM_CLOSE, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), 0u);
}

TEST(StationAcrossProcesses, ASendEndsWhenTheTargetDies) {
    Worker worker("still");
    HWND window = worker.Window();
    ASSERT_NE(window, nullptr);
    // The thread is detached and may outlive the test if the send never returns, so it shares
    // ownership of both flags instead of referring to locals.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Starts at -1 to tell a send that returned 0 from one that never returned. It is stored
    // before `done`, so a true `done` means the result is in place.
    auto result = std::make_shared<std::atomic<LRESULT>>(-1);
    std::thread([window, done, result] {
        *result = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0); // never answered
        *done = true;
    }).detach();
    // Gives the thread time to get into the send; the check after it shows that the send is really
    // waiting when the kill comes.
    Sleep(200);
    EXPECT_FALSE(*done);
    kill(worker.Pid(), SIGKILL);
    for (int waited = 0; !*done && waited < 5000; waited += 10)
        Sleep(10);
    EXPECT_TRUE(*done);
    EXPECT_EQ(*result, 0);
}

TEST(Station, AFileThisLayoutCannotReadIsMadeAfresh) {
    HostTempFolder runtime("station");
    ASSERT_FALSE(runtime.Path().empty());
    std::string station = runtime / "globalfunc/station-none";
    ASSERT_EQ(mkdir((runtime / "globalfunc").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(station.c_str(), 0700), 0);
    WriteHostFile(station + "/windows", std::string(4096, 'x'));
    // A socket name of a process that cannot exist (beyond any process id).
    WriteHostFile(station + "/2147483600-1", "");
    {
        // Must stand before the worker, which copies the environment when it is constructed.
        // Without a display the station is the "station-none" folder prepared above.
        ScopedEnv noDisplay("DISPLAY", nullptr);
        Worker worker("probe", runtime.Path());
        EXPECT_NE(worker.Window(), nullptr);
        ASSERT_TRUE(worker.Ended(10000));
        EXPECT_TRUE(WIFEXITED(worker.Status()) && WEXITSTATUS(worker.Status()) == 0);
    }
    struct stat info = {};
    ASSERT_EQ(stat((station + "/windows").c_str(), &info), 0);
    // More than the 4096 bytes written above shows that the old content was not simply kept.
    EXPECT_GT(info.st_size, 4096);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The leftover socket name of the impossible process must have been cleared away too.
    EXPECT_NE(access((station + "/2147483600-1").c_str(), F_OK), 0);
}

} // namespace
