// globalfunc info: what the library and the media component say about files.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include <objbase.h>
#include <QelMedia.h>
#include "commands.h"
#include "console.h"
#include "json.h"

namespace {

// The numbers are what FindMediaType returns. The -1 a Facts starts with, like any number not
// listed, falls to the default.
const WCHAR* CategoryName(int category) {
    switch (category) {
    case 300:
        return TEXT("picture");
    case 301:
        return TEXT("video");
    case 302:
        return TEXT("sound");
    case 303:
        return TEXT("handset content");
    default:
        return TEXT("unclassified");
    }
}

// A length in milliseconds as the library writes play lengths; empty when there is none.
CString LengthText(double milliseconds) {
    // Written as a negated comparison so that NaN, zero and negative lengths all leave here. None
    // of them may reach the cast to an unsigned count below.
    if (!(milliseconds > 0))
        return CString();
    CString text;
    // The library counts play lengths in 100-ns units, 10,000 to the millisecond: 90,000 ms
    // becomes 900,000,000 units.
    CGlobalFunc::SetLongTimeToString(text, TEXT(":"),
                                     static_cast<ULONGLONG>(milliseconds * 10000.0));
    return text;
}

// What Describe gathers about one file and PrintFacts or FactsJson then writes. The texts in tags
// are raw pointers that Info releases with QelFreeMetaInfo, so a copy of a Facts shares them and
// must not be read after that call.
struct Facts {
    CString path;
    ULONGLONG size = 0;
    int type = 0;
    int category = -1;
    CString compact, spaced, kilobytes;
    // Zeroed, as is tags, so that a file the component says nothing about has no field bits set
    // and only null text pointers. Info hands tags to QelFreeMetaInfo even then.
    QelMovieInfo streams = {};
    QelMetaInfo tags = {};
    bool described = false;
    bool checked = false; // the extension was checked against the content
    // Means something only when checked is true; the default does not say that a check passed.
    bool extensionMatches = true;
    CString proposed;
};

// Ties an output key to its bit in dwFields and to the member holding its value. Exactly one of
// text and number is set in each row, and a non-null text is what marks a tag as text.
struct Tag {
    const char* key;
    DWORD field;
    LPWSTR QelMetaInfo::*text;
    LONG QelMetaInfo::*number;
};

// Both outputs walk this table, so its order is the order of the tags in the text and in the JSON.
constexpr Tag kTags[] = {
    {"title", QEL_META_TITLE, &QelMetaInfo::pszTitle, nullptr},
    {"artist", QEL_META_ARTIST, &QelMetaInfo::pszArtist, nullptr},
    {"album", QEL_META_ALBUM, &QelMetaInfo::pszAlbum, nullptr},
    {"genre", QEL_META_GENRE, &QelMetaInfo::pszGenre, nullptr},
    {"comment", QEL_META_COMMENT, &QelMetaInfo::pszComment, nullptr},
    {"year", QEL_META_YEAR, nullptr, &QelMetaInfo::nYear},
    {"track", QEL_META_TRACK, nullptr, &QelMetaInfo::nTrack},
};

// Gives either kind of tag as text. A text tag whose bit is set but whose pointer is null comes
// out empty.
CString TagValue(const QelMetaInfo& tags, const Tag& tag) {
    CString value;
    if (tag.text != nullptr) {
        if (tags.*tag.text != nullptr)
            value = tags.*tag.text;
    } else {
        value.Format(TEXT("%ld"), static_cast<long>(tags.*tag.number));
    }
    return value;
}

// In milliseconds. The video stream decides when there is one: with 10,000 ms of video and 10,500
// ms of audio the result is 10,000.
double Length(const QelMovieInfo& streams) {
    return streams.bHasVideo ? streams.dVideoLength : streams.dAudioLength;
}

// Returns false, with error set, only when the file cannot be opened or measured. A file the media
// component cannot describe still returns true, with described left false, so its size and type
// are reported all the same.
bool Describe(const CString& path, Facts& facts, DWORD& error) {
    facts.path = path;
    // Opened only to prove the file readable and to get its size; the calls further down work from
    // the path. Sharing is for reading alone, so a file that another process holds open for
    // writing fails here.
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size = {};
    if (file == INVALID_HANDLE_VALUE || !GetFileSizeEx(file, &size)) {
        // Read before CloseHandle, which may replace the thread's last error.
        error = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        return false;
    }
    CloseHandle(file);
    facts.size = static_cast<ULONGLONG>(size.QuadPart);
    facts.type = CGlobalFunc::FindType(CGlobalFunc::FindExtension(path));
    facts.category = CGlobalFunc::FindMediaType(path);
    CGlobalFunc::GetSizeFromStr(facts.size, facts.compact);
    CGlobalFunc::GetSizeStrFromLONG(facts.size, facts.spaced);
    facts.kilobytes = CGlobalFunc::GetKBFromStr(facts.size);
    CString argument = path;
    // Both signs are needed: a zero result from the call and the bDescribed flag in what it filled
    // in.
    facts.described = CGlobalFunc::GetMediaMetaInfo(argument, &facts.streams, &facts.tags) == 0 &&
                      facts.streams.bDescribed != 0;
    // Only sounds are checked against their content. For other categories checked stays false and
    // both outputs leave the extension out.
    if (facts.category == 302) {
        facts.checked = true;
        facts.extensionMatches = CGlobalFunc::VerifyMediaTypeByExt(path, facts.proposed);
    }
    return true;
}

// Used for the text output alone; FactsJson writes the name as it is, so a missing codec reads
// "unknown" here and "" there.
CString Codec(const char* name) {
    return CString(name[0] != 0 ? name : "unknown");
}

// Writes one labelled line per fact, reusing text as the buffer. The stream lines depend on
// described, while the tags depend only on their own field bits.
void PrintFacts(const Facts& facts) {
    const QelMovieInfo& streams = facts.streams;
    CString text;
    Print(TEXT("file"), facts.path);
    text.Format(TEXT("%d"), facts.type);
    Print(TEXT("type"), text);
    text.Format(TEXT("%s (%d)"), CategoryName(facts.category), facts.category);
    Print(TEXT("category"), text);
    Print(TEXT("size"), facts.compact + TEXT(", ") + facts.spaced + TEXT(", ") + facts.kilobytes);
    Print(TEXT("described"), facts.described ? TEXT("yes") : TEXT("no"));
    if (facts.described) {
        CString length = LengthText(Length(streams));
        Print(TEXT("length"), length.IsEmpty() ? CString(TEXT("unknown")) : length);
        if (streams.bHasVideo) {
            // The temporary CString from Codec lives until the end of the statement, so the
            // pointer from GetString is valid while Format reads it.
            text.Format(TEXT("%s, %ldx%ld, %.3g frames/s"), Codec(streams.szVideoCodec).GetString(),
                        static_cast<long>(streams.nWidth), static_cast<long>(streams.nHeight),
                        streams.dFrameRate);
        } else {
            text = TEXT("none");
        }
        Print(TEXT("video"), text);
        if (streams.bHasAudio) {
            text.Format(TEXT("%s, %ld Hz, %ld channel%s"), Codec(streams.szAudioCodec).GetString(),
                        static_cast<long>(streams.nSampleRate),
                        static_cast<long>(streams.nChannels),
                        streams.nChannels == 1 ? TEXT("") : TEXT("s"));
            // Whole kilobits, rounded down: 128,000 gives "128 kb/s". A rate of zero is left out.
            if (streams.nAudioBitRate > 0)
                text.AppendFormat(TEXT(", %ld kb/s"),
                                  static_cast<long>(streams.nAudioBitRate / 1000));
        } else {
            text = TEXT("none");
        }
        Print(TEXT("audio"), text);
    }
    if (facts.checked) {
        // A mismatch has two readings: with a proposed extension the content is known under
        // another name, without one it is no usable sound.
        if (facts.extensionMatches)
            text = TEXT("matches the content");
        else if (!facts.proposed.IsEmpty())
            text = TEXT("should be ") + facts.proposed;
        else
            text = TEXT("the content is not a usable sound");
        Print(TEXT("extension"), text);
    }
    for (const Tag& tag : kTags)
        if (facts.tags.dwFields & tag.field)
            Print(CString(tag.key), TagValue(facts.tags, tag));
}

// Carries the same facts as PrintFacts, but keeps numbers as JSON numbers. Members that do not
// apply are left out, not written as null.
std::string FactsJson(const Facts& facts) {
    const QelMovieInfo& streams = facts.streams;
    JsonObject object;
    object.Add("file", facts.path)
        .Add("type", facts.type)
        .Add("category", facts.category)
        .Add("category_name", CategoryName(facts.category))
        .Add("bytes", static_cast<unsigned long long>(facts.size))
        .Add("size", JsonObject()
                         .Add("compact", facts.compact)
                         .Add("spaced", facts.spaced)
                         .Add("kilobytes", facts.kilobytes))
        .Add("described", facts.described);
    if (facts.described) {
        // The length text is empty when there is no length, while length_ms keeps the raw number.
        // The cast on bHasVideo picks the bool overload of Add, so the member reads true or false.
        object.Add("length", LengthText(Length(streams)))
            .Add("length_ms", Length(streams))
            .Add("format", static_cast<int>(streams.nAudioFormat))
            .Add("bit_rate", static_cast<int>(streams.nBitRate))
            .Add("video", static_cast<bool>(streams.bHasVideo));
        // Text() returns finished JSON, which Raw inserts without quoting it again.
        if (streams.bHasVideo)
            object.Raw("video_stream", JsonObject()
                                           .Add("codec", CString(streams.szVideoCodec))
                                           .Add("width", static_cast<int>(streams.nWidth))
                                           .Add("height", static_cast<int>(streams.nHeight))
                                           .Add("frame_rate", streams.dFrameRate)
                                           .Add("length_ms", streams.dVideoLength)
                                           .Text());
        if (streams.bHasAudio)
            object.Raw("audio_stream",
                       JsonObject()
                           .Add("codec", CString(streams.szAudioCodec))
                           .Add("sample_rate", static_cast<int>(streams.nSampleRate))
                           .Add("channels", static_cast<int>(streams.nChannels))
                           .Add("bit_rate", static_cast<int>(streams.nAudioBitRate))
                           .Add("length_ms", streams.dAudioLength)
                           .Text());
    }
    if (facts.checked) {
        object.Add("extension_matches", facts.extensionMatches);
        // Depends only on whether a proposal was supplied, not on the result of the match.
        if (!facts.proposed.IsEmpty())
            object.Add("proposed_extension", facts.proposed);
    }
    JsonObject tags;
    for (const Tag& tag : kTags) {
        if (!(facts.tags.dwFields & tag.field))
            continue;
        // Numeric tags bypass TagValue, which would turn them into quoted strings: a year is
        // written as 1999, not "1999".
        if (tag.text != nullptr)
            tags.Add(tag.key, TagValue(facts.tags, tag));
        else
            tags.Add(tag.key, static_cast<int>(facts.tags.*tag.number));
    }
    // Added even when no tag was found, as an empty object, so a reader can rely on the member.
    object.Add("tags", tags);
    return object.Text();
}

} // namespace

