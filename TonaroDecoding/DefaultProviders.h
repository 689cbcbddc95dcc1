#pragma once

#include "TonaroDecoding/DecoderRegistry.h"

#include <vector>

namespace tonaro {

// libsndfile's formats (WAV, AIFF, CAF, FLAC, MP3, …) through SndfileDecoder, named "libsndfile".
DecoderRegistry::Provider sndfileProvider();
// The multi-format library's PCM and DSD formats through UlvicAudioDecoder, named "UlvicAudioEngine".
DecoderRegistry::Provider ulvicProvider();
// FFmpegDecoder, named "FFmpeg": tried first for video and broadcast containers and the formats only FFmpeg
// decodes (its preferred extensions), and as the last resort for everything else.
DecoderRegistry::Provider ffmpegProvider();

// The three in registry order: libsndfile, UlvicAudioEngine, FFmpeg.
std::vector<DecoderRegistry::Provider> defaultProviders();

} // namespace tonaro
