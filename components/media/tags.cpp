/*
 * Reads and writes the tags and one identifier of media files: FFmpeg decides from the content
 * which TagLib class fits, and Open turns that choice into a TaggedFile. Reads go through
 * ReadTagged, which describes the file first and then hands the caller's function a TaggedFile, or
 * null where TagLib cannot help. Writes go through EditTags, which works on a copy that
 * ReplaceThroughCopy puts in place once the save has succeeded. TagLib's objects borrow the stream
 * they are opened on, so the TagStream is created before them and destroyed after them.
 */
#include <functional>
#include <memory>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/trueaudiofile.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include "replace.h"
#include "source.h"
#include "streams.h"
extern "C" {
#include <libavformat/avformat.h>
}

namespace media {
namespace {

using TagLib::String;

// The TagLib class for each container FFmpeg recognises; an empty codec matches any. Files
// that TagLib cannot open (ADTS and LATM AAC, AMR, QCP, Matroska) have no row.
enum class Kind {
    Mpeg,
    Mp4,
    Asf,
    Vorbis,
    Opus,
    OggFlac,
    Speex,
    Flac,
    Wav,
    Aiff,
    Ape,
    WavPack,
    Mpc,
    TrueAudio
};
struct KindRow {
    std::string_view demuxer;
    AVCodecID codec;
    Kind kind;
};
// Only Ogg needs the codec to choose a class: "ogg" with Opus audio gives Kind::Opus, while "ogg"
// with a codec not listed here matches no row. The first matching row wins, so a row with
// AV_CODEC_ID_NONE placed before others of the same demuxer would hide them.
constexpr KindRow kKinds[] = {
    {"mp3", AV_CODEC_ID_NONE, Kind::Mpeg},
    {"mov,mp4,m4a,3gp,3g2,mj2", AV_CODEC_ID_NONE, Kind::Mp4},
    {"asf", AV_CODEC_ID_NONE, Kind::Asf},
    {"ogg", AV_CODEC_ID_VORBIS, Kind::Vorbis},
    {"ogg", AV_CODEC_ID_OPUS, Kind::Opus},
    {"ogg", AV_CODEC_ID_FLAC, Kind::OggFlac},
    {"ogg", AV_CODEC_ID_SPEEX, Kind::Speex},
    {"flac", AV_CODEC_ID_NONE, Kind::Flac},
    {"wav", AV_CODEC_ID_NONE, Kind::Wav},
    {"aiff", AV_CODEC_ID_NONE, Kind::Aiff},
    {"ape", AV_CODEC_ID_NONE, Kind::Ape},
    {"wv", AV_CODEC_ID_NONE, Kind::WavPack},
    {"mpc", AV_CODEC_ID_NONE, Kind::Mpc},
    {"mpc8", AV_CODEC_ID_NONE, Kind::Mpc},
    {"tta", AV_CODEC_ID_NONE, Kind::TrueAudio},
};

// The first audio stream with a known codec decides and later ones are not looked at. A file
// without one can still match the rows that accept any codec.
std::optional<Kind> KindOf(const AVFormatContext* context) {
    AVCodecID audio = AV_CODEC_ID_NONE;
    for (unsigned i = 0; i < context->nb_streams && audio == AV_CODEC_ID_NONE; ++i)
        if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audio = context->streams[i]->codecpar->codec_id;
    for (const KindRow& row : kKinds)
        if (row.demuxer == context->iformat->name &&
            (row.codec == AV_CODEC_ID_NONE || row.codec == audio))
            return row.kind;
    return std::nullopt;
}

// Where each tag kind keeps the identifier: a user text frame, a freeform atom, a comment
// field, an attribute, an item, or (four characters only) an INFO chunk.
const String kIdentifierName = "QelGraceTagID";
const String kMp4IdentifierName = "----:com.apple.iTunes:QelGraceTagID";
// In capitals because TagLib keys its map of comment fields by the upper-case name, and the find
// in IdentifierOf compares exactly.
const String kXiphIdentifierName = "QELGRACETAGID";
const TagLib::ByteVector kInfoIdentifierName = "IQGT";

// The argument true asks for UTF-8; without it TagLib would give Latin-1.
std::string Utf8(const String& text) {
    return text.to8Bit(true);
}
String FromUtf8(const std::string& text) {
    // The encoding has to be named, since TagLib takes a plain std::string for Latin-1 by default.
    return String(text, String::UTF8);
}

std::string IdentifierOf(TagLib::ID3v2::Tag* tag) {
    auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, kIdentifierName);
    // The frame's field list starts with its description.
    return frame != nullptr && frame->fieldList().size() > 1 ? Utf8(frame->fieldList()[1]) : "";
}
void SetIdentifierOf(TagLib::ID3v2::Tag* tag, const std::string& value) {
    // Duplicates are removed too. The search starts afresh each time because removeFrame deletes
    // the frame that was found.
    while (auto* frame = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, kIdentifierName))
        tag->removeFrame(frame);
    // An empty value stops here, with the identifier gone. Otherwise the tag takes ownership of
    // the new frame, so nothing here deletes it.
    if (!value.empty())
        tag->addFrame(new TagLib::ID3v2::UserTextIdentificationFrame(
            kIdentifierName, TagLib::StringList(FromUtf8(value)), String::UTF8));
}

