// The shared-function library: one class of static helpers for the companion suite's programs,
// and the plain functions that reach its media-information component.
#pragma once

#include <cstddef>
#include <windows.h>
#include <afx.h>
#include "QelMedia.h"
#include "globalfunc_export.h"

class CDC;
class CBitmap;
class CPalette;
class CFont;

// The handsets whose data files the suite knows.
enum MODEL_SELECT {
    MODEL_Q700 = 0,
    MODEL_ZENKO = 1,
    MODEL_TAVIRO = 2,
};

// Sort order kept for the suite's programs; the library stores it and never reads it.
enum SORT_ORDER {
    SORT_ORDER_ASCENDING = 0,
    SORT_ORDER_DESCENDING = 1,
};

// Stream description filled by the media-information component (QelMedia.h). The library reads
// bDescribed, nAudioFormat, bHasVideo, dVideoLength, bHasAudio and dAudioLength; the other
// fields tell a caller what else the component found. Lengths are in milliseconds, codec names
// FFmpeg's, in ASCII and zero-terminated; what the file does not state is 0.
struct QelMovieInfo {
    BYTE bDescribed; // nonzero when the component could describe the file
    BYTE reserved1[3];
    LONG nAudioFormat; // what kind of file the content is: a QEL_FORMAT_ code of QelMedia.h
    LONG nBitRate;     // of the whole file, bits per second
    BYTE reserved2[4];
    BYTE bHasVideo; // a video stream that is not an attached picture (cover art is no video)
    BYTE reserved3[3];
    LONG nWidth;  // of the video, pixels
    LONG nHeight; // of the video, pixels
    LONG nVideoBitRate;
    double dFrameRate;     // frames per second
    char szVideoCodec[32]; // "h264", "mpeg4", ...
    double dVideoLength;   // callers multiply by 0.001 and require a positive product
    BYTE reserved4[24];
    BYTE bHasAudio;
    BYTE reserved5[3];
    LONG nSampleRate; // samples per second
    LONG nChannels;
    LONG nAudioBitRate;
    char szAudioCodec[32]; // "aac", "mp3", "amr_nb", "vorbis", ...
    BYTE reserved6[8];
    double dAudioLength; // as exact as a frame, also where the container only estimates it
    BYTE reserved7[8];
};
static_assert(sizeof(QelMovieInfo) == 176, "QelMovieInfo is 176 bytes");
static_assert(offsetof(QelMovieInfo, bDescribed) == 0);
static_assert(offsetof(QelMovieInfo, nAudioFormat) == 4);
static_assert(offsetof(QelMovieInfo, bHasVideo) == 16);
static_assert(offsetof(QelMovieInfo, dVideoLength) == 72);
static_assert(offsetof(QelMovieInfo, bHasAudio) == 104);
static_assert(offsetof(QelMovieInfo, dAudioLength) == 160);

class GLOBALFUNC_EXPORT CGlobalFunc {
public:
    CGlobalFunc();
    ~CGlobalFunc();
    CGlobalFunc& operator=(const CGlobalFunc& other);

    // Path components
    static CString FindFilename(const CString& path, int withExtension);
    static CString FindExtension(const CString& path);
    static CString FindFilesPath(const CString& path, int withBackslash);
    static CString VerifyFilePathName(CString path, int maxLength);
    static void GetParentPath(CString path, CString& parent, int withBackslash);
    static void CreateParentPath(CString path, int levels);
    static int TokenString(CString& text, CStringArray& parts, CString separator);

    // Name validity
    static int ValidFileName(CString& name, WCHAR replacement);
    static int ValidFileName(char* name, char replacement);
    static int CheckFileSpecialChar(CString name);
    static CString GetFixedQoute(CString& text);
    static int CheckFileWithMBS(CString path);
    static int CheckFileWithMBS(CString path, CString& substitute, int skipExistenceTest);

