// A source that includes a header of kernel, for a module that does not name kernel.
#include <windows.h>
#include "hostpath.h"

bool MapsTheWindowsFolder() {
    return platform::ToHostPath(TEXT("C:\\Windows")).has_value();
}
