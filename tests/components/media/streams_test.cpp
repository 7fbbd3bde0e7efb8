#include <cmath>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include "fixtures.h"
#include "media.h"

namespace {

using media::Status;

// One frame of each codec at the fixture's rate, in milliseconds: the tolerance of a length.
constexpr double kMp3Frame = 1152 / 44.1, kAacFrame = 1024 / 44.1, kAmrFrame = 20,
                 kVorbisFrame = 2048 / 44.1, kOpusFrame = 20, kWmaFrame = 2048 / 44.1,
                 kFlacFrame = 4608 / 44.1, kSample = 1 / 44.1;

TEST(Streams, DescribeEachKindOfFileByItsContent) {
    // The truth of a length is what the decoder plays (sample by sample), except for the files
    // written by hand, whose 100 frames of 20 ms are exactly 2 s. Where the container only
    // estimates (ADTS, LATM, AMR, QCP, MP3 without a header frame, MP3 inside WAVE) an estimate
    // misses by more than a frame.
    struct {
        const char* fixture;
        int code;
        const char* codec;
        int sampleRate;
        double frame;
        double exact; // 0: the decoded length
    } cases[] = {
        {"tone.mp3", 12, "mp3", 44100, kMp3Frame, 0},
        {"noheader.mp3", 12, "mp3", 44100, kMp3Frame, 0},
        {"cover.mp3", 12, "mp3", 44100, kMp3Frame, 0},
        {"tone.aac", 3, "aac", 44100, kAacFrame, 0},
        {"mpeg2.aac", 4, "aac", 44100, kAacFrame, 0},
        {"tone.latm", 5, "aac_latm", 44100, kAacFrame, 0},
        {"tone.m4a", 1, "aac", 44100, kAacFrame, 0},
        {"cover.m4a", 1, "aac", 44100, kAacFrame, 0},
        {"sound.mp4", 1, "aac", 44100, kAacFrame, 0},
        {"sound.3gp", 1, "aac", 16000, 1024 / 16.0, 0},
        {"amr.3gp", 1, "amr_nb", 8000, kAmrFrame, 2000},
        {"tone.amr", 2, "amr_nb", 8000, kAmrFrame, 2000},
        {"wide.amr", 2, "amr_wb", 16000, kAmrFrame, 2000},
        {"tone.flac", 6, "flac", 44100, kFlacFrame, 0},
        {"tone.aiff", 7, "pcm_s16be", 44100, kSample, 0},
        {"tone.webm", 8, "opus", 48000, kOpusFrame, 0},
        {"tone.wv", 8, "wavpack", 44100, kSample, 0},
        {"tone.wma", 9, "wmav2", 44100, kWmaFrame, 0},
        {"tone.wav", 10, "pcm_s16le", 44100, kSample, 0},
        {"mp3.wav", 10, "mp3", 44100, kMp3Frame / 4, 0},
        {"tone.ogg", 11, "vorbis", 44100, kVorbisFrame, 0},
        {"opus.ogg", 11, "opus", 48000, kOpusFrame, 0},
        {"flac.ogg", 11, "flac", 44100, kFlacFrame, 0},
        {"tone.qcp", 13, "qcelp", 8000, 20, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string path = fixtures::Media(c.fixture);
        media::StreamFacts facts;
        ASSERT_EQ(media::Describe(path, facts), Status::Ok);
        EXPECT_EQ(facts.audioFormat, c.code);
        EXPECT_FALSE(facts.hasVideo); // cover art is no video
        EXPECT_EQ(facts.videoLengthMs, 0);
        EXPECT_TRUE(facts.hasAudio);
        EXPECT_EQ(facts.audioCodec, c.codec);
        EXPECT_EQ(facts.sampleRate, c.sampleRate);
        EXPECT_EQ(facts.channels, c.fixture == std::string("tone.wav") ? 2 : 1);
        double truth = c.exact > 0 ? c.exact : fixtures::DecodedAudioLength(path);
        EXPECT_NEAR(facts.audioLengthMs, truth, c.frame);
    }
}

TEST(Streams, DescribeTheVideoOfAMovie) {
    media::StreamFacts facts;
    ASSERT_EQ(media::Describe(fixtures::Media("video.mp4"), facts), Status::Ok);
    EXPECT_EQ(facts.audioFormat, 1);
    EXPECT_TRUE(facts.hasVideo);
    EXPECT_EQ(facts.videoCodec, "mpeg4");
    EXPECT_EQ(facts.width, 160);
    EXPECT_EQ(facts.height, 120);
    EXPECT_DOUBLE_EQ(facts.frameRate, 25);
    EXPECT_DOUBLE_EQ(facts.videoLengthMs, 2000); // 50 frames
    EXPECT_TRUE(facts.hasAudio);
    EXPECT_GT(facts.bitRate, 0);
}

TEST(Streams, NameTheFormatOfTheContentWhateverTheExtension) {
    fixtures::HostFolder folder;
    struct {
        const char* fixture;
        const char* as;
        int code;
    } cases[] = {
        {"tone.mp3", "x.wav", 12}, // an MP3 stream is no WAVE file
        {"tone.m4a", "x.aac", 1},  // MPEG-4 audio is no ADTS stream
        {"amr.3gp", "x.amr", 1},   // AMR inside 3GP stays a 3GP file
        {"tone.amr", "x.3gp", 2},  {"tone.ogg", "x.mp3", 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.as);
        media::StreamFacts facts;
        ASSERT_EQ(media::Describe(fixtures::CopyMedia(c.fixture, folder.Path(), c.as), facts),
                  Status::Ok);
        EXPECT_EQ(facts.audioFormat, c.code);
    }
}

std::string Bytes(const std::string& path) {
    std::string out;
    fixtures::Run({"sha256sum", path}, &out);
    return out.substr(0, 64);
}

TEST(Streams, RefuseWhatIsNoMediaFileAndChangeNothing) {
    fixtures::HostFolder folder;
    auto copy = [&](const char* fixture, const char* as) {
        return fixtures::CopyMedia(fixture, folder.Path(), as);
    };
    auto truncated = [&](const char* fixture, const char* as) {
        std::string path = copy(fixture, as);
        struct stat info;
        stat(path.c_str(), &info);
        EXPECT_EQ(truncate(path.c_str(), info.st_size / 2), 0);
        return path;
    };
    auto written = [&](const char* as, const std::string& content) {
        std::string path = folder / as;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(write(fd, content.data(), content.size()), ssize_t(content.size()));
        close(fd);
        return path;
    };
    std::string sparse = written("zeros.mp3", "");
    ASSERT_EQ(truncate(sparse.c_str(), 2LL << 30), 0); // 2 GB of zeros, none of them on disk
    std::string unreadable = copy("tone.mp3", "unreadable.mp3");
    chmod(unreadable.c_str(), 0);
    std::string fifo = folder / "pipe.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string subfolder = folder / "folder.mp3";
    ASSERT_EQ(mkdir(subfolder.c_str(), 0755), 0);

    struct {
        const char* what;
        std::string path;
        Status status;
    } cases[] = {
        {"zero bytes", written("empty.mp3", ""), Status::UnknownFormat},
        {"truncated mp4", truncated("tone.m4a", "half.m4a"), Status::UnknownFormat},
        {"text named .mp4", written("text.mp4", "just a few words of text\n"),
         Status::UnknownFormat},
        {"2 GB of zeros", sparse, Status::UnknownFormat},
        {"MIDI", fixtures::Media("tone.mid"), Status::UnknownFormat},
        {"PNG named .mp3", fixtures::CopyMedia("picture.png", folder.Path(), "png.mp3"),
         Status::UnknownFormat},
        {"GIF named .mp4", fixtures::CopyMedia("picture.gif", folder.Path(), "gif.mp4"),
         Status::UnknownFormat},
        {"no read permission", unreadable, Status::AccessDenied},
        {"a FIFO", fifo, Status::NotAFile},
        {"a folder", subfolder, Status::NotAFile},
        {"missing", folder / "missing.mp3", Status::NotFound},
        {"missing folder", folder / "missing/tone.mp3", Status::PathNotFound},
        {"file as folder", folder / "empty.mp3/tone.mp3", Status::PathNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before {};
        bool existed = stat(c.path.c_str(), &before) == 0;
        std::string content =
            S_ISREG(before.st_mode) && before.st_size < (1 << 20) ? Bytes(c.path) : "";
        media::StreamFacts facts;
        facts.audioFormat = 99;
        EXPECT_EQ(media::Describe(c.path, facts), c.status);
        EXPECT_EQ(facts.audioFormat, 99); // untouched
        struct stat after {};
        EXPECT_EQ(stat(c.path.c_str(), &after) == 0, existed);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        if (!content.empty()) {
            EXPECT_EQ(Bytes(c.path), content);
        }
    }
}

TEST(Streams, DescribeWhatIsLeftOfATruncatedStream) {
    fixtures::HostFolder folder;
    std::string path = fixtures::CopyMedia("tone.mp3", folder.Path());
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    ASSERT_EQ(truncate(path.c_str(), info.st_size / 2), 0);
    media::StreamFacts facts;
    ASSERT_EQ(media::Describe(path, facts), Status::Ok);
    EXPECT_EQ(facts.audioFormat, 12);
    EXPECT_NEAR(facts.audioLengthMs, fixtures::DecodedAudioLength(path), kMp3Frame);
    EXPECT_LT(facts.audioLengthMs, 1100);
}

TEST(Streams, EndAStreamAtALongTailOfZeros) {
    // As a download that was given its full size before its data came: the frames end early and
    // 256 MB of zeros follow, which are not searched for frames to their end. (FFmpeg takes the
    // zeros after the last MP3 frame for one more frame and then misses the padding it would
    // trim; zeros are valid AMR frames, so AMR has no such tail.)
    fixtures::HostFolder folder;
    for (const char* name : {"tone.mp3", "tone.aac"}) {
        SCOPED_TRACE(name);
        media::StreamFacts whole, padded;
        ASSERT_EQ(media::Describe(fixtures::Media(name), whole), Status::Ok);
        std::string path = fixtures::CopyMedia(name, folder.Path());
        ASSERT_EQ(truncate(path.c_str(), 256 << 20), 0);
        ASSERT_EQ(media::Describe(path, padded), Status::Ok);
        EXPECT_EQ(padded.audioFormat, whole.audioFormat);
        EXPECT_NEAR(padded.audioLengthMs, whole.audioLengthMs, 2 * kMp3Frame);
    }
}

} // namespace
