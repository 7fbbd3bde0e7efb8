/*
 * Opens a regular file by path, turns errno values into a Status, and lets FFmpeg read the open
 * descriptor through the callbacks Read and Seek. OpenMedia runs the two steps in order:
 * OpenRegularFile fills the Descriptor, then Demuxer::Open builds FFmpeg's I/O and format contexts
 * on its number. The Demuxer does not own that descriptor, so the Descriptor has to outlive it.
 * Read and Seek share a position kept in the Demuxer itself.
 */
#include "source.h"
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
extern "C" {
#include <libavformat/avformat.h>
}

namespace media {

Descriptor::~Descriptor() {
    if (m_fd >= 0)
        close(m_fd);
}

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    if (this != &other) {
        // The old descriptor is closed before the new one is taken; without the self check this
        // would close the very descriptor being kept.
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Status StatusFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return Status::NotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return Status::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return Status::AccessDenied;
    case EISDIR:
        return Status::NotAFile;
    default:
        return Status::IoError;
    }
}

// A missing file, or a missing folder on its way, as Windows tells them apart.
Status Missing(const std::string& path) {
    // For a/b/c.mp3 the folder checked is a/b. A bare name or one directly under the root has a
    // folder that exists, so only the file can be missing.
    size_t slash = path.rfind('/');
    struct stat folder;
    return slash == std::string::npos || slash == 0 ||
                   (stat(path.substr(0, slash).c_str(), &folder) == 0 && S_ISDIR(folder.st_mode))
               ? Status::NotFound
               : Status::PathNotFound;
}

Status OpenRegularFile(const std::string& path, Descriptor& fd, struct stat& info) {
    // O_NONBLOCK keeps a FIFO from holding the call until a writer comes.
    fd = Descriptor(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return errno == ENOENT ? Missing(path) : StatusFromErrno(errno);
    if (fstat(fd.get(), &info) != 0)
        return StatusFromErrno(errno);
    if (!S_ISREG(info.st_mode))
        return Status::NotAFile;
    if ((info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH)) == 0)
        return Status::AccessDenied;
    int flags = fcntl(fd.get(), F_GETFL);
    if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return StatusFromErrno(errno);
    return Status::Ok;
}

namespace {

constexpr int kBufferSize = 64 * 1024;

int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

void SilenceFFmpeg() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

int Demuxer::Read(void* opaque, unsigned char* buffer, int size) {
    auto* self = static_cast<Demuxer*>(opaque);
    // The limit is tested before a read, not within one: with a limit of 4 MiB and reads of 64
    // KiB, the 64th read reaches it and the next call reports the end.
    if (self->m_barrenLimit > 0 && self->m_barren >= self->m_barrenLimit)
        return AVERROR_EOF;
    ssize_t count;
    do {
        // pread leaves the descriptor's own offset alone, so other code moving that offset does
        // not disturb the demuxer.
        count = pread(self->m_fd, buffer, static_cast<size_t>(size), self->m_position);
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        return AVERROR(errno);
    if (count == 0)
        return AVERROR_EOF;
    self->m_position += count;
    self->m_barren += count;
    return static_cast<int>(count);
}

int64_t Demuxer::Seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Demuxer*>(opaque);
    struct stat info;
    switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
        return fstat(self->m_fd, &info) == 0 ? info.st_size : AVERROR(errno);
    case SEEK_SET:
        break;
    case SEEK_CUR:
        offset += self->m_position;
        break;
    case SEEK_END:
        if (fstat(self->m_fd, &info) != 0)
            return AVERROR(errno);
        offset += info.st_size;
        break;
    default:
        return AVERROR(EINVAL);
    }
    // A target beyond the end is accepted; the next Read then reports the end of the file.
    if (offset < 0)
        return AVERROR(EINVAL);
    self->m_position = offset;
    return offset;
}

Status Demuxer::Open(int fd) {
    SilenceFFmpeg();
    m_fd = fd;
    m_position = 0;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    if (buffer == nullptr)
        return Status::IoError;
    // From here the buffer belongs to m_io, and FFmpeg holds this object's address, so the Demuxer
    // must stay where it is.
    m_io = avio_alloc_context(buffer, kBufferSize, 0, this, Read, nullptr, Seek);
    if (m_io == nullptr) {
        av_free(buffer);
        return Status::IoError;
    }
    m_context = avformat_alloc_context();
    if (m_context == nullptr)
        return Status::IoError;
    m_context->pb = m_io;
    m_context->io_open = RefuseNestedOpen;
    // On failure avformat_open_input frees the context and leaves null behind.
    if (avformat_open_input(&m_context, "", nullptr, nullptr) < 0)
        return Status::UnknownFormat;
    return Status::Ok;
}

Demuxer::~Demuxer() {
    // The context goes first because it still refers to m_io.
    avformat_close_input(&m_context);
    if (m_io != nullptr) {
        // Freed through m_io, since FFmpeg may have replaced the buffer that Open allocated.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

Status OpenMedia(const std::string& path, Descriptor& fd, Demuxer& demuxer) {
    struct stat info;
    Status status = OpenRegularFile(path, fd, info);
    return status == Status::Ok ? demuxer.Open(fd.get()) : status;
}

} // namespace media
