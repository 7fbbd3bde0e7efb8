#include "fixtures.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

extern char** environ;

namespace fixtures {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

void PutLe16(Bytes& out, unsigned value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void PutLe32(Bytes& out, unsigned value) {
    PutLe16(out, value & 0xFFFF);
    PutLe16(out, value >> 16);
}
void PutBe32(Bytes& out, unsigned value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// 100 frames of 20 ms: "#!AMR" with 12.2 kbit/s frames (header byte, then 31 bytes), or
// "#!AMR-WB" with 23.85 kbit/s frames (60 bytes after the header).
Bytes NarrowBandAmr() {
    Bytes out = "#!AMR\n";
    for (int i = 0; i < 100; ++i)
        out += static_cast<char>(7 << 3 | 4) + Bytes(31, '\0');
    return out;
}
Bytes WideBandAmr() {
    Bytes out = "#!AMR-WB\n";
    for (int i = 0; i < 100; ++i)
        out += static_cast<char>(8 << 3 | 4) + Bytes(60, '\0');
    return out;
}

// A QCP file (RIFF "QLCM") of 100 full-rate QCELP packets of 20 ms: the 150-byte "fmt " chunk
// (version, codec GUID, codec version and name, rates and sizes, the rate map), "vrat" (variable
// rate, packet count) and "data", each packet its rate byte and 34 bytes.
Bytes Qcp() {
    const unsigned char qcelp13k[16] = {0x41, 0x6D, 0x7F, 0x5E, 0x15, 0xB1, 0xD0, 0x11,
                                        0xBA, 0x91, 0x00, 0x80, 0x5F, 0xB4, 0xB9, 0x7E};
    Bytes format;
    format += '\1';
    format += '\0';
    format.append(reinterpret_cast<const char*>(qcelp13k), sizeof qcelp13k);
    PutLe16(format, 2);
    Bytes name = "Qcelp 13K";
    format += name + Bytes(80 - name.size(), '\0');
    PutLe16(format, 13000); // average bits per second
    PutLe16(format, 35);    // packet size
    PutLe16(format, 160);   // samples per block
    PutLe16(format, 8000);  // sample rate
    PutLe16(format, 16);    // bits per sample
    PutLe32(format, 4);     // rates in the map
    const unsigned char rates[16] = {34, 4, 16, 3, 7, 2, 3, 1};
    format.append(reinterpret_cast<const char*>(rates), sizeof rates);
    format += Bytes(20, '\0');

    constexpr unsigned kPackets = 100;
    Bytes packets;
    for (unsigned i = 0; i < kPackets; ++i)
        packets += '\4' + Bytes(34, '\0');
    Bytes body = "QLCM";
    body += "fmt ";
    PutLe32(body, static_cast<unsigned>(format.size()));
    body += format;
    body += "vrat";
    PutLe32(body, 8);
    PutLe32(body, 1);
    PutLe32(body, kPackets);
    body += "data";
    PutLe32(body, static_cast<unsigned>(packets.size()));
    body += packets;
    Bytes out = "RIFF";
    PutLe32(out, static_cast<unsigned>(body.size()));
    return out + body;
}

// A standard MIDI file: one track, one note of two seconds at 120 beats a minute.
Bytes Midi() {
    Bytes track = Bytes("\x00\x90\x45\x60", 4) + Bytes("\x83\x00\x80\x45\x00", 5) +
                  Bytes("\x00\xFF\x2F\x00", 4); // note on, 384 ticks later off, end of track
    Bytes out = "MThd";
    PutBe32(out, 6);
    out += Bytes("\x00\x00\x00\x01\x00\x60", 6); // format 0, one track, 96 ticks a beat
    out += "MTrk";
    PutBe32(out, static_cast<unsigned>(track.size()));
    return out + track;
}

// The ADTS stream with the ID bit of every frame header set: the same sound as MPEG-2 AAC,
// which ffmpeg does not write.
Bytes AsMpeg2Adts(Bytes adts) {
    for (size_t at = 0; at + 7 <= adts.size();) {
        auto byte = [&](size_t i) { return static_cast<unsigned char>(adts[at + i]); };
        if (byte(0) != 0xFF || (byte(1) & 0xF0) != 0xF0)
            break;
        adts[at + 1] = static_cast<char>(byte(1) | 0x08);
        size_t length = (byte(3) & 3u) << 11 | byte(4) << 3 | byte(5) >> 5;
        if (length < 7)
            break;
        at += length;
    }
    return adts;
}

// The stream with an ID3v1 tag after it (and no ID3v2 tag, which ffmpeg writes with it).
Bytes WithId3v1(const Bytes& mp3) {
    auto field = [](const std::string& text, size_t size) {
        return text + Bytes(size - text.size(), '\0');
    };
    return mp3 + "TAG" + field("Old title", 30) + field("", 30) + field("", 30) + field("", 4) +
           field("", 30) + "\xFF"; // no genre
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// How each fixture is made: a command where "{out}" is the file to write and "{NAME}" another
// fixture, or a function of the bytes of the fixture named in `from`.
struct Recipe {
    std::string name;
    std::vector<std::string> command;
    std::string from = {};
    std::function<Bytes(const Bytes&)> write = {};
};

const std::vector<std::string> kTone = {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"};

std::vector<std::string> Ffmpeg(std::vector<std::string> inputs, std::vector<std::string> output) {
    std::vector<std::string> command = {"ffmpeg", "-v", "error", "-nostdin", "-y"};
    command.insert(command.end(), inputs.begin(), inputs.end());
    command.insert(command.end(), output.begin(), output.end());
    command.push_back("-fflags");
    command.push_back("+bitexact");
    command.push_back("{out}");
    return command;
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<std::string> kCover = {"-f", "lavfi", "-i", "color=c=red:s=64x64:d=0.04"};
const std::vector<std::string> kPicture = {"-f", "lavfi", "-i",
                                           "testsrc=size=160x120:rate=25:duration=2"};

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        {"tone.mp3", Ffmpeg(kTone, {"-c:a", "libmp3lame", "-b:a", "64k"})},
        {"noheader.mp3", Ffmpeg(kTone, {"-c:a", "libmp3lame", "-b:a", "64k", "-write_xing", "0",
                                        "-id3v2_version", "0"})},
        {"tagged.mp3",
         Ffmpeg(kTone, {"-c:a", "libmp3lame", "-id3v2_version", "3", "-write_id3v1", "1",
                        "-metadata", "title=Old title", "-metadata", "artist=Old artist"})},
        {"id3v1.mp3", {}, "noheader.mp3", WithId3v1},
        {"cover.mp3",
         Ffmpeg(With(kTone, kCover), {"-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                      "-disposition:v", "attached_pic"})},
        {"tone.aac", Ffmpeg(kTone, {"-c:a", "aac", "-b:a", "64k", "-f", "adts"})},
        {"mpeg2.aac", {}, "tone.aac", AsMpeg2Adts},
        {"tone.latm", Ffmpeg(kTone, {"-c:a", "aac", "-f", "latm"})},
        {"tone.m4a", Ffmpeg(kTone, {"-c:a", "aac", "-b:a", "64k"})},
        {"cover.m4a", Ffmpeg(With(kTone, kCover), {"-map", "0", "-map", "1", "-c:a", "aac", "-c:v",
                                                   "png", "-disposition:v", "attached_pic"})},
        {"video.mp4", Ffmpeg(With(kPicture, kTone), {"-c:v", "mpeg4", "-c:a", "aac", "-shortest"})},
        {"sound.mp4", Ffmpeg(kTone, {"-c:a", "aac"})},
        {"sound.3gp", Ffmpeg(kTone, {"-c:a", "aac", "-ar", "16000"})},
        {"tone.amr", {}, "", [](const Bytes&) { return NarrowBandAmr(); }},
        {"wide.amr", {}, "", [](const Bytes&) { return WideBandAmr(); }},
        {"amr.3gp", Ffmpeg({"-i", "{tone.amr}"}, {"-c", "copy"})},
        {"tone.wav",
         {"sox", "-n", "-r", "44100", "-b", "16", "-c", "2", "{out}", "synth", "2", "sine", "440"}},
        {"mp3.wav", Ffmpeg(kTone, {"-c:a", "libmp3lame", "-b:a", "64k"})},
        {"tone.aiff",
         {"sox", "-n", "-r", "44100", "-b", "16", "-c", "1", "{out}", "synth", "2", "sine", "440"}},
        {"tone.flac", Ffmpeg(kTone, {"-c:a", "flac"})},
        {"tone.ogg", Ffmpeg(kTone, {"-c:a", "libvorbis"})},
        {"opus.ogg", Ffmpeg(kTone, {"-c:a", "libopus", "-f", "ogg"})},
        {"flac.ogg", Ffmpeg(kTone, {"-c:a", "flac", "-f", "ogg"})},
        {"tone.wma", Ffmpeg(kTone, {"-c:a", "wmav2"})},
        {"tone.wv", Ffmpeg(kTone, {"-c:a", "wavpack"})},
        {"tone.tta", Ffmpeg(kTone, {"-c:a", "tta"})},
        {"tone.webm", Ffmpeg(kTone, {"-c:a", "libopus"})},
        {"picture.png", Ffmpeg(kCover, {"-frames:v", "1"})},
        {"picture.gif", Ffmpeg(kPicture, {"-t", "0.2"})},
        {"tone.qcp", {}, "", [](const Bytes&) { return Qcp(); }},
        {"tone.mid", {}, "", [](const Bytes&) { return Midi(); }},
    };
    return recipes;
}

// The made fixtures, in a folder named after the commands that made them, so that a changed
// recipe never finds an old file.
std::string Cache() {
    static const std::string folder = [] {
        std::string commands;
        for (const Recipe& recipe : Recipes())
            for (const std::string& argument : recipe.command)
                commands += argument + '\n';
        return std::string(MEDIA_FIXTURE_CACHE) + "/" +
               std::to_string(std::hash<std::string>()(commands));
    }();
    return folder;
}

} // namespace

bool Run(const std::vector<std::string>& command, std::string* output) {
    std::vector<char*> arguments;
    for (const std::string& argument : command)
        arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t child;
    int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(count));
    close(pipeFds[0]);
    if (spawned != 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Media(const std::string& name) {
    const Recipe* recipe = nullptr;
    for (const Recipe& candidate : Recipes())
        if (candidate.name == name)
            recipe = &candidate;
    if (recipe == nullptr) {
        ADD_FAILURE() << "no fixture " << name;
        return "";
    }
    std::string path = Cache() + "/" + name;
    // What is written by hand is cheap to make again and is replaced only when it changed, so
    // that no other test process sees its file replaced under it.
    Bytes byHand;
    if (recipe->write) {
        byHand = recipe->write(recipe->from.empty() ? Bytes() : ReadBytes(Media(recipe->from)));
        if (fs::exists(path) && ReadBytes(path) == byHand)
            return path;
    } else if (fs::exists(path)) {
        return path;
    }
    fs::create_directories(Cache());
    // Made under a name of its own and renamed into place, so that test processes running at
    // once never see half a file; the extension stays, for ffmpeg picks its muxer by it.
    std::string partial = Cache() + "/." + std::to_string(getpid()) + "-" + name;
    bool made;
    if (recipe->write) {
        made = WriteBytes(partial, byHand);
    } else {
        std::vector<std::string> command;
        for (const std::string& argument : recipe->command) {
            if (argument == "{out}")
                command.push_back(partial);
            else if (argument.size() > 2 && argument.front() == '{' && argument.back() == '}')
                command.push_back(Media(argument.substr(1, argument.size() - 2)));
            else
                command.push_back(argument);
        }
        made = Run(command);
    }
    if (!made || rename(partial.c_str(), path.c_str()) != 0) {
        unlink(partial.c_str());
        ADD_FAILURE() << "cannot make the fixture " << name;
        return "";
    }
    return path;
}

std::string CopyMedia(const std::string& name, const std::string& folder, const std::string& as) {
    std::string target = folder + "/" + (as.empty() ? name : as);
    std::string source = Media(name);
    if (source.empty() || !WriteBytes(target, ReadBytes(source)))
        ADD_FAILURE() << "cannot copy the fixture " << name;
    return target;
}

std::string PacketChecksum(const std::string& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0)
        return "";
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) >= 0) {
        AVMediaType type = context->streams[packet->stream_index]->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO || type == AVMEDIA_TYPE_VIDEO)
            av_md5_update(md5, packet->data, static_cast<size_t>(packet->size));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&context);
    unsigned char digest[16];
    av_md5_final(md5, digest);
    av_free(md5);
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

double DecodedAudioLength(const std::string& path) {
    std::string rate, samples;
    if (!Run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
              "stream=sample_rate", "-of", "csv=p=0", path},
             &rate) ||
        !Run({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
              "frame=nb_samples", "-of", "csv=p=0", path},
             &samples))
        return -1;
    double total = 0;
    for (size_t at = 0; at < samples.size();) {
        size_t end = samples.find('\n', at);
        total += std::atof(samples.substr(at, end - at).c_str());
        at = end == std::string::npos ? samples.size() : end + 1;
    }
    double sampleRate = std::atof(rate.c_str());
    return sampleRate > 0 ? total * 1000.0 / sampleRate : -1;
}

HostFolder::HostFolder() {
    std::string pattern = (fs::temp_directory_path() / "qelmedia-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "cannot make a temporary folder";
    m_path = pattern;
}

HostFolder::~HostFolder() {
    std::error_code ignored;
    // Undo what the tests did to make entries unreadable or unremovable.
    for (const auto& entry : fs::recursive_directory_iterator(m_path, ignored))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

} // namespace fixtures
