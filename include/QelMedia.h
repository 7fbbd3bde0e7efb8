// The media-information component as its callers and implementers see it: the identifiers of
// its three classes and five interfaces, the interfaces themselves, and the records they fill.
// Every object is created in process as IBaseFilter; the interface needed is then asked for
// with QueryInterface. Each method returns an HRESULT (negative is failure).
#pragma once

#include <objbase.h>

struct QelMovieInfo; // stream facts (GlobalFunc.h)
struct QelMetaInfo;  // tags
struct QelOggInfo;   // Ogg comments
struct QelGraceTagID;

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
