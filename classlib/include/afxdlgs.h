// The file dialog of the class library: an OPENFILENAME record with buffers of its own, run
// modally, and the paths chosen.
#pragma once

#include <vector>
#include "afxwin.h"

class CLASSLIB_EXPORT CFileDialog {
public:
    // The filter is "name|patterns|...|", its bars becoming the record's NULs.
    explicit CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr,
                         LPCTSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         LPCTSTR filter = nullptr, CWnd* parent = nullptr, DWORD size = 0);
    virtual ~CFileDialog() = default;
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    OPENFILENAME& GetOFN() { return m_ofn; }
    const OPENFILENAME& GetOFN() const { return m_ofn; }
    // IDOK when the user confirmed, IDCANCEL otherwise.
    virtual INT_PTR DoModal();

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    // The chosen files one by one: the folder and a backslash before each name of a list.
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& position) const;

    OPENFILENAME m_ofn;
    BOOL m_bOpenFileDialog;

protected:
    CWnd* m_pParentWnd;
    WCHAR m_szFileName[MAX_PATH];
    WCHAR m_szFileTitle[64];
    std::vector<WCHAR> m_filter;
};