std::string IdentifierOf(TagLib::MP4::Tag* tag) {
    // A missing atom gives an item with an empty list, so absence and an empty list both read as
    // an empty identifier.
    TagLib::StringList values = tag->item(kMp4IdentifierName).toStringList();
    return values.isEmpty() ? "" : Utf8(values.front());
}
void SetIdentifierOf(TagLib::MP4::Tag* tag, const std::string& value) {
    if (value.empty())
        tag->removeItem(kMp4IdentifierName);
    else
        tag->setItem(kMp4IdentifierName, TagLib::StringList(FromUtf8(value)));
}

std::string IdentifierOf(TagLib::Ogg::XiphComment* tag) {
    const auto& fields = tag->fieldListMap();
    auto found = fields.find(kXiphIdentifierName);
    return found == fields.end() || found->second.isEmpty() ? "" : Utf8(found->second.front());
}
void SetIdentifierOf(TagLib::Ogg::XiphComment* tag, const std::string& value) {
    // Removing first covers both cases: an empty value leaves no field behind, and a new value
    // replaces all earlier ones, not just the first.
    tag->removeFields(kXiphIdentifierName);
    if (!value.empty())
        tag->addField(kXiphIdentifierName, FromUtf8(value));
}

std::string IdentifierOf(TagLib::ASF::Tag* tag) {
    TagLib::ASF::AttributeList values = tag->attribute(kIdentifierName);
    return values.isEmpty() ? "" : Utf8(values.front().toString());
}
void SetIdentifierOf(TagLib::ASF::Tag* tag, const std::string& value) {
    // Setting replaces the whole list of attributes under the name, so IdentifierOf, which takes
    // the first, finds the new value.
    if (value.empty())
        tag->removeItem(kIdentifierName);
    else
        tag->setAttribute(kIdentifierName, TagLib::ASF::Attribute(FromUtf8(value)));
}

std::string IdentifierOf(TagLib::APE::Tag* tag) {
    const auto& items = tag->itemListMap();
    // TagLib keys APE items by the upper-case name, so a lookup in the map itself must use that
    // form. The calls in SetIdentifierOf convert the name themselves.
    auto found = items.find(kIdentifierName.upper());
    return found == items.end() ? "" : Utf8(found->second.toString());
}
void SetIdentifierOf(TagLib::APE::Tag* tag, const std::string& value) {
    if (value.empty())
        tag->removeItem(kIdentifierName);
    else
        tag->addValue(kIdentifierName, FromUtf8(value));
}

std::string IdentifierOf(TagLib::RIFF::Info::Tag* tag) {
    // A missing INFO field reads as an empty string, the same answer the other overloads give for
    // no identifier.
    return Utf8(tag->fieldText(kInfoIdentifierName));
}
void SetIdentifierOf(TagLib::RIFF::Info::Tag* tag, const std::string& value) {
    if (value.empty())
        tag->removeField(kInfoIdentifierName);
    else
        tag->setFieldText(kInfoIdentifierName, FromUtf8(value));
}

