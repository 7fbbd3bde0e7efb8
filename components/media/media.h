// What the media-information component knows about a file, on host paths and in UTF-8: the
// streams (FFmpeg), the tags and the tag identifier (TagLib), and Ogg comments. The COM classes
// turn these into the public records.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace media {

enum class Status {
    Ok,
    NotFound,      // no such file
    PathNotFound,  // a folder on the way is missing or is no folder
    AccessDenied,  // no permission, or a read-only file asked to change
    NotAFile,      // a folder, a device or a FIFO
    UnknownFormat, // nothing FFmpeg describes (or, for the Ogg reader, no Ogg stream TagLib opens)
    NotSupported,  // described, but no tag reader opens this kind of file
    IoError,       // reading, copying, flushing or renaming failed
};

struct StreamFacts {
    int audioFormat = 0;   // the file kind code, see streams.cpp
    std::string container; // FFmpeg's name of the format
    long long bitRate = 0; // bits per second, 0 when unknown

    bool hasVideo = false; // a video stream that is not an attached picture
    double videoLengthMs = 0;
    std::string videoCodec;
    int width = 0, height = 0;
    double frameRate = 0;
    long long videoBitRate = 0;

    bool hasAudio = false;
    double audioLengthMs = 0;
    std::string audioCodec;
    int sampleRate = 0, channels = 0;
    long long audioBitRate = 0;
};

// On reading, a field is set when the file has it. On writing, an unset field is kept as it is
// and a set one replaces it; an empty text or a zero number removes it.
struct Tags {
    std::optional<std::string> title, artist, album, genre, comment;
    std::optional<unsigned> year, track;
};

struct OggComments {
    std::string vendor;
    std::vector<std::pair<std::string, std::string>> fields; // name, value; names as stored
};

// Ok with the facts filled, or the reason the file is not described.
Status Describe(const std::string& path, StreamFacts& facts);
// Describes the file and reads its tags. A file that no tag reader opens has no tags, which is
// no failure.
Status ReadTags(const std::string& path, StreamFacts& facts, Tags& tags);
Status WriteTags(const std::string& path, const Tags& changes);

// The identifier is empty when the file has none (or no tag reader opens it); writing an
// empty one removes it.
Status ReadIdentifier(const std::string& path, std::string& identifier);
Status WriteIdentifier(const std::string& path, const std::string& identifier);

// The vendor and comments of the Xiph comment of an Ogg file (Vorbis, Opus, FLAC or Speex).
Status ReadOggComments(const std::string& path, OggComments& comments);

} // namespace media
