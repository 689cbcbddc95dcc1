#include "TonaroDecoding/SndfileDecoder.h"

#include "TonaroDecoding/DecodingFailureText.h"
#include "TonaroDecoding/ImpossibleHeader.h"
#include "TonaroDecoding/SndfileDecoderDataSize.h"
#include "TonaroDecoding/SndfileDecoderMPEGScan.h"
#include "TonaroDecoding/SndfileFormat.h"
#include "TonaroDecoding/StandardErrorCapture.h"
#include "TonaroDomain/FileExtension.h"
#include "TonaroDomain/TonaroError.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <system_error>

namespace tonaro {

template <typename Call> auto SndfileDecoder::quietly(bool quiet, Call&& call) const {
    if (!quiet)
        return call();
    StandardErrorCapture capture;
    auto result = call();
    const std::string printed = capture.release();
    for (std::size_t start = 0; start < printed.size();) {
        const auto end = std::min(printed.find('\n', start), printed.size());
        if (end > start)
            logger_.debug("%{public}s", {std::string_view(printed).substr(start, end - start)});
        start = end + 1;
    }
    return result;
}

void SndfileDecoder::FileCloser::operator()(sf_private_tag* file) const {
    sf_close(file);
}

SndfileDecoder::SndfileDecoder(const std::filesystem::path& path, int64_t streamIndex,
                               std::shared_ptr<LogSink> logSink)
    : logger_("Decoding", std::move(logSink)) {
    std::error_code existenceError;
    if (!std::filesystem::exists(path, existenceError))
        throw TonaroError::fileNotFound(path);
    if (streamIndex != 0)
        throw TonaroError::invalidStream(streamIndex, 1);

    // Only regular files (or links to them): opening a named pipe would block until a writer appears.
    if (!std::filesystem::is_regular_file(path, existenceError))
        throw TonaroError::unsupportedFormat(upperCasedExtension(path));

    // libsndfile takes the path as bytes, so names that are not valid UTF-8 open as they are.
    SF_INFO sfInfo{};
    // Any file may be taken for MPEG by its content, so the opening is always kept quiet.
    file_.reset(quietly(true, [&] { return sf_open(path.c_str(), SFM_READ, &sfInfo); }));
    if (!file_)
        throw TonaroError::unsupportedFormat(upperCasedExtension(path));
    if (sfInfo.channels <= 0)
        throw TonaroError::noAudioStreams();
    // libsndfile takes whatever rate a header declares (a CAF's 1e300 Hz comes out as 2 147 483 647).
    requirePossibleSampleRate(sfInfo.samplerate);

    // A length the library cannot tell is reported as SF_COUNT_MAX.
    length_ = sfInfo.frames > 0 && sfInfo.frames < SF_COUNT_MAX ? static_cast<int64_t>(sfInfo.frames) : 0;

    // Without an info frame libsndfile estimates an MPEG stream's length from its first frame and stops
    // reading there, which cuts a variable-rate file short (or promises frames that never come). When the
    // frame headers tell a different length, leave the file to a decoder that reads to the real end.
    isMPEG_ = (sfInfo.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    if (isMPEG_) {
        constexpr int64_t tolerance = 6 * 1152; // info frame, encoder delay and padding
        const auto scanned = mpegStreamSampleCount(path);
        if (scanned && (length_ == 0 || *scanned - length_ > tolerance || length_ - *scanned > tolerance))
            throw TonaroError::unsupportedFormat(upperCasedExtension(path));
    }

    const auto format = SndfileFormat::fromSndfileFormat(sfInfo.format);
    const double sampleRate = sfInfo.samplerate;
    seeksExactly_ = !isMPEG_ && (format.formatID == SndfileFormat::code("lpcm") ||
                                 format.formatID == SndfileFormat::code("flac"));
    const auto bitsPerSample = format.bitsPerSample();

    std::optional<int64_t> bitrate;
    if (format.formatID == SndfileFormat::code("lpcm") && bitsPerSample)
        bitrate = *bitsPerSample * static_cast<int64_t>(sampleRate) * sfInfo.channels;
    else
        bitrate = estimatedBitrate(path, static_cast<double>(length_) / sampleRate);

    info_.path = path;
    info_.codecName = format.codecName();
    info_.bitrate = bitrate;
    info_.sampleRate = sampleRate;
    info_.bitsPerSample = bitsPerSample;
    info_.channelCount = sfInfo.channels;
    info_.frameCount = length_;
    info_.streamIndex = 0;
    info_.streamCount = 1;
    info_.isLossless = format.isLossless();

    // libsndfile shortens a PCM file whose data chunk claims more than is there to what is there; the claim
    // is what the file should hold, so a cut-off download ends short of it and fails instead of passing.
    int64_t declaredLength = length_;
    if (format.formatID == SndfileFormat::code("lpcm") && bitsPerSample && *bitsPerSample % 8 == 0)
        if (const auto declaredBytes = declaredAudioDataByteCount(path))
            declaredLength =
                std::max(declaredLength, *declaredBytes / (*bitsPerSample / 8 * sfInfo.channels));
    // The length reported is the declared one, so a reader that stops at it finds the missing part.
    info_.frameCount = declaredLength;
    endCheck_ = StreamEndCheck(declaredLength, sampleRate);
}

SndfileDecoder::~SndfileDecoder() = default;

std::optional<int64_t> SndfileDecoder::declaredBitrate(const std::filesystem::path&) {
    return std::nullopt;
}

std::optional<int64_t> SndfileDecoder::bitrateFromByteCount(int64_t byteCount, double durationSeconds) {
    if (byteCount <= 0 || !(durationSeconds > 0))
        return std::nullopt;
    const double bitsPerSecond = static_cast<double>(byteCount) * 8.0 / durationSeconds;
    if (!(bitsPerSecond < static_cast<double>(std::numeric_limits<int64_t>::max())))
        return std::nullopt;
    return std::llround(bitsPerSecond);
}

std::optional<int64_t> SndfileDecoder::estimatedBitrate(const std::filesystem::path& path,
                                                        double durationSeconds) {
    if (const auto declared = declaredBitrate(path)) {
        // Declared rates are kept to whole kilobits: 255 999 → 256 000.
        return std::llround(static_cast<double>(*declared) / 1000.0) * 1000;
    }
    if (const auto byteCount = audioDataByteCount(path))
        if (const auto bitrate = bitrateFromByteCount(*byteCount, durationSeconds))
            return bitrate;
    std::error_code sizeError;
    const auto fileSize = std::filesystem::file_size(path, sizeError);
    if (sizeError)
        return std::nullopt;
    return bitrateFromByteCount(static_cast<int64_t>(fileSize), durationSeconds);
}

int64_t SndfileDecoder::read(PCMBuffer& buffer, int64_t maxFrames) {
    const int64_t frameCount = std::min(buffer.capacity, maxFrames);
    if (frameCount < 1)
        return 0;

    const auto channelCount = static_cast<size_t>(info_.channelCount);
    const size_t sampleCount = static_cast<size_t>(frameCount) * channelCount;
    if (scratch_.size() < sampleCount) {
        try {
            scratch_.resize(sampleCount);
        } catch (const std::bad_alloc&) {
            throw TonaroError::decodingFailed("No se pudo reservar el buffer de lectura");
        }
    }

    const sf_count_t delivered =
        quietly(isMPEG_, [&] { return sf_readf_float(file_.get(), scratch_.data(), frameCount); });
    if (delivered <= 0) {
        // Running dry in the last block is the end of the file, even with an error; anywhere before it the
        // file is damaged or cut short, and ending quietly would pass a fragment off as the whole file.
        const bool failed = sf_error(file_.get()) != SF_ERR_NO_ERROR;
        if (length_ > 0 && position_ < length_ - frameCount)
            throw TonaroError::decodingFailed(
                failed ? damagedDataText(sf_strerror(file_.get()))
                       : truncatedStreamText(position_, length_, info_.sampleRate));
        endCheck_.afterSeek(position_);
        endCheck_.afterRead(0);
        if (!failed)
            buffer.frameLength = 0;
        return 0;
    }

    const auto frames = static_cast<size_t>(delivered);
    const size_t copiedChannels = std::min(static_cast<size_t>(buffer.channelCount), channelCount);
    for (size_t channel = 0; channel < copiedChannels; ++channel) {
        float* destination = buffer.channels[channel].data();
        const float* source = scratch_.data() + channel;
        for (size_t frame = 0; frame < frames; ++frame)
            destination[frame] = source[frame * channelCount];
    }
    buffer.frameLength = delivered;
    position_ += delivered;
    return delivered;
}

void SndfileDecoder::seek(int64_t frame) {
    int64_t target = std::max<int64_t>(frame, 0);
    if (length_ > 0)
        target = std::min(target, length_);
    if (quietly(isMPEG_, [&] { return sf_seek(file_.get(), target, SEEK_SET); }) < 0)
        throw TonaroError::decodingFailed(damagedDataText(sf_strerror(file_.get())));
    position_ = target;
}

} // namespace tonaro
