/*
 * Puts a decoder of the audio library behind the planar float interface. Opening takes the
 * supplied decoder or picks one by extension, checks its format, adds a converter only where the
 * samples need one, and fills the file facts that later calls rely on. A read decodes into a
 * reused buffer, converts if necessary, copies into the caller's planes and then tells the end
 * check how much arrived, which may throw. Seeking moves the library decoder first and the end
 * check's position after it. Failures of the library's decode and seek calls reach the caller as
 * TonaroError.
 */
#include "TonaroDecoding/UlvicAudioDecoder.h"

#include "TonaroDecoding/DecodingFailureText.h"
#include "TonaroDecoding/ImpossibleHeader.h"
#include "TonaroDomain/FileExtension.h"
#include "TonaroDomain/TonaroError.h"

#include "UlvicAudio/AudioBuffer.h"
#include "UlvicAudio/AudioConverter.h"
#include "UlvicAudio/DSDToPCMDecoder.h"
#include "UlvicAudio/DecoderFactory.h"
#include "UlvicAudio/MetadataReader.h"
#include "UlvicAudio/OggStreamEnd.h"
#include "UlvicAudio/UlvicError.h"
#include "UlvicAudio/WavPackDecoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace tonaro {

namespace {

std::string upperCased(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // non-ASCII bytes become where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string withoutOggPrefix(std::string name) {
    const std::string prefix = "Ogg ";
    // Searches again from the start after each erasure, so the text goes wherever it occurs: "Ogg
    // Vorbis" becomes "Vorbis", and a name without it is unchanged.
    for (auto at = name.find(prefix); at != std::string::npos; at = name.find(prefix))
        name.erase(at, prefix.size());
    return name;
}

// Expects a lower-cased extension. DSD is tested first and so overrides the extension; names fixed
// by extension come next, and the library's format name serves the rest. Without metadata "flac"
// becomes "FLAC".
std::string codecName(const std::string& extension, bool isDSD,
                      const std::optional<std::string>& formatName) {
    if (isDSD)
        return "DSD";
    if (extension == "ape")
        return "APE";
    if (extension == "wv")
        return "WavPack";
    if (extension == "opus")
        return "Opus";
    if (extension == "mpc" || extension == "mpp" || extension == "mp+")
        return "Musepack";
    if (extension == "tta")
        return "TTA";
    if (extension == "shn")
        return "Shorten";
    if (extension == "spx")
        return "Speex";
    // An Ogg file can hold different codecs, so here the format name found in the file decides,
    // with Vorbis as the fallback.
    if (extension == "ogg" || extension == "oga")
        return formatName ? withoutOggPrefix(*formatName) : "Vorbis";
    return formatName ? *formatName : upperCased(extension);
}

} // namespace

// The library's failure in Spanish, its own words in parentheses; a stream that ends before its declared
// length says how much was there.
TonaroError libraryFailure(const std::exception& failure, double outputRate) {
    // The exception's own rate is preferred; outputRate stands in when that is not positive. While
    // opening, callers pass 0.0 because info_ holds no rate yet.
    if (const auto* cut = dynamic_cast<const ulvic::TruncatedStreamError*>(&failure))
        return TonaroError::decodingFailed(
            truncatedStreamText(cut->presentFrames(), cut->declaredFrames(),
                                cut->sampleRate() > 0 ? cut->sampleRate() : outputRate));
    return TonaroError::decodingFailed(damagedDataText(failure.what()));
}

// Owns the library decoder and closes it on destruction. The destructor body runs before the
// members are destroyed, so the decoder still exists when close() is called.
struct UlvicAudioDecoder::Native {
    std::unique_ptr<ulvic::PCMDecoder> decoder;
    ulvic::ProcessingFormat nativeFormat;
    ulvic::ProcessingFormat floatFormat;
    // Set only when the native format is not planar float32; nativeBuffer is then the decode
    // target and floatBuffer the conversion target. Without it the decoder writes straight into
    // floatBuffer.
    std::optional<ulvic::AudioConverter> converter;
    std::optional<ulvic::AudioBuffer> nativeBuffer;
    std::optional<ulvic::AudioBuffer> floatBuffer;

