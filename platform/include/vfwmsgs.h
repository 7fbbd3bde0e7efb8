// Status codes of the media-filter interfaces.
#pragma once

#include "winerror.h"

#define VFW_E_NOT_FOUND ((HRESULT)0x80040216)
#define VFW_E_UNKNOWN_FILE_TYPE ((HRESULT)0x80040240)