const char kInfoHelp[] =
    "info FILE... [--json]\n"
    "    The type and category of each file, its size in the library's three texts, its\n"
    "    streams (length, codecs, video or not) and its tags, as the media component\n"
    "    reads them; --json writes them as one JSON array. Exit status 0, 1 when a file\n"
    "    cannot be read, 2 bad usage.";

// Reads all arguments before touching a file, so an unknown option stops the run with nothing
// done. Options may stand anywhere among the files. Returning 2 makes main add the usage line.
int Info(int count, char** arguments) {
    std::vector<CString> paths;
    bool json = false;
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(arguments[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(arguments[i], "--help") == 0) {
            std::printf("usage: globalfunc %s\n", kInfoHelp);
            return 0;
        } else if (arguments[i][0] == '-' && arguments[i][1] == '-') {
            std::fprintf(stderr, "globalfunc info: unknown option\n");
            return 2;
        } else {
            paths.push_back(FullPath(FromArgument(arguments[i])));
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "globalfunc info: no file given\n");
        return 2;
    }
    // COM stays initialised for the whole loop and is released after the output. A return added in
    // between would skip CoUninitialize.
    CoInitialize(nullptr);
    CGlobalFunc::CheckQelRegistry();
    int status = 0;
    // The finished objects are held back until the end, because the array can be written only once
    // all files are through.
    std::vector<std::string> described;
    for (size_t i = 0; i < paths.size(); ++i) {
        Facts facts;
        DWORD error = 0;
        // A failed file sets the exit status but does not stop the others. Skipping
        // QelFreeMetaInfo is right here, since Describe returns false before it asks for any tags.
        if (!Describe(paths[i], facts, error)) {
            // Goes to stderr, so the JSON on stdout stays parsable.
            std::string line = "globalfunc info: cannot read " + Utf8(paths[i]) + ": " +
                               Utf8(ErrorText(error)) + "\n";
            std::fputs(line.c_str(), stderr);
            status = 1;
            continue;
        }
        if (json) {
            described.push_back(FactsJson(facts));
        } else {
            if (i > 0)
                Print(CString());
            PrintFacts(facts);
        }
        // Must follow the output, which reads the tag texts through these pointers.
        QelFreeMetaInfo(&facts.tags);
    }
    if (json) {
        // If no file could be read, this is still a valid array, "[]".
        std::string array = JsonArray(described) + "\n";
        std::fwrite(array.data(), 1, array.size(), stdout);
    }
    CoUninitialize();
    return status;
}
