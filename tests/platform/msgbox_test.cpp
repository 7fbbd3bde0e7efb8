// Message boxes on Linux: without a display the text goes to standard error and the default
// button answers; with one, zenity shows the box (here a stand-in that records and answers,
// and once the real one on a virtual display). Linux only.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>
#include <windows.h>
#include <afxwin.h>
#include "host_support.h"

namespace {

TEST(MessageBoxW, WithoutADisplayWritesToStandardErrorAndTakesTheDefault) {
    ScopedEnv display("DISPLAY", nullptr);
    struct {
        UINT type;
        const WCHAR* caption;
        int answer;
        const char* written;
    } cases[] = {
        {MB_OK, TEXT("Teloria"), IDOK, "Teloria: all done\n"},
        {MB_OKCANCEL | MB_ICONQUESTION, TEXT("Teloria"), IDOK, "Teloria: all done\n"},
        {MB_YESNO, TEXT("Teloria"), IDYES, "Teloria: all done\n"},
        {MB_YESNO | MB_DEFBUTTON2, TEXT("Teloria"), IDNO, "Teloria: all done\n"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, TEXT("Teloria"), IDCANCEL, "Teloria: all done\n"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, TEXT("Teloria"), IDRETRY, "Teloria: all done\n"},
        {MB_RETRYCANCEL, TEXT("Teloria"), IDRETRY, "Teloria: all done\n"},
        {MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, TEXT("Teloria"), IDCONTINUE, "Teloria: all done\n"},
        {MB_OKCANCEL | MB_DEFBUTTON4, TEXT("Teloria"), IDOK, "Teloria: all done\n"},
        {MB_OK | MB_ICONHAND, nullptr, IDOK, "Error: all done\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        testing::internal::CaptureStderr();
        int answer = MessageBoxW(nullptr, TEXT("all done"), c.caption, c.type);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.written);
        EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("x"), TEXT("y"), 7), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MSGBOX_STYLE));
}

// A zenity of our own, first on PATH: it records its arguments and answers what the file
// "answer" beside it says (a button label, or "closed"), or complains of no display.
class FakeZenity {
public:
    FakeZenity() {
        WriteHostFile(m_folder / "zenity", R"(#!/bin/sh
here=$(dirname "$0")
printf '%s\n' "$@" > "$here/arguments"
answer=$(cat "$here/answer")
case "$answer" in
  closed) exit 1;;
  nodisplay) echo "(zenity:1): Gtk-WARNING **: cannot open display: :9" >&2; exit 1;;
  *) printf '%s\n' "$answer"; exit 1;;
esac
)");
        chmod((m_folder / "zenity").c_str(), 0755);
    }
    void Answer(const std::string& answer) { WriteHostFile(m_folder / "answer", answer); }
    std::string Arguments() const { return ReadHostFile(m_folder / "arguments"); }

private:
    HostTempFolder m_folder{"zenity"};
    ScopedEnv m_path{"PATH", m_folder.Path() + ":" + std::getenv("PATH")};
    ScopedEnv m_display{"DISPLAY", ":9"};
};

TEST(MessageBoxW, WithADisplayShowsTheButtonsAndIconOfItsType) {
    FakeZenity zenity;
    struct {
        UINT type;
        const char* answer;
        int expected;
        const char* buttonsAndIcon;
    } cases[] = {
        {MB_OK, "OK", IDOK, "--extra-button=OK\n"},
        {MB_OK, "closed", IDOK, "--extra-button=OK\n"},
        {MB_OKCANCEL | MB_ICONHAND, "Cancel", IDCANCEL,
         "--icon-name=dialog-error\n--extra-button=OK\n--extra-button=Cancel\n"},
        {MB_OKCANCEL, "closed", IDCANCEL, "--extra-button=OK\n--extra-button=Cancel\n"},
        {MB_YESNO | MB_ICONQUESTION, "No", IDNO,
         "--icon-name=dialog-question\n--extra-button=Yes\n--extra-button=No\n"},
        {MB_YESNO | MB_DEFBUTTON2, "closed", IDNO, "--extra-button=Yes\n--extra-button=No\n"},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, "closed", IDCANCEL,
         "--icon-name=dialog-warning\n--extra-button=Yes\n--extra-button=No\n--extra-button="
         "Cancel\n"},
        {MB_ABORTRETRYIGNORE | MB_ICONASTERISK, "Ignore", IDIGNORE,
         "--icon-name=dialog-information\n--extra-button=Abort\n--extra-button=Retry\n"
         "--extra-button=Ignore\n"},
        {MB_RETRYCANCEL, "Retry", IDRETRY, "--extra-button=Retry\n--extra-button=Cancel\n"},
        {MB_CANCELTRYCONTINUE, "Try Again", IDTRYAGAIN,
         "--extra-button=Cancel\n--extra-button=Try Again\n--extra-button=Continue\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.answer);
        zenity.Answer(c.answer);
        EXPECT_EQ(
            MessageBoxW(nullptr, TEXT("Keep <b>&amp; going?"), TEXT("Zorvan Teloria"), c.type),
            c.expected);
        // Markup is shown as it stands.
        EXPECT_EQ(zenity.Arguments(), std::string("--question\n--switch\n--no-markup\n"
                                                  "--title=Zorvan Teloria\n"
                                                  "--text=Keep <b>&amp; going?\n") +
                                          c.buttonsAndIcon);
    }
}

