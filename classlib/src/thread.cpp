// The application object and the calling thread's object.
#include <afxwin.h>

namespace {
// One object is registered at a time, the one constructed last, together with the thread that
// constructed it.
CWinApp* g_application = nullptr;
DWORD g_applicationThread = 0;
} // namespace

CWinApp::CWinApp(LPCTSTR name) : m_pszAppName(name) {
    g_application = this;
    g_applicationThread = GetCurrentThreadId();
}

CWinApp::~CWinApp() {
    if (g_application == this)
        g_application = nullptr;
}

CWinThread* AfxGetThread() {
    // Only the registering thread gets the object; other threads get null here, while AfxGetApp
    // answers on any thread.
    return g_application != nullptr && GetCurrentThreadId() == g_applicationThread ? g_application
                                                                                   : nullptr;
}

CWinApp* AfxGetApp() {
    return g_application;
}
