#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <QelMedia.h>
#include "source.h"
#include "streams.h"
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
}

namespace media {
namespace {

// What kind of file each container is, as the code that names it (QelMedia.h lists them); the
// code decides which extension a caller proposes for the file, so it follows the container,
// never the codec inside. Any other file FFmpeg describes is QEL_FORMAT_OTHER, and so is
// QuickTime, which the MPEG-4 demuxer reads too; ADTS headers tell MPEG-2 from MPEG-4.
// How long the sound plays: most containers state it; elementary streams state none, or one
// estimated from the bit rate, and theirs is the sum of their packets; an MPEG audio stream
// may begin with a header frame that counts its frames (and tells the encoder delay), which
// holds unless the file was cut short.
enum class Length { Stated, FromPackets, FromHeaderFrame };
struct Container {
    std::string_view demuxer; // FFmpeg's short name
    QelAudioFormat code;
    Length length;
};
constexpr Container kContainers[] = {
    {"mov,mp4,m4a,3gp,3g2,mj2", QEL_FORMAT_MPEG4, Length::Stated},
    {"amr", QEL_FORMAT_AMR, Length::FromPackets},
    {"aac", QEL_FORMAT_ADTS_MPEG4, Length::FromPackets},
    {"loas", QEL_FORMAT_AAC_OTHER, Length::FromPackets},
    {"flac", QEL_FORMAT_FLAC, Length::Stated},
    {"aiff", QEL_FORMAT_AIFF, Length::Stated},
    {"asf", QEL_FORMAT_ASF, Length::Stated},
    {"wav", QEL_FORMAT_WAVE, Length::Stated},
    {"ogg", QEL_FORMAT_OGG, Length::Stated},
    {"mp3", QEL_FORMAT_MPEG_AUDIO, Length::FromHeaderFrame},
    {"qcp", QEL_FORMAT_QCP, Length::FromPackets},
};

// Pictures (animated ones too) and text that FFmpeg also opens, as video: no media. The
// single-picture demuxers are all named "<format>_pipe".
bool IsPictureOrText(std::string_view demuxer) {
    for (std::string_view picture : {"image2", "gif", "apng", "ico", "tty"})
        if (demuxer == picture)
            return true;
    return demuxer.ends_with("_pipe");
}

const Container* FindContainer(std::string_view demuxer) {
    for (const Container& row : kContainers)
        if (row.demuxer == demuxer)
            return &row;
    return nullptr;
}

bool IsQuickTime(const AVFormatContext* context) {
    const AVDictionaryEntry* brand = av_dict_get(context->metadata, "major_brand", nullptr, 0);
    return brand != nullptr && std::strcmp(brand->value, "qt  ") == 0;
}

double Milliseconds(int64_t ticks, AVRational timeBase) {
    return static_cast<double>(ticks) * av_q2d(timeBase) * 1000.0;
}

double StatedLength(const AVFormatContext* context, const AVStream* stream) {
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return Milliseconds(stream->duration, stream->time_base);
    if (context->duration != AV_NOPTS_VALUE && context->duration > 0)
        return Milliseconds(context->duration, AVRational{1, AV_TIME_BASE});
    return 0;
}

// Far more than the largest frame of any elementary stream (ADTS's are below 8 KB).
constexpr int64_t kBarrenBytes = 4 << 20;

struct PacketScan {
    double lengthMs = 0;
    bool mpeg2Adts = false;
};

// Reads the rest of the file (after avformat_find_stream_info, FFmpeg hands out the packets it
// buffered first, so this is the whole stream). The played length is the packets' durations
// less the samples the demuxer marks to skip at the start or to discard at the end (encoder
// delay and padding). The ID bit after the sync word of the first ADTS frame is set for MPEG-2:
// FFmpeg finds the frames and does not report that one bit.
PacketScan ScanPackets(Demuxer& demuxer, const AVStream* stream) {
    AVFormatContext* context = demuxer.get();
    demuxer.EndAfterBarrenBytes(kBarrenBytes);
    PacketScan scan;
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr)
        return scan;
    int64_t ticks = 0, trimmedSamples = 0;
    bool first = true;
    while (av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == stream->index) {
            demuxer.PacketSeen();
            if (first && packet->size >= 2)
                scan.mpeg2Adts = packet->data[0] == 0xFF && (packet->data[1] & 0xF8) == 0xF8;
            first = false;
            ticks += packet->duration;
            size_t size = 0;
            const uint8_t* skip = av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
            if (skip != nullptr && size >= 8)
                trimmedSamples += AV_RL32(skip) + AV_RL32(skip + 4);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    scan.lengthMs = Milliseconds(ticks, stream->time_base);
    if (stream->codecpar->sample_rate > 0)
        scan.lengthMs -=
            static_cast<double>(trimmedSamples) * 1000.0 / stream->codecpar->sample_rate;
    if (scan.lengthMs < 0)
        scan.lengthMs = 0;
    return scan;
}

int64_t StartOf(const AVStream* stream) {
    return stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
}

// A file cut short holds fewer frames than its header frame counts: the count holds while the
// file has the bytes that the header says the frames take (its bit rate is theirs over their
// length); tags make a file longer, never shorter.
bool HeaderFrameHolds(AVFormatContext* context, const AVStream* stream) {
    double bytes = static_cast<double>(stream->duration) * av_q2d(stream->time_base) *
                   static_cast<double>(stream->codecpar->bit_rate) / 8;
    return stream->duration > 0 && bytes > 0 &&
           static_cast<double>(avio_size(context->pb)) >= 0.99 * bytes;
}

const AVStream* FirstStream(const AVFormatContext* context, AVMediaType type) {
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == type &&
            stream->codecpar->codec_id != AV_CODEC_ID_NONE &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

} // namespace

Status DescribeOpened(Demuxer& demuxer, StreamFacts& facts) {
    AVFormatContext* context = demuxer.get();
    std::string_view name = context->iformat->name;
    if (IsPictureOrText(name) || avformat_find_stream_info(context, nullptr) < 0)
        return Status::UnknownFormat;
    const AVStream* video = FirstStream(context, AVMEDIA_TYPE_VIDEO);
    const AVStream* audio = FirstStream(context, AVMEDIA_TYPE_AUDIO);
    if (video == nullptr && audio == nullptr)
        return Status::UnknownFormat;

    facts = StreamFacts();
    facts.container = name;
    facts.bitRate = context->bit_rate;
    const Container* row = FindContainer(name);
    facts.audioFormat = row != nullptr ? row->code : QEL_FORMAT_OTHER;
    if (facts.audioFormat == QEL_FORMAT_MPEG4 && IsQuickTime(context))
        facts.audioFormat = QEL_FORMAT_OTHER;

    if (video != nullptr) {
        const AVCodecParameters* codec = video->codecpar;
        facts.hasVideo = true;
        facts.videoLengthMs = StatedLength(context, video);
        facts.videoCodec = avcodec_get_name(codec->codec_id);
        facts.width = codec->width;
        facts.height = codec->height;
        AVRational rate =
            video->avg_frame_rate.num > 0 ? video->avg_frame_rate : video->r_frame_rate;
        facts.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        facts.videoBitRate = codec->bit_rate;
    }
    if (audio != nullptr) {
        const AVCodecParameters* codec = audio->codecpar;
        facts.hasAudio = true;
        facts.audioCodec = avcodec_get_name(codec->codec_id);
        facts.sampleRate = codec->sample_rate;
        facts.channels = codec->ch_layout.nb_channels;
        facts.audioBitRate = codec->bit_rate;
        // A WAVE file's length is its data size over the stated byte rate, which holds only for
        // codecs of a fixed size per sample.
        Length length = row != nullptr ? row->length : Length::Stated;
        if (context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
            (facts.audioFormat == QEL_FORMAT_WAVE &&
             av_get_exact_bits_per_sample(codec->codec_id) == 0))
            length = Length::FromPackets;
        if (video != nullptr)
            length = Length::Stated;
        if (length == Length::FromHeaderFrame && !HeaderFrameHolds(context, audio))
            length = Length::FromPackets;
        if (length == Length::FromPackets) {
            PacketScan scan = ScanPackets(demuxer, audio);
            facts.audioLengthMs = scan.lengthMs;
            if (facts.audioFormat == QEL_FORMAT_ADTS_MPEG4 && scan.mpeg2Adts)
                facts.audioFormat = QEL_FORMAT_ADTS_MPEG2;
        } else if (length == Length::FromHeaderFrame) {
            // The stream starts after the encoder delay that the header frame announced.
            facts.audioLengthMs =
                StatedLength(context, audio) - Milliseconds(StartOf(audio), audio->time_base);
        } else {
            facts.audioLengthMs = StatedLength(context, audio);
        }
    }
    return Status::Ok;
}

Status Describe(const std::string& path, StreamFacts& facts) {
    Descriptor fd;
    Demuxer demuxer;
    Status status = OpenMedia(path, fd, demuxer);
    return status == Status::Ok ? DescribeOpened(demuxer, facts) : status;
}

} // namespace media
