/*
 * Steps a channel choice through a stream's channels, fits it to the channel count, and converts
 * it to and from single-key JSON objects.
 */
#include "TonaroDomain/ChannelSelection.h"

#include <nlohmann/json.hpp>

namespace tonaro {

ChannelSelection ChannelSelection::next(int64_t channelCount) const {
    // Without an index (mix, mid, side), a stream of fewer than two channels stays on mix; with
    // two, next gives channel 0.
    if (!index_)
        return channelCount >= 2 ? channel(0) : mix();
    // With two channels, 0 leads to 1 and 1 back to mix, as does an index beyond the stream.
    return *index_ + 1 < channelCount ? channel(*index_ + 1) : mix();
}

ChannelSelection ChannelSelection::previous(int64_t channelCount) const {
    if (!index_)
        return channelCount >= 2 ? channel(channelCount - 1) : mix();
    return *index_ == 0 ? mix() : channel(*index_ - 1);
}

ChannelSelection ChannelSelection::resolved(int64_t channelCount) const {
    switch (kind_) {
    case Kind::mix:
        return mix();
    case Kind::channel:
        // Channel 1 survives in a stereo stream but becomes mix in a mono one.
        return *index_ < channelCount ? *this : mix();
    case Kind::mid:
    case Kind::side:
        return channelCount == 2 ? *this : mix();
    }
    return mix();
}

void to_json(nlohmann::json& json, const ChannelSelection& selection) {
    switch (selection.kind()) {
    case ChannelSelection::Kind::mix:
        json = nlohmann::json{{"mix", nlohmann::json::object()}};
        return;
    case ChannelSelection::Kind::channel:
        json = nlohmann::json{{"channel", {{"_0", *selection.channelIndex()}}}};
        return;
    case ChannelSelection::Kind::mid:
        json = nlohmann::json{{"mid", nlohmann::json::object()}};
        return;
    case ChannelSelection::Kind::side:
        json = nlohmann::json{{"side", nlohmann::json::object()}};
        return;
    }
}

void from_json(const nlohmann::json& json, ChannelSelection& selection) {
    // Exactly one key is required, so no object can name two cases, and begin().key() in the last
    // line has an entry to read.
    if (!json.is_object() || json.size() != 1)
        throw nlohmann::json::other_error::create(501, "Invalid number of keys found, expected one.", &json);
    // Only the key counts for mix, mid and side; their value is not examined.
    if (json.contains("mix")) {
        selection = ChannelSelection::mix();
        return;
    }
    if (json.contains("mid")) {
        selection = ChannelSelection::mid();
        return;
    }
    if (json.contains("side")) {
        selection = ChannelSelection::side();
        return;
    }
    if (json.contains("channel")) {
        // Throws when "_0" is absent or not a number, leaving selection unchanged.
        auto index = json.at("channel").at("_0").get<int64_t>();
        if (index < 0)
            throw nlohmann::json::other_error::create(501, "Channel index must not be negative.", &json);
        selection = ChannelSelection::channel(index);
        return;
    }
    throw nlohmann::json::other_error::create(501, "Unknown case " + json.begin().key(), &json);
}

} // namespace tonaro
