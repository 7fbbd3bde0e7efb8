// Opening a media file: a regular file only, read by FFmpeg through our own descriptor.
#pragma once

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <utility>
#include "media.h"

struct AVFormatContext;
struct AVIOContext;

namespace media {

// A file descriptor closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor();
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Opens a regular file for reading. Folders, devices and FIFOs are refused without waiting on
// them; a file without any read permission bit is refused for root too, as the platform treats
// one without write bits as read-only for everyone.
Status OpenRegularFile(const std::string& path, Descriptor& fd, struct stat& info);
Status StatusFromErrno(int error);

// FFmpeg on one open file. The format is found from the content alone (the name's extension
// does not count, so an MP3 stream named .wav is an MP3 stream), and the demuxer opens nothing
// else: playlists, references and nested URLs are refused.
class Demuxer {
public:
    Demuxer() = default;
    ~Demuxer();
    Demuxer(const Demuxer&) = delete;
    Demuxer& operator=(const Demuxer&) = delete;

    // UnknownFormat when FFmpeg finds no format it can read.
    Status Open(int fd);
    AVFormatContext* get() const { return m_context; }

    // From now on the file ends where `bytes` have been read without a packet coming out of
    // them (PacketSeen starts the count again): a damaged file's long tail of zeros, which a
    // demuxer would search to its end for a frame, is not read.
    void EndAfterBarrenBytes(int64_t bytes) {
        m_barrenLimit = bytes;
        m_barren = 0;
    }
    void PacketSeen() { m_barren = 0; }

private:
    static int Read(void* opaque, unsigned char* buffer, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);

    int m_fd = -1;
    int64_t m_position = 0;
    int64_t m_barrenLimit = 0; // none
    int64_t m_barren = 0;
    AVIOContext* m_io = nullptr;
    AVFormatContext* m_context = nullptr;
};

// Opens a regular file and FFmpeg on it.
Status OpenMedia(const std::string& path, Descriptor& fd, Demuxer& demuxer);

} // namespace media
