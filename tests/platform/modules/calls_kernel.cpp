// A source that calls into kernel, for a module that does not name kernel.
#include <windows.h>

DWORD AttributesOfWindowsFolder() {
    return GetFileAttributesW(TEXT("C:\\Windows"));
}
