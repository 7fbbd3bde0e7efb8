// The Linux platform shows message boxes with zenity when DISPLAY is set; for the watch, a
// zenity of our own comes first on PATH. It writes its arguments to a log and presses the
// first button.
#include "message_box.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include "host_support.h"

namespace {

// Appends each argument on a line of its own and then "--end", which is how Boxes tells one call
// from the next. Given an extra button, it prints the first one's label and exits with 1, as
// zenity does when such a button is pressed; otherwise it exits with 0 for OK.
const char kScript[] = R"(#!/bin/sh
for argument in "$@"; do printf '%s\n' "$argument"; done >> "$(dirname "$0")/calls"
printf '%s\n' '--end' >> "$(dirname "$0")/calls"
for argument in "$@"; do
  case "$argument" in --extra-button=*) printf '%s\n' "${argument#--extra-button=}"; exit 1;; esac
done
exit 0
)";

CString FromUtf8(const std::string& text) {
    // A length of -1 makes the count include the terminating zero. After a failed conversion the
    // one zero unit gives an empty string.
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::u16string wide(static_cast<size_t>(length > 0 ? length : 1), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), length);
    return CString(wide.c_str());
}

std::string SearchPath(const std::string& first) {
    const char* path = std::getenv("PATH");
    return first + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

} // namespace

// The order of the members matters: path is built from folder, and destruction runs in reverse, so
// folder goes last.
struct MessageBoxWatch::State {
    HostTempFolder folder{"zenity"};
    ScopedEnv path{"PATH", SearchPath(folder.Path())};
    ScopedEnv display{"DISPLAY", ":watched"};
};

MessageBoxWatch::MessageBoxWatch() : m_state(std::make_unique<State>()) {
    WriteHostFile(m_state->folder / "zenity", kScript);
    // The search along PATH only runs a file that has execute permission.
    chmod((m_state->folder / "zenity").c_str(), 0755);
}

MessageBoxWatch::~MessageBoxWatch() = default;

std::vector<ShownMessageBox> MessageBoxWatch::Boxes() const {
    std::vector<ShownMessageBox> boxes;
    std::istringstream calls(ReadHostFile(m_state->folder / "calls"));
    ShownMessageBox box = {CString(), CString(), false};
    for (std::string line; std::getline(calls, line);) {
        // The marker completes a box, and the next starts blank so that no caption, text or icon
        // carries over.
        if (line == "--end") {
            boxes.push_back(box);
            box = {CString(), CString(), false};
        } else if (line.rfind("--title=", 0) == 0) {
            box.caption = FromUtf8(line.substr(8));
        } else if (line.rfind("--text=", 0) == 0) {
            box.text = FromUtf8(line.substr(7));
        } else if (line == "--icon-name=dialog-error") {
            box.stopIcon = true;
        }
    }
    return boxes;
}