using IdentifierTag =
    std::variant<TagLib::ID3v2::Tag*, TagLib::MP4::Tag*, TagLib::Ogg::XiphComment*,
                 TagLib::ASF::Tag*, TagLib::APE::Tag*, TagLib::RIFF::Info::Tag*>;

// Picks the ID3v2 version to save in, as TagLib writes 2.4 unless told otherwise. A 2.3 tag stays
// 2.3; a 2.2 tag, a 2.4 tag or no tag at all (null) gives 2.4.
TagLib::ID3v2::Version VersionToKeep(TagLib::ID3v2::Tag* tag) {
    return tag != nullptr && tag->header()->majorVersion() == 3 ? TagLib::ID3v2::v3
                                                                : TagLib::ID3v2::v4;
}

// One file opened by TagLib: the tags that answer reads (the first that has a field gives it),
// the tags that take new values (the file's main tag and every other one it already has, so
// that they stay in step), the tag that holds the identifier, and a save that writes all of them
// back and strips none.
struct TaggedFile {
    // Owns the tags that the other members point to. The stream it was opened on is not owned and
    // must outlive it.
    std::unique_ptr<TagLib::File> file;
    // The order is the priority, because ReadFields fills only fields that are still unset.
    std::vector<TagLib::Tag*> reading;
    std::vector<TagLib::Tag*> writing;
    // Starts as a null ID3v2 pointer, which IsUsable rejects. The pointer's type selects the
    // IdentifierOf or SetIdentifierOf overload.
    IdentifierTag identifier;
    // Holds a plain pointer to the file object, which stays valid when the TaggedFile is moved,
    // because the object itself does not move.
    std::function<bool()> save;
};

// Hands the new file to the TaggedFile and makes its tag() the one to read, which for classes with
// several tags is TagLib's union of them. The returned pointer keeps the concrete type, for calls
// that TagLib::File lacks, and is not to be deleted.
template <class File, class... Arguments>
File* Adopt(TaggedFile& tagged, Arguments&&... arguments) {
    auto* file = new File(std::forward<Arguments>(arguments)...);
    tagged.file.reset(file);
    tagged.reading = {file->tag()};
    return file;
}

// Adds the ID3v1 tag a file already has beside its main one, to keep it in step.
template <class File> void AddPresentId3v1(TaggedFile& tagged, File* file) {
    // Asks what the file on disk has, so a file without an ID3v1 tag does not gain one.
    if (file->hasID3v1Tag())
        tagged.writing.push_back(file->ID3v1Tag());
}

