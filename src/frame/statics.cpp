#include <GlobalFunc.h>

// Zero when the library is loaded; written by the suite's programs.
int CGlobalFunc::m_bAutoUpgrade = 0;
MODEL_SELECT CGlobalFunc::m_enumModel = MODEL_Q700;
COLORREF CGlobalFunc::m_crBackground = 0;
DWORD CGlobalFunc::m_dwShow = 0;
SORT_ORDER CGlobalFunc::m_enumOrder = SORT_ORDER_ASCENDING;
HWND CGlobalFunc::m_hNotepad = nullptr;

CGlobalFunc::CGlobalFunc() = default;

CGlobalFunc::~CGlobalFunc() = default;

CGlobalFunc& CGlobalFunc::operator=(const CGlobalFunc&) {
    return *this;
}
