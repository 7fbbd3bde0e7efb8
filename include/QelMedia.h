// The media-information component as its callers and implementers see it: the identifiers of
// its three classes and five interfaces, the interfaces themselves, and the records they fill.
// Every object is created in process as IBaseFilter; the interface needed is then asked for
// with QueryInterface. Each method returns an HRESULT (negative is failure).
#pragma once

#include <initializer_list>
#include <objbase.h>

struct QelMovieInfo; // stream facts (GlobalFunc.h)

// What kind of file QelMovieInfo::nAudioFormat says the content is. Each code follows the
// container, never the codec inside, so that the extension it proposes names a format that
// really holds the content: AMR sound in a 3GP file is QEL_FORMAT_MPEG4, not an .amr file.
enum QelAudioFormat {
    QEL_FORMAT_NONE = 0,       // not described (MIDI, what FFmpeg cannot open)
    QEL_FORMAT_MPEG4 = 1,      // MPEG-4 family: mp4, m4a, 3gp, 3g2, with any codec
    QEL_FORMAT_AMR = 2,        // a raw AMR file, narrow or wide band
    QEL_FORMAT_ADTS_MPEG4 = 3, // AAC without a container: ADTS of MPEG-4,
    QEL_FORMAT_ADTS_MPEG2 = 4, // ADTS of MPEG-2,
    QEL_FORMAT_AAC_OTHER = 5,  // LATM (and ADIF, which FFmpeg does not open)
    QEL_FORMAT_FLAC = 6,       // no extension rule for 6, 7 and 8
    QEL_FORMAT_AIFF = 7,
    QEL_FORMAT_OTHER = 8, // any other file FFmpeg describes: Matroska, WebM, QuickTime, ...
    QEL_FORMAT_ASF = 9,   // wma, asf
    QEL_FORMAT_WAVE = 10, // a RIFF WAVE file, whatever its codec
    QEL_FORMAT_OGG = 11,
    QEL_FORMAT_MPEG_AUDIO = 12, // an MPEG audio elementary stream: mp3, mp2
    QEL_FORMAT_QCP = 13,
};

// Tags of a file. Reading (IQelMediaInfo::ReadInfo) fills every field: each text is allocated
// with CoTaskMemAlloc and belongs to the caller, who frees it with CoTaskMemFree (or calls
// QelFreeMetaInfo); a field the file lacks is null or 0, and dwFields has a bit for each field
// the file has. What the record held before is overwritten, not freed. A file whose tags no
// tag reader opens (ADTS or LATM AAC, AMR, QCP) reads as one without tags, which is no failure.
// Writing (IQelTagWriter::WriteTags) changes the fields whose bit is set in dwFields and keeps
// the others as they are; a null or empty text or a 0 number removes the field. The writer only
// reads the record; its texts stay the caller's.
struct QelMetaInfo {
    LPWSTR pszTitle;
    LPWSTR pszArtist;
    LPWSTR pszAlbum;
    LPWSTR pszGenre;
    LPWSTR pszComment;
    LONG nYear;        // such as 2009
    LONG nTrack;       // the track number on its album
    DWORD dwFields;    // QEL_META_ bits
    DWORD reserved[4]; // 0
};
static_assert(sizeof(void*) != 4 || sizeof(QelMetaInfo) == 48, "QelMetaInfo is 48 bytes");
enum QelMetaField {
    QEL_META_TITLE = 0x01,
    QEL_META_ARTIST = 0x02,
    QEL_META_ALBUM = 0x04,
    QEL_META_GENRE = 0x08,
    QEL_META_COMMENT = 0x10,
    QEL_META_YEAR = 0x20,
    QEL_META_TRACK = 0x40,
    QEL_META_ALL = 0x7F,
};

// The comments of an Ogg file (Vorbis, Opus, FLAC or Speex), as IQelOggComments::ReadComments
// gives them: the vendor text and every comment as "NAME=value", in the order of their names.
// The texts and the array are allocated with CoTaskMemAlloc and belong to the caller (free
// each text, then the array, or call QelFreeOggInfo).
struct QelOggInfo {
    LPWSTR pszVendor;
    LONG nComments;
    LPWSTR* ppszComments; // nComments texts; null when there are none
};

// The tag identifier of a file, kept in a field of its own in every kind of tag (ID3v2 TXXX
// "QelGraceTagID", MP4 "----:com.apple.iTunes:QelGraceTagID", Xiph and APE "QelGraceTagID",
// ASF attribute "QelGraceTagID", RIFF INFO chunk "IQGT"). Reading gives S_FALSE and an empty
// text when the file has none; writing an empty text removes it.
struct QelGraceTagID {
    WCHAR szID[64]; // zero-terminated
};