// Builds the TaggedFile without judging it: for a damaged file the tags may be null, so callers
// must pass the result to IsUsable before they touch a tag or save. The false given to each
// constructor skips TagLib's reading of audio properties, since the facts about the sound come
// from FFmpeg.
TaggedFile Open(Kind kind, TagLib::IOStream* stream) {
    TaggedFile t;
    auto* frames = TagLib::ID3v2::FrameFactory::instance();
    // Files whose one tag holds everything.
    auto alone = [&t](auto* f) {
        t.writing.push_back(f->tag());
        t.identifier = f->tag();
        t.save = [f] { return f->save(); };
    };
    // Files with an APE tag, and ID3v1 beside it where they have one.
    auto withApe = [&t](auto* f) {
        // The argument true creates the APE tag if the file has none; the same call below then
        // returns that same tag.
        t.writing.push_back(f->APETag(true));
        AddPresentId3v1(t, f);
        t.identifier = f->APETag(true);
        t.save = [f] { return f->save(); };
    };
    switch (kind) {
    case Kind::Mpeg: {
        auto* f = Adopt<TagLib::MPEG::File>(t, stream, frames, false);
        bool hadId3v1 = f->hasID3v1Tag(), hadApe = f->hasAPETag();
        // Taken before ID3v2Tag(true) creates a tag, so a file without one passes null and is
        // saved as 2.4.
        TagLib::ID3v2::Version version = VersionToKeep(f->hasID3v2Tag() ? f->ID3v2Tag() : nullptr);
        t.writing.push_back(f->ID3v2Tag(true));
        if (hadApe)
            t.writing.push_back(f->APETag());
        AddPresentId3v1(t, f);
        t.identifier = f->ID3v2Tag(true);
        // The mask names ID3v2 and whichever other tags the file had: with ID3v1 but no APE it is
        // ID3v2 | ID3v1.
        int tags = TagLib::MPEG::File::ID3v2 | (hadId3v1 ? TagLib::MPEG::File::ID3v1 : 0) |
                   (hadApe ? TagLib::MPEG::File::APE : 0);
        // StripNone keeps tags outside the mask in the file. DoNotDuplicate stops TagLib from
        // copying fields between ID3v1 and ID3v2 on its own; WriteFields has already given both
        // the changes.
        t.save = [f, tags, version] {
            return f->save(tags, TagLib::File::StripNone, version, TagLib::File::DoNotDuplicate);
        };
        break;
    }
    case Kind::Mp4:
        alone(Adopt<TagLib::MP4::File>(t, stream, false));
        break;
    case Kind::Asf:
        alone(Adopt<TagLib::ASF::File>(t, stream, false));
        break;
    case Kind::Vorbis:
        alone(Adopt<TagLib::Ogg::Vorbis::File>(t, stream, false));
        break;
    case Kind::Opus:
        alone(Adopt<TagLib::Ogg::Opus::File>(t, stream, false));
        break;
    case Kind::OggFlac:
        alone(Adopt<TagLib::Ogg::FLAC::File>(t, stream, false));
        break;
    case Kind::Speex:
        alone(Adopt<TagLib::Ogg::Speex::File>(t, stream, false));
        break;
    case Kind::Flac: {
        auto* f = Adopt<TagLib::FLAC::File>(t, stream, frames, false);
        bool hadId3v2 = f->hasID3v2Tag();
        // The Xiph comment is the main tag and is created if missing; ID3v2 and ID3v1 are updated
        // only where the file already has them.
        t.writing.push_back(f->xiphComment(true));
        if (hadId3v2)
            t.writing.push_back(f->ID3v2Tag());
        AddPresentId3v1(t, f);
        t.identifier = f->xiphComment(true);
        t.save = [f] { return f->save(); };
        break;
    }
    case Kind::Wav: {
        auto* f = Adopt<TagLib::RIFF::WAV::File>(t, stream, false);
        bool hadId3v2 = f->hasID3v2Tag();
        TagLib::ID3v2::Version version = VersionToKeep(hadId3v2 ? f->ID3v2Tag() : nullptr);
        // Its tag() is the ID3v2 tag alone.
        t.reading = {f->ID3v2Tag(), f->InfoTag()};
        // Reading prefers ID3v2, but INFO is the main tag for writing. Updating an ID3v2 tag that
        // is already there is therefore necessary: otherwise its old title would hide the new one
        // in INFO on the next read.
        t.writing.push_back(f->InfoTag());
        if (hadId3v2)
            t.writing.push_back(f->ID3v2Tag());
        t.identifier = f->InfoTag();
        t.save = [f, version] {
            return f->save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, version);
        };
        break;
    }
    case Kind::Aiff: {
        auto* f = Adopt<TagLib::RIFF::AIFF::File>(t, stream, false);
        // An AIFF file's tag() is its ID3v2 tag, so it can be passed on directly for the version.
        TagLib::ID3v2::Version version = VersionToKeep(f->hasID3v2Tag() ? f->tag() : nullptr);
        t.writing.push_back(f->tag());
        t.identifier = f->tag();
        t.save = [f, version] { return f->save(version); };
        break;
    }
    case Kind::TrueAudio: {
        auto* f = Adopt<TagLib::TrueAudio::File>(t, stream, frames, false);
        t.writing.push_back(f->ID3v2Tag(true));
        AddPresentId3v1(t, f);
        t.identifier = f->ID3v2Tag(true);
        t.save = [f] { return f->save(); };
        break;
    }
    case Kind::Ape:
        withApe(Adopt<TagLib::APE::File>(t, stream, false));
        break;
    case Kind::WavPack:
        withApe(Adopt<TagLib::WavPack::File>(t, stream, false));
        break;
    case Kind::Mpc:
        withApe(Adopt<TagLib::MPC::File>(t, stream, false));
        break;
    }
    return t;
}