    // Unique and sequential names
    static int IsExistFileName(const CString& folder, const CString& name,
                               const CString& extension);
    static CString GetNextFileName(CString wantedPath);
    static CString GetUniqueName(const CString& folder, const CString& base,
                                 const CString& extension, int& counter);

    // Fixed renaming
    static int MakeFixRenameFile(CString& path, CString& fixedPath);
    static int RestoreFixRenameFile(CString& earlierPath, CString& fixedPath);
    static int GetOriginalFileName(CString tag, CString path, CString& derivedPath, int makeCopy);

    // File and directory removal
    static int DeleteFileW(CString path);
    static int RecycleFile(WCHAR* path, bool permanently);
    static int DeleteDirectory(CString folder, int removeFolder);

    // Media information bridge
    static LONG GetMediaMetaInfo(CString& path, QelMovieInfo* streams, QelMetaInfo* tags);
    static LONG GetMediaAVInfo(CString& path, QelMovieInfo* streams);
    static LONG GetMediaGraceTagID(CString& path, QelGraceTagID* identifier);
    static LONG ChangeMediaMetaInfo(CString& path, QelMetaInfo* tags);
    static LONG SetMediaGraceTagID(CString& path, QelGraceTagID* identifier);
    static LONG GetMediaMetaInfoOgg(CString& path, QelOggInfo* comments);

    // Media type classification
    static int FindType(const CString& extension);
    static int FindMediaType(const CString& path);
    static bool VerifyMediaTypeByExt(const CString& path, CString& proposedExtension);
    static int IsM4AFile(CString path, int& isMpeg4);

    // Size formatting
    static void GetSizeFromStr(ULONGLONG size, CString& text);
    static void GetSizeStrFromLONG(ULONGLONG size, CString& text);
    static CString GetKBFromStr(ULONGLONG size);
    static int CalcMBfromByte(ULONGLONG size);

    // Time and date strings
    static CString SetLongTimeToString(LONG time, int style);
    static void SetLongTimeToString(CString& text, CString separator, ULONGLONG duration);
    static ULONGLONG SetStringToLongTime(CString text, CString separator);
    static LONG get_time_value_in_clsid(CString text);
    static void ReflectRotateDate(int* record, int operation);
    static int GetReflectStatus(int* record);

    // Text encoding and integer strings
    static void WCtoMB(const CString& text, char* output);
    static void MBtoWC(const char* input, WCHAR* output);
    static void UnicodeToUtf8(const WCHAR* input, char* output);
    static void Utf8ToUnicode(const char* input, WCHAR* output);
    static void GetHanguleCount(const unsigned char* bytes, int length, int& count);
    static void AssignStringToInt(CString& text, int* values);
    static void AssignIntToString(CString& text, int* values);

    // Identifier strings
    static int CheckKeywordID(CUIntArray& identifiers, CString& list);
    static int MakeKeywordIDAdd(CUIntArray& identifiers, CString& list);
    static int get_id_count_fromstr(CString list);
    static CString get_new_stringid_except(int identifier, CString list);
    static int is_exist_music_album_clsid(CStringArray& strings, CString key);

    // Sorting
    static void sort_UIntArray(CUIntArray& values);
    static void sort_CStringArray(CStringArray& values);

    // Bitmap to region
    static HRGN BitmapToRegion(HBITMAP bitmap, DWORD keyColour, DWORD tolerance);

    // Transparent and masked drawing
    static void DrawTransparentBitmap(HDC target, HBITMAP bitmap, short x, short y,
                                      DWORD transparentColour);
    static void DrawMaskBitmap(int x, int y, HDC target, HBITMAP bitmap, DWORD transparentColour);

    // Alpha blending and window transparency
    static void DrawAlphaBlend(HWND window, HDC target, CRect* area);
    static void DrawAlphaBlendCenter(HWND window, HDC target, CRect* placement, CRect* block);
    static void SetTransparentWindow(HWND window, DWORD duration, BYTE targetAlpha, BYTE step);
    static COLORREF MakeXPColor(COLORREF colour, double factor);
    static COLORREF GetColorBack();

