// Classification of media files by extension, asking the media-information component about
// the containers that may hold video or sound alone, and about what a sound file really is.
#include <cstring>
#include <GlobalFunc.h>

namespace {

struct TypeRow {
    int code;
    const WCHAR* extensions[13]; // ended by a null
};

// Searched row by row: "3gp" is video before the sound row could say otherwise.
const TypeRow kTypes[] = {
    {1, {TEXT("bmp")}},
    {2, {TEXT("jpg"), TEXT("jpeg")}},
    {3, {TEXT("png")}},
    {4, {TEXT("gif")}},
    {5, {TEXT("wbmp")}},
    {6, {TEXT("tif")}},
    {7,
     {TEXT("avi"), TEXT("mpg"), TEXT("mpeg"), TEXT("3gp"), TEXT("mp4"), TEXT("wmv"), TEXT("asf"),
      TEXT("divx")}},
    {8,
     {TEXT("mp3"), TEXT("aac"), TEXT("wav"), TEXT("ogg"), TEXT("amr"), TEXT("wma"), TEXT("m4a"),
      TEXT("mid"), TEXT("midi"), TEXT("mmf"), TEXT("pmd"), TEXT("qcp")}},
    {9, {TEXT("mmk"), TEXT("caf"), TEXT("fwp")}},
};

const int kVideo = 7;
const int kSound = 8;

// The extensions of the audio format codes 1 to 13; a row without extensions accepts any.
struct FormatRow {
    const WCHAR* accepted[4]; // ended by a null
    const WCHAR* proposed;
};

const FormatRow kFormats[] = {
    {{TEXT("mp4"), TEXT("3gp"), TEXT("m4a")}, TEXT("m4a")},
    {{TEXT("amr")}, TEXT("amr")},
    {{TEXT("aac")}, TEXT("aac")},
    {{TEXT("aac")}, TEXT("aac")},
    {{TEXT("aac")}, TEXT("aac")},
    {{}, nullptr},
    {{}, nullptr},
    {{}, nullptr},
    {{TEXT("asf"), TEXT("wma")}, TEXT("wma")},
    {{TEXT("wav")}, TEXT("wav")},
    {{TEXT("ogg")}, TEXT("ogg")},
    {{TEXT("mp3")}, TEXT("mp3")},
    {{TEXT("qcp")}, TEXT("qcp")},
};

// The component does not describe these; they always pass.
const WCHAR* const kMidiLike[] = {TEXT("mid"), TEXT("midi"), TEXT("mmf"), TEXT("pmd"), nullptr};

// The only containers whose content decides between video and sound.
const WCHAR* const kVideoOrSound[] = {TEXT("mp4"), TEXT("3gp"), TEXT("asf"), nullptr};

bool IsOneOf(const CString& text, const WCHAR* const* list) {
    for (; *list != nullptr; ++list)
        if (text == *list)
            return true;
    return false;
}

CString LowerExtension(const CString& path) {
    CString extension = CGlobalFunc::FindExtension(path);
    extension.MakeLower();
    return extension;
}

// The component's stream facts of a file, or false when it was not reached or could not
// describe the file.
bool DescribeStreams(const CString& path, QelMovieInfo& streams) {
    std::memset(&streams, 0, sizeof streams);
    CString copy(path);
    return GetAVInfo(&copy, &streams) >= 0 && streams.bDescribed != 0;
}

} // namespace

int CGlobalFunc::FindType(const CString& extension) {
    CString lower(extension);
    lower.MakeLower();
    for (const TypeRow& row : kTypes)
        if (IsOneOf(lower, row.extensions))
            return row.code;
    return 0;
}

int CGlobalFunc::FindMediaType(const CString& path) {
    CString extension = LowerExtension(path);
    int type = FindType(extension);
    QelMovieInfo streams;
    if (IsOneOf(extension, kVideoOrSound) && DescribeStreams(path, streams))
        type = streams.bHasVideo != 0 ? kVideo : kSound;
    switch (type) {
    case 0:
        return -1;
    case 9:
        return 303;
    case kVideo:
        return 301;
    case kSound:
        return 302;
    default:
        return 300;
    }
}

bool CGlobalFunc::VerifyMediaTypeByExt(const CString& path, CString& proposedExtension) {
    CString extension = LowerExtension(path);
    QelMovieInfo streams;
    if (!DescribeStreams(path, streams))
        return IsOneOf(extension, kMidiLike);
    bool video = streams.bHasVideo != 0;
    if (!video && streams.bHasAudio == 0)
        return true;
    // A NaN length fails neither test, and passes.
    double seconds = (video ? streams.dVideoLength : streams.dAudioLength) * 0.001;
    if (seconds <= 0)
        return false;
    if (video || IsOneOf(extension, kMidiLike))
        return true;
    LONG code = streams.nAudioFormat;
    if (code < 1 || code > static_cast<LONG>(std::size(kFormats)))
        return true;
    const FormatRow& row = kFormats[code - 1];
    if (row.proposed == nullptr || IsOneOf(extension, row.accepted))
        return true;
    proposedExtension = row.proposed;
    return false;
}

int CGlobalFunc::IsM4AFile(CString path, int& isMpeg4) {
    // Everything after the last dot: the whole path when there is none.
    if (path.Mid(path.ReverseFind(TEXT('.')) + 1).CompareNoCase(TEXT("aac")) != 0)
        return 0;
    QelMovieInfo streams;
    std::memset(&streams, 0, sizeof streams);
    QelMetaInfo tags = {};
    LONG status = GetMetaInfo(&path, &streams, &tags);
    QelFreeMetaInfo(&tags); // the texts the component filled in are ours to free
    if (status != 0)
        return 0;
    isMpeg4 = streams.nAudioFormat == 1 ? 1 : 0;
    return 1;
}