// TagLib on a descriptor of its own, so that closing its stream leaves ours open. Some of its
// readers (ASF) start reading where the stream stands, so it stands at the start.
int Rewound(int fd) {
    // A duplicate shares its offset with the original, so this moves both. The Demuxer is not
    // affected, because it reads by its own position.
    lseek(fd, 0, SEEK_SET);
    return fd;
}
struct TagStream {
    explicit TagStream(int fd, bool readOnly) : stream(Rewound(dup(fd)), readOnly) {}
    TagLib::FileStream stream;
};

// Tells whether TagLib accepted the file and has a tag for the identifier; only then may the lists
// be walked and save be called.
bool IsUsable(const TaggedFile& tagged) {
    return tagged.file && tagged.file->isValid() && !tagged.reading.empty() &&
           !tagged.writing.empty() &&
           std::visit([](auto* tag) { return tag != nullptr; }, tagged.identifier);
}

// Fills the fields still unset from one tag.
void ReadFields(TagLib::Tag* tag, Tags& tags) {
    // An empty text counts as absent, as do year 0 and track 0 below, so a later tag may still
    // supply the field. In a WAVE file with an ID3v2 title and a year only in INFO, the title
    // comes from the first and the year from the second.
    auto text = [](std::optional<std::string>& field, const String& value) {
        if (!field && !value.isEmpty())
            field = Utf8(value);
    };
    text(tags.title, tag->title());
    text(tags.artist, tag->artist());
    text(tags.album, tag->album());
    text(tags.genre, tag->genre());
    text(tags.comment, tag->comment());
    if (!tags.year && tag->year() != 0)
        tags.year = tag->year();
    if (!tags.track && tag->track() != 0)
        tags.track = tag->track();
}

// A field that is not set in changes keeps its value in the tag. One that is set is written even
// if empty or 0, which clears it in TagLib.
void WriteFields(TagLib::Tag* tag, const Tags& changes) {
    if (changes.title)
        tag->setTitle(FromUtf8(*changes.title));
    if (changes.artist)
        tag->setArtist(FromUtf8(*changes.artist));
    if (changes.album)
        tag->setAlbum(FromUtf8(*changes.album));
    if (changes.genre)
        tag->setGenre(FromUtf8(*changes.genre));
    if (changes.comment)
        tag->setComment(FromUtf8(*changes.comment));
    if (changes.year)
        tag->setYear(*changes.year);
    if (changes.track)
        tag->setTrack(*changes.track);
}

// Finds the file's kind from its content, then edits a copy of it with TagLib and puts the copy
// in its place. Files of a kind that no tag reader opens are refused before anything is copied.
template <class Edit> Status EditTags(const std::string& path, Edit edit) {
    // Filled by inspect and used by the edit function. The initial value is never used, as
    // ReplaceThroughCopy edits only after inspect has returned Ok.
    Kind kind{};
    auto inspect = [&](int original) {
        Demuxer demuxer;
        Status status = demuxer.Open(original);
        if (status != Status::Ok)
            return status;
        std::optional<Kind> found = KindOf(demuxer.get());
        if (!found)
            return Status::NotSupported;
        kind = *found;
        return Status::Ok;
    };
    return ReplaceThroughCopy(path, inspect, [&](int copy) {
        // Both objects are gone when this function returns, so TagLib's stream is closed before
        // ReplaceThroughCopy flushes and renames the copy. The file is declared second and so
        // destroyed first, while its stream still exists.
        TagStream stream(copy, false);
        TaggedFile tagged = Open(kind, &stream.stream);
        if (!IsUsable(tagged))
            return Status::UnknownFormat;
        edit(tagged);
        // A failed save becomes an error here, which makes ReplaceThroughCopy drop the copy and
        // keep the original.
        return tagged.save() ? Status::Ok : Status::IoError;
    });
}

