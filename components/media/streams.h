// Stream facts of a file that a Demuxer has opened.
#pragma once

#include "media.h"

namespace media {

class Demuxer;

// Reads the demuxer to its end. UnknownFormat when the file has no audio and no video.
Status DescribeOpened(Demuxer& demuxer, StreamFacts& facts);

} // namespace media
