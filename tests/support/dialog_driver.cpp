// What the drivers of both builds share: the thread that answers, and waiting for it.
#include "dialog_driver.h"

DialogDriver::DialogDriver(const CString& title, DialogAnswer answer)
    : m_title(title), m_answer(std::move(answer)), m_thread([this] { Drive(); }) {}

DialogDriver::~DialogDriver() {
    Finish();
}

bool DialogDriver::Finish() {
    if (m_thread.joinable())
        m_thread.join();
    return m_answered;
}
