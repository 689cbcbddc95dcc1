#pragma once

#include "TonaroDomain/ChannelSelection.h"
#include "TonaroDomain/PCMBuffer.h"

#include <span>
#include <vector>

namespace tonaro::ChannelMixer {

// Writes buffer.frameLength mono samples at the start of mono: the chosen channel, (L + R) / 2 for mid and
// (L − R) / 2 for side of a two-channel buffer, or the plain average of all channels for mix (also when the
// chosen channel does not exist, and for mid or side of a buffer that is not stereo). Does nothing when the
// buffer has no frames or no channels, or mono is shorter than frameLength; samples of mono beyond
// frameLength are left as they were.
void mix(const PCMBuffer& buffer, const ChannelSelection& channel, std::span<float> mono);
void mix(const PCMBuffer& buffer, const ChannelSelection& channel, std::vector<float>& mono);

} // namespace tonaro::ChannelMixer