    // Mirroring and flipping
    static HBITMAP CreateMirroredBitmap(HBITMAP source);
    static HICON CreateMirroredIcon(HICON source);
    static HBITMAP StepByStepFlip(HBITMAP source, int cellCount);

    // Device-independent bitmaps
    static HANDLE DDBToDIB(CDC* dc, CBitmap& bitmap, DWORD compression, CPalette* palette);
    static BOOL LoadBMPImage(LPCWSTR path, CBitmap& bitmap, CPalette* palette);

    // Thumbnail geometry
    static void CalcThumbSize(int* source, int* frame, int* result);
    static void CalcThumbSizeViewMode(int* source, int* frame, int* result);
    static CSize CalcDesired(CSize& frame, CSize& picture);
    static void CalcThumbSize(CRect picture, CRect cell, CRect limit, CRect& result, int margin);

    // Outline drawing and text measurement
    static void DrawNoraml3DOutLine(CDC* dc, CRect& rect);
    static void GetStringRect(CDC* dc, CFont* font, CString& text, CRect& rect);

    // Application and document folders
    static CString GetRunDir();
    static CString GetAppPath();
    static CString GetDocumentPath();
    static CString GetDocumentPhotoPath();
    static CString GetDocumentMoviePath();
    static CString GetDocumentMusicPath();
    static CString GetDocumentMyArtPath();
    static int IsEmptySpace();

    // Resource language
    static ULONG GetResourceLcid();
    static CString GetResourceLang();
    static CString GetHelpLangOnlyUseKVX7();
    static HINSTANCE LoadLangResource(CString prefix);
    static int IsRTLReading();

    // Versions and operating system
    static int GetFileVersion(WCHAR* path, VS_FIXEDFILEINFO* record);
    static void GetProgramVersion(CString& packageVersion, CString& programVersion);
    static CString GetPackageVer(HKEY key);
    static int GetOperationSystemEnv();

    // Handset models
    static MODEL_SELECT GetModel();
    static void GetModelFromName(MODEL_SELECT& model, CString& name);
    static void GetDatFileName(MODEL_SELECT model, CString& fileName);
    static void GetSupportModel(CStringList* models);
    static void GetSupportJPGFromModel(MODEL_SELECT model, int& count, CSize*& sizes);
    static void GetSupportGIFFromModel(MODEL_SELECT model, int& count, CSize*& sizes);
    static void SetBPMModelConnected();
    static bool GetBPMModelConnected();

    // File dialogs
    static int ShowFileDialog(CStringList* files, CString filter, int open);
    static int ShowFileDialog(CStringList* files, CString filter, CString title, int open);

    // Companion program and diagnostics
    static void CheckQelRegistry();
    static void Dump2Notepad(const WCHAR* format, ...);

    static int m_bAutoUpgrade;
    static MODEL_SELECT m_enumModel;
    static COLORREF m_crBackground;
    static DWORD m_dwShow;
    static SORT_ORDER m_enumOrder;
    static HWND m_hNotepad;
};

// The media-information component's operations, each returning 0 or a failing status.
extern "C" {
GLOBALFUNC_EXPORT LONG GetMetaInfo(CString* path, QelMovieInfo* streams, QelMetaInfo* tags);
GLOBALFUNC_EXPORT LONG GetAVInfo(CString* path, QelMovieInfo* streams);
GLOBALFUNC_EXPORT LONG GetGraceTagID(CString* path, QelGraceTagID* identifier);
GLOBALFUNC_EXPORT LONG ChangeMetaInfo(CString* path, QelMetaInfo* tags);
GLOBALFUNC_EXPORT LONG SetGraceTagID(CString* path, QelGraceTagID* identifier);
GLOBALFUNC_EXPORT LONG GetMetaInfoOgg(CString* path, QelOggInfo* comments);
}
