// Answers the message boxes that the code under test shows, and keeps what each said. On
// Windows a thread finds each box of this process and presses its first button; on Linux the
// platform's dialog program is replaced for the time by one that records and answers.
#pragma once

#include <memory>
#include <vector>
#include <GlobalFunc.h>

struct ShownMessageBox {
    CString caption;
    CString text;
    bool stopIcon;
};

class MessageBoxWatch {
public:
    MessageBoxWatch();
    ~MessageBoxWatch();
    MessageBoxWatch(const MessageBoxWatch&) = delete;
    MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

    // The boxes shown since the watch began, in order.
    std::vector<ShownMessageBox> Boxes() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
