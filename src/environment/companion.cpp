// Making sure the media-information component can be created: when it cannot, its
// registration program beside the running program is started and waited for.
#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <strmif.h>
#include <afxwin.h>
#include <GlobalFunc.h>

void CGlobalFunc::CheckQelRegistry() {
    IBaseFilter* reader = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_QelMediaReader, nullptr, CLSCTX_ALL, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&reader)))) {
        reader->Release();
        return;
    }
    WCHAR program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    CString folder(program);
    folder = folder.Left(folder.ReverseFind(TEXT('\\')));
    SetCurrentDirectoryW(folder); // and so it stays
    CString registration = folder + TEXT("\\QelRegistry.exe");

    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT | SEE_MASK_FLAG_NO_UI;
    request.hwnd = GetForegroundWindow();
    request.lpFile = registration;
    request.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&request)) {
        CString message;
        message.Format(TEXT("fail to run QelRegistry : %d"), GetLastError());
        AfxMessageBox(message, MB_ICONHAND);
        return;
    }
    // A start handed to a running instance has no process to wait for.
    if (request.hProcess != nullptr) {
        WaitForSingleObject(request.hProcess, INFINITE);
        CloseHandle(request.hProcess);
    }
}
