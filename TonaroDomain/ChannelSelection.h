#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace tonaro {

// Which signal is analysed: one 0-based channel, the average of all channels (mix), or, for a stereo stream,
// its mid (L + R) / 2 or side (L − R) / 2.
class ChannelSelection {
public:
    enum class Kind { mix, channel, mid, side };

    ChannelSelection() = default; // mix
    static ChannelSelection mix() { return {}; }
    static ChannelSelection channel(int64_t index) { return ChannelSelection(Kind::channel, index); }
    static ChannelSelection mid() { return ChannelSelection(Kind::mid, std::nullopt); }
    static ChannelSelection side() { return ChannelSelection(Kind::side, std::nullopt); }

    Kind kind() const { return kind_; }
    bool isMix() const { return kind_ == Kind::mix; }
    // The channel index; absent for mix, mid and side.
    std::optional<int64_t> channelIndex() const { return index_; }
    // Mid and side need exactly two channels.
    bool needsStereo() const { return kind_ == Kind::mid || kind_ == Kind::side; }

    // Stepping over mix → channel 0 → … → channel count−1 → mix, for a stream of channelCount channels; mid
    // and side step as the mix does.
    ChannelSelection next(int64_t channelCount) const;
    ChannelSelection previous(int64_t channelCount) const;
    // mix when the chosen channel does not exist in the stream, or for mid and side when it is not stereo.
    ChannelSelection resolved(int64_t channelCount) const;

    friend bool operator==(const ChannelSelection&, const ChannelSelection&) = default;

private:
    ChannelSelection(Kind kind, std::optional<int64_t> index) : kind_(kind), index_(index) {}
    Kind kind_ = Kind::mix;
    std::optional<int64_t> index_;
};

// {"channel": {"_0": 1}}, {"mix": {}}, {"mid": {}} or {"side": {}}.
void to_json(nlohmann::json& json, const ChannelSelection& selection);
void from_json(const nlohmann::json& json, ChannelSelection& selection);

} // namespace tonaro
