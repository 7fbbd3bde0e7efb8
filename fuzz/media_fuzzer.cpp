// Feeds arbitrary bytes to the media-information component's reader, as the content of a file:
// stream facts and tags (FFmpeg and TagLib), the tag identifier, and Ogg comments.
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include "media.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file in memory, reopened by its path as the component opens every file.
    static const int fd = memfd_create("media", MFD_CLOEXEC);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    media::StreamFacts facts;
    media::Tags tags;
    if (media::ReadTags(path, facts, tags) != media::Status::Ok)
        return 0;
    std::string identifier;
    media::ReadIdentifier(path, identifier);
    if (facts.container == "ogg") {
        media::OggComments comments;
        media::ReadOggComments(path, comments);
    }
    return 0;
}
