// Media files for the tests of the media-information component (Linux only). Each is about two
// seconds long, made on first use with ffmpeg or sox, or written byte by byte for the formats
// those tools cannot write (AMR, QCP, MIDI, MPEG-2 ADTS), and kept in the build tree, so that
// only the first test process that asks for one pays for it.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// The host path of a fixture, by its name in the table of fixtures.cpp ("tone.mp3", ...).
// Fails the current test and returns an empty string when it cannot be made.
std::string Media(const std::string& name);

// The fixture's bytes, copied to `folder`/`as` (its own name when empty); returns the path.
std::string CopyMedia(const std::string& name, const std::string& folder,
                      const std::string& as = std::string());

// A checksum of every audio and video packet's payload, in file order: equal before and after a
// change of tags when the change left the media untouched. Empty when FFmpeg cannot read it.
std::string PacketChecksum(const std::string& path);

// The length of the file's first audio stream as the decoder plays it (ffprobe, sample by
// sample), in milliseconds; negative when it cannot be measured.
double DecodedAudioLength(const std::string& path);

// A fresh host folder, removed with its content at the end.
class HostFolder {
public:
    HostFolder();
    ~HostFolder();
    HostFolder(const HostFolder&) = delete;
    HostFolder& operator=(const HostFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Runs a program (looked up in PATH) with arguments; its standard output, or nothing when it
// fails.
bool Run(const std::vector<std::string>& command, std::string* output = nullptr);

} // namespace fixtures
