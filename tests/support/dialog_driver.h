// Answers the next file dialog as a user would, from a thread of its own, while the test's
// thread waits in the dialog: natively by typing into zenity's chooser with xdotool, on Windows
// by filling in the system dialog's controls, as Wine's own dialog tests do. Every wait is
// bounded; a dialog that is not answered in time is closed, so no test hangs.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include <GlobalFunc.h>

struct DialogAnswer {
    enum Kind {
        kCancel,
        kTypePath, // types `path` as the file's full name and confirms
        kConfirm,  // confirms what the dialog proposes
        kAllFiles, // chooses `names`, all the files of the dialog's starting folder
    };
    Kind kind = kCancel;
    CString path;
    std::vector<CString> names;

    static DialogAnswer Cancel() { return {kCancel, CString(), {}}; }
    static DialogAnswer TypePath(const CString& path) { return {kTypePath, path, {}}; }
    static DialogAnswer Confirm() { return {kConfirm, CString(), {}}; }
    static DialogAnswer AllFiles(std::vector<CString> names) {
        return {kAllFiles, CString(), std::move(names)};
    }
};

class DialogDriver {
public:
    DialogDriver(const CString& title, DialogAnswer answer);
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    // Waits for the driver; true when it found the dialog and gave its answer.
    bool Finish();
    // What the dialog showed when it was found: the proposed file name and the name of the
    // filter it started on.
    CString ProposedName() const { return m_proposed; }
    CString FirstFilter() const { return m_filter; }

private:
    void Drive();
    void Answer(bool save); // the Linux driver's keys

    CString m_title;
    DialogAnswer m_answer;
    CString m_proposed;
    CString m_filter;
    std::atomic<bool> m_answered{false};
    std::thread m_thread;
};

// A drive root for the test's files, with a trailing backslash: natively a drive of its own
// that holds nothing else, since the chooser takes all the files it shows; on Windows C:\,
// since the dialog is told each name.
CString EmptyDriveRoot();
