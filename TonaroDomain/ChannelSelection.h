#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace tonaro {

// Which channel is analysed: one 0-based channel, or the average of all channels (mix).
class ChannelSelection {
public:
    ChannelSelection() = default; // mix
    static ChannelSelection mix() { return {}; }
    static ChannelSelection channel(int64_t index) { return ChannelSelection(index); }

    bool isMix() const { return !index_; }
    // The channel index; absent for mix.
    std::optional<int64_t> channelIndex() const { return index_; }

    // Stepping over mix → channel 0 → … → channel count−1 → mix, for a stream of channelCount channels.
    ChannelSelection next(int64_t channelCount) const;
    ChannelSelection previous(int64_t channelCount) const;
    // mix when the chosen channel does not exist in the stream.
    ChannelSelection resolved(int64_t channelCount) const;

    friend bool operator==(const ChannelSelection&, const ChannelSelection&) = default;

private:
    explicit ChannelSelection(int64_t index) : index_(index) {}
    std::optional<int64_t> index_;
};

// {"channel": {"_0": 1}} or {"mix": {}}.
void to_json(nlohmann::json& json, const ChannelSelection& selection);
void from_json(const nlohmann::json& json, ChannelSelection& selection);

} // namespace tonaro