    ~Native() {
        if (decoder) {
            // Destructors are noexcept by default, so an exception escaping from here would
            // terminate the program.
            try {
                decoder->close();
            } catch (...) {
                // Closing errors change nothing for the caller.
            }
        }
    }
};

UlvicAudioDecoder::UlvicAudioDecoder(const std::filesystem::path& path, int64_t streamIndex) {
    open(path, streamIndex, nullptr);
}

UlvicAudioDecoder::UlvicAudioDecoder(const std::filesystem::path& path, int64_t streamIndex,
                                     std::unique_ptr<ulvic::PCMDecoder> decoder) {
    // Has to be checked before open, which takes a null decoder as the request to choose one by
    // extension.
    if (!decoder)
        throw TonaroError::unsupportedFormat("?");
    open(path, streamIndex, std::move(decoder));
}

// Defaulted here, where Native is complete; unique_ptr cannot delete an incomplete type.
UlvicAudioDecoder::~UlvicAudioDecoder() = default;

bool UlvicAudioDecoder::seeksSampleExactly() const {
    // Goes by the type of the decoder held, not the extension, so a supplied WavPack decoder
    // counts too.
    return dynamic_cast<const ulvic::WavPackDecoder*>(native_->decoder.get()) != nullptr;
}

bool UlvicAudioDecoder::usesConverter() const {
    return native_->converter.has_value();
}