TEST(MessageBoxW, FallsBackToStandardErrorWhenNoDialogCanBeShown) {
    FakeZenity zenity;
    zenity.Answer("nodisplay");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("text"), TEXT("caption"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: text\n");

    ScopedEnv noZenity("PATH", "/nonexistent");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxW(nullptr, TEXT("text"), TEXT("caption"), MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "caption: text\n");
}

TEST(AfxMessageBox, TakesTheProgramsNameAndAnIconByType) {
    FakeZenity zenity;
    struct {
        UINT type;
        const char* icon;
    } cases[] = {
        {MB_OK, "--icon-name=dialog-warning\n"},
        {MB_OKCANCEL, "--icon-name=dialog-warning\n"},
        {MB_YESNO, "--icon-name=dialog-question\n"},
        {MB_YESNOCANCEL, "--icon-name=dialog-question\n"},
        {MB_RETRYCANCEL, ""},
        {MB_OK | MB_ICONHAND, "--icon-name=dialog-error\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        zenity.Answer("closed");
        AfxMessageBox(TEXT("hello"), c.type);
        std::string arguments = zenity.Arguments();
        EXPECT_NE(arguments.find("--title=platform_tests\n--text=hello\n" + std::string(c.icon) +
                                 "--extra-button="),
                  std::string::npos)
            << arguments;
    }
}

// The real zenity on a virtual display of our own, answered with xdotool: the arguments it is
// given make a dialog, and closing it answers Cancel (the fallback to standard error would
// answer OK). Skipped where Xvfb, zenity or xdotool is missing.
TEST(MessageBoxW, ShowsARealDialog) {
    for (const char* tool : {"Xvfb", "zenity", "xdotool", "timeout"})
        if (system((std::string("command -v ") + tool + " >/dev/null").c_str()) != 0)
            GTEST_SKIP() << tool << " is missing";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t server = fork();
    if (server == 0) {
        close(ready[0]);
        std::string fd = std::to_string(ready[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
               "640x480x24", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ready[1]);
    // The display's number and a line break; the pipe stays open while the server runs.
    std::string number;
    char c;
    while (read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    {
        ScopedEnv variable("DISPLAY", ":" + number);
        int answer = 0;
        std::atomic<bool> done{false};
        std::thread box([&] {
            answer = MessageBoxW(nullptr, TEXT("Register now?"), TEXT("GlobalFuncRealBox"),
                                 MB_OKCANCEL | MB_ICONQUESTION);
            done = true;
        });
        // Escape until the dialog is gone: on a loaded machine it may show late, or miss a key.
        const char* press = "w=$(timeout 5 xdotool search --name GlobalFuncRealBox 2>/dev/null | "
                            "head -1); [ -n \"$w\" ] && timeout 5 xdotool windowfocus $w "
                            "2>/dev/null && sleep 0.2 && timeout 5 xdotool key Escape 2>/dev/null";
        for (int i = 0; i < 100 && !done; ++i) {
            if (system(press) != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            for (int wait = 0; wait < 10 && !done; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Should every press go astray, ending the display ends the dialog.
        if (!done)
            kill(server, SIGTERM);
        box.join();
        EXPECT_EQ(answer, IDCANCEL);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    close(ready[0]);
}

} // namespace