// The status codes besides S_OK: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) and
// (ERROR_PATH_NOT_FOUND) for a missing file or folder; E_ACCESSDENIED for a file that may not be
// read, a read-only file asked to change, or a folder or device; VFW_E_UNKNOWN_FILE_TYPE
// (0x80040240) for a file the component does not describe; HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)
// for tags asked to change in a kind of file no tag writer handles;
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) for a stored identifier longer than the record;
// HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) when the changed copy could not be written or put in place
// (the file then stays as it was); E_POINTER and E_INVALIDARG for unusable arguments. A change of
// tags goes to a copy beside the file that is flushed and renamed over it, so that the file is
// never left half written, and keeps its attributes.

inline void QelFreeMetaInfo(QelMetaInfo* tags) {
    for (LPWSTR* text :
         {&tags->pszTitle, &tags->pszArtist, &tags->pszAlbum, &tags->pszGenre, &tags->pszComment}) {
        CoTaskMemFree(*text);
        *text = nullptr;
    }
}

inline void QelFreeOggInfo(QelOggInfo* comments) {
    CoTaskMemFree(comments->pszVendor);
    for (LONG i = 0; i < comments->nComments; ++i)
        CoTaskMemFree(comments->ppszComments[i]);
    CoTaskMemFree(comments->ppszComments);
    *comments = QelOggInfo();
}

// Classes. The media reader offers IQelMediaInfo and IQelGraceTagReader, the tag writer
// IQelTagWriter and IQelGraceTagWriter, the Ogg reader IFileSourceFilter and IQelOggComments.
inline constexpr CLSID CLSID_QelMediaReader = {
    0x5FFD0AA6, 0x822F, 0x4467, {0xB3, 0x88, 0x09, 0xB0, 0x9F, 0xB0, 0x78, 0x40}};
inline constexpr CLSID CLSID_QelMediaTagWriter = {
    0xA6962741, 0xFE0D, 0x4F60, {0xA9, 0x46, 0xCF, 0x54, 0xC3, 0xE8, 0xCC, 0xC3}};
inline constexpr CLSID CLSID_QelOggReader = {
    0x80552ED6, 0x2377, 0x481C, {0xA9, 0xBF, 0xEE, 0x46, 0x6B, 0x12, 0xF3, 0xDA}};

// Interfaces.
inline constexpr IID IID_IQelMediaInfo = {
    0x2C8892D1, 0xFCAA, 0x4E3F, {0xB5, 0x61, 0x3A, 0xF7, 0xC6, 0x7A, 0xDB, 0x75}};
inline constexpr IID IID_IQelGraceTagReader = {
    0x281FBE9C, 0xD8F7, 0x4CD0, {0x86, 0xC1, 0x57, 0x7E, 0xFD, 0x3A, 0x1E, 0x8A}};
inline constexpr IID IID_IQelTagWriter = {
    0xDDC73016, 0x043B, 0x4904, {0xAE, 0xC5, 0x34, 0xC8, 0x26, 0x58, 0x4E, 0x7C}};
inline constexpr IID IID_IQelGraceTagWriter = {
    0x07EA5A54, 0xD45B, 0x4F51, {0xA8, 0x64, 0xFD, 0x40, 0x57, 0xA7, 0x78, 0x01}};
inline constexpr IID IID_IQelOggComments = {
    0x5F79A32A, 0x24D5, 0x4F28, {0x9D, 0x2C, 0x61, 0xFC, 0x57, 0x9B, 0xEA, 0xA4}};

// Paths are zero-terminated wide strings. A record the component does not fill keeps what it
// held, so callers clear it first.
struct IQelMediaInfo : public IUnknown {
    // Stream facts and tags of a file.
    virtual HRESULT STDMETHODCALLTYPE ReadInfo(LPCWSTR path, QelMovieInfo* streams,
                                               QelMetaInfo* tags) = 0;
    // Stream facts alone.
    virtual HRESULT STDMETHODCALLTYPE ReadStreams(LPCWSTR path, QelMovieInfo* streams) = 0;
};

struct IQelGraceTagReader : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReadGraceTagID(LPCWSTR path, QelGraceTagID* identifier) = 0;
};

struct IQelTagWriter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE WriteTags(LPCWSTR path, QelMetaInfo* tags) = 0;
};

struct IQelGraceTagWriter : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE WriteGraceTagID(LPCWSTR path, QelGraceTagID* identifier) = 0;
};

// Reads the comments of the file given to IFileSourceFilter::Load before.
struct IQelOggComments : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE ReadComments(QelOggInfo* comments) = 0;
};