void UlvicAudioDecoder::open(const std::filesystem::path& path, int64_t streamIndex,
                             std::unique_ptr<ulvic::PCMDecoder> decoder) {
    std::error_code error;
    // The error_code overload returns false instead of throwing, so a path that cannot be examined
    // is also reported as not found.
    if (!std::filesystem::exists(path, error))
        throw TonaroError::fileNotFound(path);
    if (streamIndex != 0)
        throw TonaroError::invalidStream(streamIndex, 1);

    const auto extension = lowerCasedExtension(path);
    // The extension alone decides this, even with a supplied decoder, and the result steers the
    // rate limit, the bit depth and the Ogg check further down.
    bool isDSD = false;
    for (const auto& dsdExtension : ulvic::dsdDecoderExtensions())
        isDSD = isDSD || asciiLowerCased(dsdExtension) == extension;
    // Only regular files: opening a named pipe would block until some other process writes to it.
    if (!std::filesystem::is_regular_file(path, error))
        throw TonaroError::unsupportedFormat(extension.empty() ? "?" : upperCased(extension));
    // Handlers are tried in order, so the specific ones must stay ahead of std::exception;
    // otherwise a truncated file would be reported as an unsupported format.
    try {
        if (!decoder) {
            if (isDSD)
                decoder = std::make_unique<ulvic::DSDToPCMDecoder>(ulvic::makeDSDDecoder(path));
            else
                decoder = ulvic::makePCMDecoder(path);
        }
        decoder->open();
    } catch (const ulvic::TruncatedStreamError& cut) {
        // The format was recognised and found cut short: say so rather than call the format unknown.
        throw libraryFailure(cut, 0.0);
    } catch (const ulvic::ImpossibleHeaderError& impossible) {
        // The rate is named when the exception carries one; otherwise its text is reported as an
        // impossible length.
        if (const auto rate = impossible.sampleRate())
            throw impossibleSampleRate(*rate);
        throw impossibleLength(impossible.what());
    } catch (const std::exception&) {
        throw TonaroError::unsupportedFormat(extension.empty() ? "?" : upperCased(extension));
    }
    // From here on, a throw during construction destroys native_ and thereby closes the decoder.
    native_ = std::make_unique<Native>();
    native_->decoder = std::move(decoder);

    try {
        native_->nativeFormat = native_->decoder->processingFormat();
    } catch (const std::exception& failure) {
        throw libraryFailure(failure, 0.0);
    }
    // Written as a negated comparison so that a NaN rate is refused as well.
    if (native_->nativeFormat.channelCount <= 0 || !(native_->nativeFormat.sampleRate > 0))
        throw TonaroError::noAudioStreams();
    // The library takes whatever rate a header declares. DSD comes out as PCM at an eighth of its one-bit
    // rate, and the limit is on the one-bit rate.
    requirePossibleSampleRate(isDSD ? 8.0 * native_->nativeFormat.sampleRate
                                    : native_->nativeFormat.sampleRate);
    // Keeps the native rate and channel count, so the converter changes only sample type and
    // layout and frame counts stay the same.
    native_->floatFormat = {ulvic::SampleFormat::float32, false, native_->nativeFormat.sampleRate,
                            native_->nativeFormat.channelCount};
    if (!native_->floatFormat.isValid())
        throw TonaroError::decodingFailed("Formato de salida inválido");
    // Interleaved float32 needs the converter too, because read copies whole planes.
    if (native_->nativeFormat.sampleFormat != ulvic::SampleFormat::float32 ||
        native_->nativeFormat.interleaved) {
        try {
            native_->converter.emplace(native_->nativeFormat, native_->floatFormat);
        } catch (const std::exception&) {
            throw TonaroError::decodingFailed("No se puede convertir " + native_->nativeFormat.description() +
                                              " a Float32");
        }
    }

    std::optional<ulvic::AudioProperties> properties;
    try {
        properties = ulvic::MetadataReader::read(path);
    } catch (const std::exception&) {
        // Without metadata the fields it would fill stay absent.
    }

    int64_t frameLength = 0;
    bool lossless = false;
    try {
        frameLength = native_->decoder->frameLength();
        lossless = native_->decoder->isLossless();
    } catch (const std::exception& failure) {
        throw libraryFailure(failure, 0.0);
    }

    info_.path = path;
    info_.codecName = codecName(extension, isDSD, properties ? properties->formatName : std::nullopt);
    info_.sampleRate = native_->nativeFormat.sampleRate;
    // Bit depth stays absent for lossy codecs and for DSD, whose samples come out as converted
    // PCM.
    if (!isDSD && lossless && properties)
        info_.bitsPerSample = properties->bitDepth;
    info_.channelCount = native_->nativeFormat.channelCount;
    // The decoder's own length comes first, then the metadata's. The final 0 means unknown and
    // switches off the check against a declared length.
    if (frameLength >= 1)
        info_.frameCount = frameLength;
    else if (properties && properties->frameLength)
        info_.frameCount = *properties->frameLength;
    else
        info_.frameCount = 0;
    info_.streamIndex = 0;
    info_.streamCount = 1;
    info_.isLossless = lossless;

    const double seconds =
        info_.sampleRate > 0 ? static_cast<double>(info_.frameCount) / info_.sampleRate : 0.0;
    // Without a stated bit rate, the average over the whole file size is used: 5000000 bytes
    // lasting 200 s give 200000 bits per second. If the length is unknown too, the field stays
    // absent.
    if (properties && properties->bitrateKilobitsPerSecond && *properties->bitrateKilobitsPerSecond > 0) {
        info_.bitrate = std::llround(*properties->bitrateKilobitsPerSecond * 1000.0);
    } else if (seconds > 0) {
        const auto size = std::filesystem::file_size(path, error);
        if (!error)
            info_.bitrate = std::llround(static_cast<double>(size) * 8.0 / seconds);
    }
    // Must follow the choice of frameCount above, since that is the length the stream is held to.
    endCheck_ = StreamEndCheck(info_.frameCount, info_.sampleRate);
    // Ogg declares no length beyond its last page, so a file cut short shows only by a missing final page.
    oggCutShort_ = !isDSD && !ulvic::oggStreamEndsCleanly(path);
}

void UlvicAudioDecoder::afterRead(int64_t delivered) {
    // Runs first because it advances the position the Ogg test reads, and so a shortfall against
    // the declared length is the failure reported when both apply.
    endCheck_.afterRead(delivered);
    // The reader may stop at the length without asking for more, so the last frames already tell.
    if (oggCutShort_ &&
        (delivered == 0 || (info_.frameCount > 0 && endCheck_.position() >= info_.frameCount)))
        throw TonaroError::decodingFailed(
            unfinishedStreamText("Ogg", endCheck_.position(), info_.sampleRate));
}

