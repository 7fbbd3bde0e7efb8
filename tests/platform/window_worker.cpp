// Another process with windows, for the station's tests. It makes a top-level window titled
// "GfWorker <pid>" with an edit control inside, prints the window's handle and then
//   serve   answers messages until the window is closed;
//   still   never looks at its messages again;
//   probe   destroys the window and ends.
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <windows.h>

namespace {

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Procedure;
    windowClass.lpszClassName = u"GfWorker";
    RegisterClassW(&windowClass);
    std::string title = "GfWorker " + std::to_string(getpid());
    std::u16string wide(title.begin(), title.end());
    HWND window = CreateWindowExW(0, u"GfWorker", wide.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                  20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND edit = CreateWindowExW(0, u"Edit", u"worker edit", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0,
                                0, 300, 200, window, nullptr, nullptr, nullptr);
    if (window == nullptr || edit == nullptr)
        return 1;
    std::printf("%llx\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fflush(stdout);
    if (std::strcmp(argv[1], "probe") == 0)
        return DestroyWindow(window) ? 0 : 1;
    if (std::strcmp(argv[1], "still") == 0) {
        for (;;)
            pause();
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