// Describes the file with FFmpeg and, when TagLib knows its kind, opens it with TagLib too:
// reading fails exactly for the files that are not described.
template <class Read> Status ReadTagged(const std::string& path, StreamFacts* facts, Read read) {
    Descriptor fd;
    Demuxer demuxer;
    Status status = OpenMedia(path, fd, demuxer);
    if (status != Status::Ok)
        return status;
    // Chosen from the streams as they stand right after opening, as in EditTags, so reading and
    // writing pick the kind from the same state.
    std::optional<Kind> kind = KindOf(demuxer.get());
    StreamFacts unused;
    // Runs even when the caller wants no facts, because its status decides whether the file counts
    // as media at all.
    status = DescribeOpened(demuxer, facts != nullptr ? *facts : unused);
    if (status != Status::Ok)
        return status;
    // The function is still called, with null, so that each caller decides what a missing tag
    // reader means. An AMR file reads as Ok with no tags in ReadTags, while EditTags refuses it
    // with NotSupported.
    if (!kind)
        return read(nullptr);
    TagStream stream(fd.get(), true);
    TaggedFile tagged = Open(*kind, &stream.stream);
    return read(IsUsable(tagged) ? &tagged : nullptr);
}

} // namespace

// The tags are cleared first, so they are empty after a failure and also when the file is
// described but TagLib cannot open it.
Status ReadTags(const std::string& path, StreamFacts& facts, Tags& tags) {
    tags = Tags();
    return ReadTagged(path, &facts, [&](TaggedFile* tagged) {
        if (tagged != nullptr)
            for (TagLib::Tag* tag : tagged->reading)
                ReadFields(tag, tags);
        return Status::Ok;
    });
}

Status WriteTags(const std::string& path, const Tags& changes) {
    return EditTags(path, [&](TaggedFile& tagged) {
        // The same changes go to each tag in the list: for an MP3 file with all three kinds these
        // are ID3v2, APE and ID3v1.
        for (TagLib::Tag* tag : tagged.writing)
            WriteFields(tag, changes);
    });
}

// Ok with an empty identifier covers three cases: a kind without a tag reader, a file TagLib finds
// unusable, and a tag that holds no identifier.
Status ReadIdentifier(const std::string& path, std::string& identifier) {
    identifier.clear();
    return ReadTagged(path, nullptr, [&](TaggedFile* tagged) {
        if (tagged == nullptr)
            return Status::Ok; // no tag of this kind of file holds one
        identifier = std::visit([](auto* tag) { return IdentifierOf(tag); }, tagged->identifier);
        return Status::Ok;
    });
}

Status WriteIdentifier(const std::string& path, const std::string& identifier) {
    return EditTags(path, [&](TaggedFile& tagged) {
        // Only the one identifier tag changes; the other tags are saved with the fields they had.
        // An empty identifier removes the entry.
        std::visit([&](auto* tag) { SetIdentifierOf(tag, identifier); }, tagged.identifier);
    });
}

Status ReadOggComments(const std::string& path, OggComments& comments) {
    comments = OggComments();
    return ReadTagged(path, nullptr, [&](TaggedFile* tagged) {
        // The cast to Ogg::File keeps out native FLAC, which has a Xiph comment but is not an Ogg
        // file. The first reading tag is the file's tag(), set by Adopt.
        auto* xiph = tagged != nullptr && dynamic_cast<TagLib::Ogg::File*>(tagged->file.get())
                         ? dynamic_cast<TagLib::Ogg::XiphComment*>(tagged->reading.front())
                         : nullptr;
        // Unlike ReadTags and ReadIdentifier, this treats a missing tag reader as an error.
        if (xiph == nullptr)
            return Status::UnknownFormat;
        comments.vendor = Utf8(xiph->vendorID());
        // A field with several values gives one pair for each: ARTIST with A and B becomes
        // (ARTIST, A) and (ARTIST, B). The names come in the map's sorted order, not in the order
        // of the file.
        for (const auto& [name, values] : xiph->fieldListMap())
            for (const String& value : values)
                comments.fields.emplace_back(Utf8(name), Utf8(value));
        return Status::Ok;
    });
}

} // namespace media
