// zenity, the desktop's dialogs for programs without a toolkit of their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace commdlg {

struct DialogAnswer {
    bool ran = false;   // false when zenity could not be started
    int status = -1;    // its exit status: 0 confirmed, 1 cancelled
    std::string output; // what it printed, without the final line break
    bool quit = false;  // the thread was asked to quit meanwhile
};

// The zenity program on PATH, when there is a display to show it on.
std::optional<std::string> FindZenity();

// Runs zenity modally: the calling thread's windows keep getting their messages until it ends.
DialogAnswer RunZenity(const std::string& program, const std::vector<std::string>& arguments);

} // namespace commdlg
