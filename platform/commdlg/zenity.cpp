/*
 * Finds the zenity program and runs it as a child process, gathering what it prints. RunZenity
 * puts the child's standard output on a pipe and lets user::ModalWait do the waiting between
 * reads; once the output ends or the wait is broken off, Reap collects the exit status. An answer
 * whose ran is still false means that no child was started.
 */
#include "zenity.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "window.h"

extern char** environ;

namespace commdlg {
namespace {

bool Executable(const std::string& path) {
    struct stat info = {};
    // Folders can carry the execute permission too, hence the test for a regular file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// Reaps the dialog, which ends right after answering; one that lingers is ended.
int Reap(pid_t pid) {
    // Counts in milliseconds, one step for each 10 ms sleep. At 5000 the child is killed, once,
    // and the loop goes on until waitpid has collected it. A child ended by a signal gives -1.
    for (int waited = 0;; waited += 10) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        if (waited == 5000)
            kill(pid, SIGKILL);
        usleep(10000);
    }
}

} // namespace

std::optional<std::string> FindZenity() {
    const char* display = std::getenv("DISPLAY");
    const char* path = std::getenv("PATH");
    if (display == nullptr || *display == '\0' || path == nullptr)
        return std::nullopt;
    std::string folders = path;
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        // Empty and relative entries are skipped, as what they name depends on the current folder.
        if (!folder.empty() && folder[0] == '/' && Executable(folder + "/zenity"))
            return folder + "/zenity";
        start = end + 1;
    }
    return std::nullopt;
}

DialogAnswer RunZenity(const std::string& program, const std::vector<std::string>& arguments) {
    DialogAnswer answer;
    int output[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes as
    // descriptor 1 does not inherit the flag.
    if (pipe2(output, O_CLOEXEC) != 0)
        return answer;
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must not change until the spawn is done.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read would never report the end of the output.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return answer;
    }
    answer.ran = true;
    for (;;) {
        if (!user::ModalWait(output[0])) {
            // The child is asked to end but is still reaped below, so no zombie stays behind.
            answer.quit = true;
            kill(pid, SIGTERM);
            break;
        }
        char buffer[4096];
        ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.output.append(buffer, static_cast<size_t>(got));
    }
    close(output[0]);
    answer.status = Reap(pid);
    // Drops the newline zenity prints after its answer, which would otherwise become part of the
    // last path.
    if (!answer.output.empty() && answer.output.back() == '\n')
        answer.output.pop_back();
    return answer;
}

} // namespace commdlg
