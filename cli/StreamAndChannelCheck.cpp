/*
 * Finds out before a command does its work whether the requested stream and channel exist. It
 * opens the first stream to learn that the file is readable and how many streams it has, then the
 * requested one if different, and checks the channel against whichever decoder it holds last. A
 * TonaroError that does not mean a missing stream yields nullopt, leaving the report to the
 * command.
 */
#include "cli/StreamAndChannelCheck.h"

#include "TonaroDomain/TonaroError.h"

#include <limits>

namespace tonaro::cli {

std::optional<MissingStreamOrChannel> missingStreamOrChannel(const DecoderRegistry& registry,
                                                             const std::filesystem::path& file,
                                                             int64_t streamIndex,
                                                             std::optional<ChannelSelection> selection) {
    std::shared_ptr<AudioDecoding> decoder;
    try {
        decoder = registry.makeDecoder(file, 0);
    } catch (const TonaroError&) {
        return std::nullopt;
    }
    const int64_t streamCount = decoder->info().streamCount;
    if (streamIndex != 0) {
        // Emptied so that a null decoder below means the stream was not found, either because the
        // index was not tried or because opening it gave invalidStream.
        decoder.reset();
        // The first stream's decoder may count fewer streams than another provider would, so the stream
        // itself is tried; an index at the type's limit is never handed on, as the library adds 1 to it.
        if (streamIndex < std::numeric_limits<int64_t>::max()) {
            try {
                decoder = registry.makeDecoder(file, streamIndex);
            } catch (const TonaroError& error) {
                if (error.errorCase() != TonaroError::Case::invalidStream)
                    return std::nullopt; // a damaged stream, not a missing one: the command reports it
            }
        }
        // The message adds 1 in unsigned arithmetic, so even the largest int64_t index prints
        // correctly.
        if (!decoder)
            return MissingStreamOrChannel{QStringLiteral("La pista %1 no existe (hay %2).")
                                              .arg(static_cast<uint64_t>(streamIndex) + 1)
                                              .arg(streamCount),
                                          "invalidStream"};
    }
    const int64_t channelCount = decoder->info().channelCount;
    // Mid and side need exactly two channels, so a 5.1 stream is refused just like a mono one.
    if (selection && selection->needsStereo() && channelCount != 2)
        return MissingStreamOrChannel{
            QStringLiteral("«%1» necesita una pista estéreo: la pista tiene %2.")
                .arg(selection->kind() == ChannelSelection::Kind::mid ? QStringLiteral("mid")
                                                                       : QStringLiteral("side"),
                     channelCount == 1 ? QStringLiteral("un solo canal")
                                       : QStringLiteral("%1 canales").arg(channelCount)),
            "invalidChannel"};
    // Without a channel number there is nothing left to compare. Channel 2 of a stereo stream
    // fails as 2 >= 2, and the message gives the valid range as 0 to 1.
    const std::optional<int64_t> channel = selection ? selection->channelIndex() : std::nullopt;
    if (channel && *channel >= channelCount)
        return MissingStreamOrChannel{
            channelCount == 1
                ? QStringLiteral("El canal %1 no existe: la pista tiene un solo canal, el 0.").arg(*channel)
                : QStringLiteral("El canal %1 no existe: la pista tiene %2 canales, del 0 al %3.")
                      .arg(*channel)
                      .arg(channelCount)
                      .arg(channelCount - 1),
            "invalidChannel"};
    return std::nullopt;
}

} // namespace tonaro::cli
