/*
 * Opens the stream for its length and sample rate and tests whether a time range holds at least
 * one whole frame. A nullopt means only that there is no objection to make here, since unreadable
 * files and unusable bounds give it too.
 */
#include "cli/TimeRangeCheck.h"

#include "Tonaro/Presentation/ValueFormatting.h"
#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <cmath>

namespace tonaro::cli {

std::optional<QString> timeRangeOutsideFile(const DecoderRegistry& registry,
                                            const std::filesystem::path& file, int64_t streamIndex,
                                            const TimeRange& range) {
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper) || range.lower >= range.upper)
        return std::nullopt;
    std::shared_ptr<AudioDecoding> decoder;
    try {
        decoder = registry.makeDecoder(file, streamIndex);
    } catch (const TonaroError&) {
        return std::nullopt;
    }
    const AudioFileInfo info = decoder->info();
    if (info.frameCount < 1 || !(info.sampleRate > 0))
        return std::nullopt;
    // In doubles, so that bounds whose frame numbers overflow the engine's integers still compare.
    const double frameCount = static_cast<double>(info.frameCount);
    // For 10 s at 44100 Hz (441000 frames), a range of 12 to 15 s has both ends limited to 441000,
    // so the difference is 0 and the message is returned. A range shorter than one frame can end
    // the same way.
    const double first = std::clamp(std::trunc(range.lower * info.sampleRate), 0.0, frameCount);
    const double last = std::min(frameCount, std::trunc(range.upper * info.sampleRate));
    if (last - first >= 1)
        return std::nullopt;
    return QStringLiteral("El intervalo de %1 a %2 s no contiene audio del archivo, que dura %3 s.")
        .arg(QString::number(range.lower), QString::number(range.upper),
             ValueFormatting::fixedPoint(info.duration(), 3));
}

} // namespace tonaro::cli
