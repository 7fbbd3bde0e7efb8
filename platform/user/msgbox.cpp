// Message boxes through zenity when there is a display, else on standard error, so that a
// program without a desktop still tells what it had to say and goes on.
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <windows.h>
#include "errors.h"
#include "text.h"

extern char** environ;

namespace {

struct Button {
    const char* label;
    int answer;
};

typedef std::vector<Button> ButtonSet;

// The buttons of each MB_TYPEMASK value, in Windows' order.
const ButtonSet kButtonSets[] = {
    {{"OK", IDOK}},
    {{"OK", IDOK}, {"Cancel", IDCANCEL}},
    {{"Abort", IDABORT}, {"Retry", IDRETRY}, {"Ignore", IDIGNORE}},
    {{"Yes", IDYES}, {"No", IDNO}, {"Cancel", IDCANCEL}},
    {{"Yes", IDYES}, {"No", IDNO}},
    {{"Retry", IDRETRY}, {"Cancel", IDCANCEL}},
    {{"Cancel", IDCANCEL}, {"Try Again", IDTRYAGAIN}, {"Continue", IDCONTINUE}},
};

// The freedesktop.org icon for each MB_ICONMASK value, from none to information.
const char* const kIcons[] = {nullptr, "dialog-error", "dialog-question", "dialog-warning",
                              "dialog-information"};

int DefaultAnswer(const ButtonSet& set, UINT type) {
    size_t index = (type & MB_DEFMASK) >> 8;
    return set[index < set.size() ? index : 0].answer;
}

// What closing the dialog without a button means.
int ClosedAnswer(const ButtonSet& set, UINT type) {
    for (const Button& button : set)
        if (button.answer == IDCANCEL)
            return IDCANCEL;
    return set.size() == 1 ? set[0].answer : DefaultAnswer(set, type);
}

void WriteToStandardError(const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t written = write(STDERR_FILENO, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

// Reads both pipes to their ends; zenity writes the pressed button to one and its complaints
// to the other.
void ReadBoth(int out, int err, std::string& outText, std::string& errText) {
    pollfd pipes[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string* texts[2] = {&outText, &errText};
    int open = 2;
    while (open > 0) {
        if (poll(pipes, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (pipes[i].fd < 0 || pipes[i].revents == 0)
                continue;
            char buffer[512];
            ssize_t got = read(pipes[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                pipes[i].fd = -1;
                --open;
                continue;
            }
            texts[i]->append(buffer, static_cast<size_t>(got));
        }
    }
}

// Runs zenity; true with the label of the button pressed ("" when the dialog was closed), false
// when no dialog could be shown (no zenity, or no display to show it on).
bool RunDialog(const std::vector<std::string>& arguments, std::string& pressed) {
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    close(err[1]);
    std::string outText, errText;
    if (error == 0)
        ReadBoth(out[0], err[0], outText, errText);
    close(out[0]);
    close(err[0]);
    if (error != 0)
        return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || errText.find("cannot open display") != std::string::npos)
        return false;
    while (!outText.empty() && (outText.back() == '\n' || outText.back() == '\r'))
        outText.pop_back();
    pressed = outText;
    return true;
}

} // namespace

int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    UINT buttons = type & MB_TYPEMASK;
    UINT icon = (type & MB_ICONMASK) >> 4;
    if (buttons >= std::size(kButtonSets) || icon >= std::size(kIcons)) {
        platform::Fail(ERROR_INVALID_MSGBOX_STYLE);
        return 0;
    }
    const ButtonSet& set = kButtonSets[buttons];
    std::string message = text != nullptr ? platform::ToUtf8(text) : std::string();
    // Windows titles a box without a caption "Error".
    std::string title = caption != nullptr ? platform::ToUtf8(caption) : std::string("Error");

    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != 0) {
        std::vector<std::string> arguments = {"zenity",           "--question",
                                              "--switch",         "--no-markup",
                                              "--title=" + title, "--text=" + message};
        if (kIcons[icon] != nullptr)
            arguments.push_back(std::string("--icon-name=") + kIcons[icon]);
        for (const Button& button : set)
            arguments.push_back(std::string("--extra-button=") + button.label);
        std::string pressed;
        if (RunDialog(arguments, pressed)) {
            for (const Button& button : set)
                if (pressed == button.label)
                    return button.answer;
            return ClosedAnswer(set, type);
        }
    }
    WriteToStandardError(title + ": " + message + "\n");
    return DefaultAnswer(set, type);
}
