// Processes are children started with posix_spawn. Each is watched through a pidfd, so that a
// wait can have a time-out, and reaped exactly once; one whose handles are all closed while it
// runs is reaped by a thread of its own, so that it never stays a zombie.
#include <cerrno>
#include <climits>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <windows.h>
#include "errors.h"
#include "handles.h"
#include "processes.h"

extern char** environ;

namespace platform {
namespace {

// m_mutex guards m_ended, m_exitCode and m_terminationCode, since several threads may use one
// handle. The process id stays reserved for this child until Reap collects it, so signals and
// waits by id are valid only while m_ended is false.
class Process final : public KernelObjectOf<HandleKind::Process> {
public:
    // Takes ownership of pidfd; a negative value means there is none, and Wait then polls.
    Process(pid_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd) {}
    ~Process() override {
        if (m_pidfd >= 0)
            close(m_pidfd);
        if (!Reap(WNOHANG)) {
            pid_t pid = m_pid;
            // The thread outlives this object, so it captures a copy of the id and not this.
            std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
        }
    }

    // True when the process ended within `milliseconds` (INFINITE: no limit).
    bool Wait(DWORD milliseconds) {
        if (Reap(WNOHANG))
            return true;
        if (m_pidfd < 0)
            return WaitByPolling(milliseconds);
        // The pidfd becomes readable when the process ends; poll takes an int of milliseconds.
        ULONGLONG left = milliseconds;
        for (;;) {
            // A finite wait longer than INT_MAX is split: 3000000000 ms polls for 2147483647
            // first, then for the remaining 852516353.
            int slice = milliseconds == INFINITE
                            ? -1
                            : static_cast<int>(std::min<ULONGLONG>(left, INT_MAX));
            pollfd watch = {m_pidfd, POLLIN, 0};
            timespec before = Now();
            int ready = poll(&watch, 1, slice);
            if (ready > 0)
                return Reap(0);
            if (ready < 0 && errno != EINTR)
                return Reap(WNOHANG);
            // Reached when a slice ran out or a signal interrupted poll. The time spent is taken
            // off, so repeated signals cannot stretch the wait.
            if (milliseconds != INFINITE) {
                ULONGLONG spent = ElapsedMilliseconds(before);
                // The time is up, but the process may have ended since poll returned, so it is
                // checked once more without blocking.
                if (spent >= left)
                    return Reap(WNOHANG);
                left -= spent;
            }
        }
    }

    std::optional<DWORD> ExitCode() {
        if (!Reap(WNOHANG))
            return std::nullopt;
        // Taken only after Reap has returned, because Reap locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_exitCode;
    }

    bool Terminate(UINT code) {
        // Held across both the check and kill, so no other thread can reap the child in between
        // and free its id for an unrelated process.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_ended)
            return Fail(ERROR_ACCESS_DENIED); // Windows' answer for a process that has ended
        // Stored before the signal is sent, so that Reap finds it when it sees the SIGKILL.
        m_terminationCode = code;
        if (kill(m_pid, SIGKILL) != 0)
            return FailWithErrno();
        return true;
    }

private:
    // The monotonic clock is used so that setting the system time does not change how long a wait
    // lasts.
    static timespec Now() {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return now;
    }
    // Part milliseconds are dropped: 1.9 ms counts as 1.
    static ULONGLONG ElapsedMilliseconds(const timespec& since) {
        timespec now = Now();
        long long nanoseconds =
            (now.tv_sec - since.tv_sec) * 1000000000LL + (now.tv_nsec - since.tv_nsec);
        return nanoseconds > 0 ? static_cast<ULONGLONG>(nanoseconds / 1000000) : 0;
    }

    // Without pidfds (older kernels, some sandboxes) a wait looks every millisecond.
    bool WaitByPolling(DWORD milliseconds) {
        timespec start = Now();
        while (!Reap(WNOHANG)) {
            if (milliseconds != INFINITE && ElapsedMilliseconds(start) >= milliseconds)
                return false;
            usleep(1000);
        }
        return true;
    }

    // True once the process has ended; `options` 0 blocks until it has.
    bool Reap(int options) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a successful waitpid the id may belong to another process, so it must not be
        // waited for again.
        if (m_ended)
            return true;
        int status = 0;
        pid_t reaped;
        do
            reaped = waitpid(m_pid, &status, options);
        while (reaped < 0 && errno == EINTR);
        // With WNOHANG, waitpid returns 0 while the child still runs.
        if (reaped != m_pid)
            return false;
        m_ended = true;
        // A normal exit keeps its own status even if Terminate was called too late to matter. The
        // code given to Terminate applies only when SIGKILL ended the process; other signals give
        // 128 plus their number, so SIGSEGV (11) gives 139.
        if (WIFEXITED(status))
            m_exitCode = static_cast<DWORD>(WEXITSTATUS(status));
        else if (m_terminationCode && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            m_exitCode = *m_terminationCode;
        else if (WIFSIGNALED(status))
            m_exitCode = 128 + static_cast<DWORD>(WTERMSIG(status));
        return true;
    }

    std::mutex m_mutex;
    const pid_t m_pid;
    const int m_pidfd;
    bool m_ended = false;
    DWORD m_exitCode = 0;
    // Empty until Terminate is called, which tells its SIGKILL from one sent by someone else; the
    // latter gives 137.
    std::optional<UINT> m_terminationCode;
};

} // namespace

HANDLE SpawnProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& directory) {
    // The pointers borrow from arguments, which outlives the spawn call. The list must end with a
    // null pointer.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The folder changes in the child only; the caller's current folder stays as it is.
    if (!directory.empty())
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno, so that value is converted
    // directly.
    if (error != 0) {
        Fail(ErrorFromErrno(error));
        return nullptr;
    }
    // The child is not reaped yet, so pid still names it even if it has already ended. A result of
    // -1 selects polling.
    int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    return AddHandle(std::make_shared<Process>(pid, pidfd));
}

} // namespace platform

using namespace platform;

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // The shared pointer keeps the object alive during the wait, even if another thread closes the
    // handle.
    std::shared_ptr<Process> process = LookupHandle<Process>(handle);
    if (!process)
        return WAIT_FAILED;
    return process->Wait(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL WINAPI GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
    std::shared_ptr<Process> process = LookupHandle<Process>(handle);
    if (!process)
        return FALSE;
    if (exitCode == nullptr)
        return Fail(ERROR_NOACCESS);
    *exitCode = process->ExitCode().value_or(STILL_ACTIVE);
    return TRUE;
}

BOOL WINAPI TerminateProcess(HANDLE handle, UINT exitCode) {
    std::shared_ptr<Process> process = LookupHandle<Process>(handle);
    return process && process->Terminate(exitCode) ? TRUE : FALSE;
}
