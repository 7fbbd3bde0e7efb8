// Between the COM classes and the engine: Windows paths to host paths, the engine's findings
// to the public records and back, its statuses to HRESULTs.
#pragma once

#include <string>
#include <windows.h>
#include <GlobalFunc.h>
#include <QelMedia.h>
#include "media.h"

namespace media {

HRESULT ToHResult(Status status);

// The host path of a Windows path; false with `failure` set when it maps to none.
bool HostPathOf(LPCWSTR path, std::string& host, HRESULT& failure);

void FillStreams(const StreamFacts& facts, QelMovieInfo& record);
// Fails with E_OUTOFMEMORY (the record untouched) when a text cannot be allocated.
HRESULT FillTags(const Tags& tags, QelMetaInfo& record);
HRESULT FillComments(const OggComments& comments, QelOggInfo& record);
// ERROR_INSUFFICIENT_BUFFER when the identifier does not fit the record.
HRESULT FillIdentifier(const std::string& identifier, QelGraceTagID& record);

// The changes a tag record asks for; E_INVALIDARG for unknown field bits or negative numbers.
HRESULT ChangesOf(const QelMetaInfo& record, Tags& changes);
// E_INVALIDARG when the text is not terminated within the record.
HRESULT IdentifierOf(const QelGraceTagID& record, std::string& identifier);

} // namespace media