int64_t UlvicAudioDecoder::read(PCMBuffer& buffer, int64_t maxFrames) {
    const int64_t count = std::min(buffer.capacity, maxFrames);
    // Returns without calling afterRead, so a request for no frames is not mistaken for the end of
    // the stream.
    if (count < 1) {
        buffer.frameLength = 0;
        return 0;
    }
    try {
        // Buffers only grow: after a read of 4096 frames, one of 1024 reuses the same buffer, and
        // the count passed to decode limits how much is filled.
        if (!native_->floatBuffer || native_->floatBuffer->capacity() < count)
            native_->floatBuffer.emplace(native_->floatFormat, count);
    } catch (const std::exception&) {
        throw TonaroError::decodingFailed("No se pudo reservar el buffer de lectura");
    }
    if (native_->converter) {
        try {
            if (!native_->nativeBuffer || native_->nativeBuffer->capacity() < count)
                native_->nativeBuffer.emplace(native_->nativeFormat, count);
        } catch (const std::exception&) {
            throw TonaroError::decodingFailed("No se pudo reservar el buffer nativo");
        }
        try {
            native_->decoder->decode(*native_->nativeBuffer, count);
        } catch (const std::exception& failure) {
            throw libraryFailure(failure, info_.sampleRate);
        }
        // An empty buffer is the end of the stream. Returning before the conversion matters, as
        // floatBuffer may still hold frames of the previous read.
        if (native_->nativeBuffer->frameLength() == 0) {
            buffer.frameLength = 0;
            afterRead(0);
            return 0;
        }
        try {
            native_->converter->convert(*native_->nativeBuffer, *native_->floatBuffer);
        } catch (const std::exception& failure) {
            throw TonaroError::decodingFailed("no se pudieron convertir las muestras (" +
                                              std::string(failure.what()) + ")");
        }
    } else {
        try {
            native_->decoder->decode(*native_->floatBuffer, count);
        } catch (const std::exception& failure) {
            throw libraryFailure(failure, info_.sampleRate);
        }
    }

    // Capped at count so that the copy below cannot run past the capacity of the caller's planes.
    const int64_t delivered = std::min(native_->floatBuffer->frameLength(), count);
    if (delivered <= 0 || !native_->floatBuffer->floatPlane(0)) {
        buffer.frameLength = 0;
        afterRead(0);
        return 0;
    }
    // Only channels present on both sides are copied; further planes in the caller's buffer are
    // left untouched.
    const auto channels = std::min<int64_t>(buffer.channelCount, native_->floatFormat.channelCount);
    for (int64_t c = 0; c < channels; ++c)
        std::memcpy(buffer.channels[static_cast<std::size_t>(c)].data(),
                    native_->floatBuffer->floatPlane(static_cast<int>(c)),
                    static_cast<std::size_t>(delivered) * sizeof(float));
    buffer.frameLength = delivered;
    // Comes after the copy and may throw, in which case the caller gets the failure instead of the
    // count.
    afterRead(delivered);
    return delivered;
}

void UlvicAudioDecoder::seek(int64_t frame) {
    bool canSeek = false;
    try {
        canSeek = native_->decoder->supportsSeeking();
    } catch (const std::exception& failure) {
        throw libraryFailure(failure, info_.sampleRate);
    }
    // Asked before moving anything, so a refused seek leaves the decoder and the tracked position
    // as they were.
    if (!canSeek)
        throw TonaroError::decodingFailed("El formato no permite saltar dentro del archivo");
    try {
        native_->decoder->seekToFrame(std::max<int64_t>(frame, 0));
    } catch (const std::exception& failure) {
        throw TonaroError::decodingFailed("no se pudo saltar dentro del archivo (" +
                                          std::string(failure.what()) + ")");
    }
    // Reached only once the library has moved. A negative frame becomes 0 here as it does in the
    // call above, so both positions agree.
    endCheck_.afterSeek(frame);
}

} // namespace tonaro
