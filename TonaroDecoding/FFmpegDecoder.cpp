#include "TonaroDecoding/FFmpegDecoder.h"

#include "TonaroDecoding/ContainerEndProbes.h"
#include "TonaroDecoding/DecodingFailureText.h"
#include "TonaroDecoding/FFmpegLibrary.h"
#include "TonaroDecoding/FFmpegLogRouting.h"
#include "TonaroDecoding/ImpossibleHeader.h"
#include "TonaroDomain/FileExtension.h"
#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <system_error>

namespace tonaro {

namespace {

const FFmpegLibrary& ffmpeg() {
    return FFmpegLibrary::get();
}

std::string upperCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string displayName(AVCodecID codecId) {
    switch (codecId) {
    case AV_CODEC_ID_MP3:
        return "MP3";
    case AV_CODEC_ID_AAC:
        return "AAC";
    case AV_CODEC_ID_AC3:
        return "AC-3";
    case AV_CODEC_ID_DTS:
        return "DTS";
    case AV_CODEC_ID_VORBIS:
        return "Vorbis";
    case AV_CODEC_ID_WMAV1:
    case AV_CODEC_ID_WMAV2:
        return "WMA";
    case AV_CODEC_ID_FLAC:
        return "FLAC";
    case AV_CODEC_ID_ALAC:
        return "ALAC";
    case AV_CODEC_ID_MLP:
        return "MLP";
    case AV_CODEC_ID_WMAVOICE:
        return "WMA Voice";
    case AV_CODEC_ID_WMAPRO:
        return "WMA Pro";
    case AV_CODEC_ID_WMALOSSLESS:
        return "WMA Lossless";
    case AV_CODEC_ID_EAC3:
        return "E-AC-3";
    case AV_CODEC_ID_TRUEHD:
        return "TrueHD";
    case AV_CODEC_ID_OPUS:
        return "Opus";
    case AV_CODEC_ID_TAK:
        return "TAK";
    default:
        return upperCased(ffmpeg().avcodec_get_name(codecId));
    }
}

bool isDSD(AVCodecID codecId) {
    return codecId == AV_CODEC_ID_DSD_LSBF || codecId == AV_CODEC_ID_DSD_MSBF ||
           codecId == AV_CODEC_ID_DSD_LSBF_PLANAR || codecId == AV_CODEC_ID_DSD_MSBF_PLANAR;
}

// Frames of a duration given in seconds; 0 (unknown) when the value does not fit a 64-bit frame index.
int64_t framesOf(double sampleRate, double seconds) {
    double frames = sampleRate * seconds;
    if (!std::isfinite(frames) || frames < 0 || frames >= 9.2e18)
        return 0;
    return static_cast<int64_t>(frames);
}

// A decoding error in Spanish with FFmpeg's own words after it; data that ends early or does not parse says
// so.
std::string decodeFailureText(int code) {
    char words[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg().av_strerror(code, words, sizeof words);
    if (code == AVERROR_INVALIDDATA || code == AVERROR(EINVAL) || code == AVERROR_EOF)
        return damagedDataText(words);
    if (code == AVERROR(ENOMEM))
        return "no hay memoria suficiente para decodificar (" + std::string(words) + ")";
    return "error de decodificación (" + std::string(words) + ")";
}

int64_t frameCountOf(const AVFormatContext& format, const AVStream& stream, double sampleRate) {
    if (stream.duration >= 1 && stream.time_base.den >= 1)
        return framesOf(sampleRate, static_cast<double>(stream.time_base.num) *
                                        static_cast<double>(stream.duration) /
                                        static_cast<double>(stream.time_base.den));
    if (format.duration >= 1)
        return framesOf(sampleRate, static_cast<double>(format.duration) / 1000000.0);
    return 0;
}

// Timestamps from a file can be anything; sums saturate instead of overflowing.
int64_t saturatingSum(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Owns an options dictionary for the duration of one call.
struct DictionaryOwner {
    AVDictionary* dictionary = nullptr;
    ~DictionaryOwner() { ffmpeg().av_dict_free(&dictionary); }
};

} // namespace

void FFmpegDecoder::FormatContextDeleter::operator()(AVFormatContext* context) const noexcept {
    ffmpeg().avformat_close_input(&context);
}
void FFmpegDecoder::CodecContextDeleter::operator()(AVCodecContext* context) const noexcept {
    ffmpeg().avcodec_free_context(&context);
}
void FFmpegDecoder::ResamplerDeleter::operator()(SwrContext* context) const noexcept {
    ffmpeg().swr_free(&context);
}
void FFmpegDecoder::PacketDeleter::operator()(AVPacket* packet) const noexcept {
    ffmpeg().av_packet_free(&packet);
}
void FFmpegDecoder::FrameDeleter::operator()(AVFrame* frame) const noexcept {
    ffmpeg().av_frame_free(&frame);
}

FFmpegDecoder::FFmpegDecoder(const std::filesystem::path& path, int64_t streamIndex) {
    routeFFmpegLogToLogger();
    // Every failure below throws; the owners already set release what was created, in reverse order.
    std::error_code existenceError;
    if (!std::filesystem::exists(path, existenceError))
        throw TonaroError::fileNotFound(path);
    const std::string extension = upperCasedExtension(path);

    // The "file:" prefix keeps a name such as "concat:x|y.mp3" or "http:x.mp3" from selecting another
    // protocol, and the whitelist keeps playlists and references inside the file from reaching anything but
    // local files. The path's bytes go through unchanged, so names that are not valid UTF-8 open too.
    const std::string location = "file:" + path.native();
    DictionaryOwner options;
    ffmpeg().av_dict_set(&options.dictionary, "protocol_whitelist", "file", 0);
    AVFormatContext* openedFormat = nullptr;
    if (ffmpeg().avformat_open_input(&openedFormat, location.c_str(), nullptr, &options.dictionary) < 0 ||
        !openedFormat)
        throw TonaroError::unsupportedFormat(extension.empty() ? "?" : extension);
    formatContext_.reset(openedFormat);

    if (ffmpeg().avformat_find_stream_info(formatContext_.get(), nullptr) < 0)
        throw TonaroError::unsupportedFormat(extension);

    std::vector<AVStream*> audioStreams;
    for (unsigned i = 0; i < formatContext_->nb_streams; ++i) {
        AVStream* candidate = formatContext_->streams[i];
        if (candidate && candidate->codecpar && candidate->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            audioStreams.push_back(candidate);
    }
    const auto streamCount = static_cast<int64_t>(audioStreams.size());
    if (streamCount == 0)
        throw TonaroError::noAudioStreams();
    if (streamIndex < 0 || streamIndex >= streamCount)
        throw TonaroError::invalidStream(streamIndex, streamCount);

    stream_ = audioStreams[static_cast<size_t>(streamIndex)];
    for (unsigned i = 0; i < formatContext_->nb_streams; ++i)
        if (formatContext_->streams[i] && formatContext_->streams[i] != stream_)
            formatContext_->streams[i]->discard = AVDISCARD_ALL;
    const AVCodecParameters& parameters = *stream_->codecpar;

    const AVCodec* codec = ffmpeg().avcodec_find_decoder(parameters.codec_id);
    if (codec)
        codecContext_.reset(ffmpeg().avcodec_alloc_context3(codec));
    if (!codec || !codecContext_)
        throw TonaroError::unsupportedFormat(upperCased(ffmpeg().avcodec_get_name(parameters.codec_id)));
    const std::string openFailure = std::string("No se pudo abrir el decodificador ") + codec->name;
    if (ffmpeg().avcodec_parameters_to_context(codecContext_.get(), &parameters) < 0)
        throw TonaroError::decodingFailed(openFailure);
    // With the packet time base known, the decoder moves frame timestamps past the samples it trims (encoder
    // delay), so a frame's timestamp always names its first delivered sample.
    codecContext_->pkt_timebase = stream_->time_base;
    if (ffmpeg().avcodec_open2(codecContext_.get(), codec, nullptr) < 0)
        throw TonaroError::decodingFailed(openFailure);

    const int channelCount = codecContext_->ch_layout.nb_channels;
    const int sampleRate = codecContext_->sample_rate;
    // A rate of 0 is one FFmpeg could not establish rather than one the file declares.
    if (channelCount < 1 || sampleRate < 1)
        throw TonaroError::noAudioStreams();
    // Otherwise FFmpeg takes whatever rate a header declares. Its DSD decoders deliver PCM at an eighth of
    // the one-bit rate, and the limit is on the one-bit rate.
    requirePossibleSampleRate(isDSD(parameters.codec_id) ? 8.0 * sampleRate : sampleRate);
    channelCount_ = channelCount;
    sampleRate_ = sampleRate;

    ConverterInput input;
    input.channelCount = channelCount;
    input.channelOrder = codecContext_->ch_layout.order;
    input.channelMask =
        codecContext_->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? codecContext_->ch_layout.u.mask : 0;
    input.sampleFormat = codecContext_->sample_fmt;
    input.sampleRate = sampleRate;
    try {
        configureResampler(input, &codecContext_->ch_layout);
    } catch (const TonaroError&) {
        throw TonaroError::decodingFailed("No se pudo configurar la conversión de muestras");
    }

    packet_.reset(ffmpeg().av_packet_alloc());
    frame_.reset(ffmpeg().av_frame_alloc());
    if (!packet_ || !frame_)
        throw TonaroError::decodingFailed(openFailure);

    startTimestamp_ = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;

    info_.path = path;
    info_.codecName = displayName(parameters.codec_id);
    if (parameters.bit_rate >= 1)
        info_.bitrate = parameters.bit_rate;
    else if (formatContext_->bit_rate >= 1)
        info_.bitrate = formatContext_->bit_rate;
    info_.sampleRate = static_cast<double>(sampleRate);
    const AVCodecDescriptor* descriptor = ffmpeg().avcodec_descriptor_get(parameters.codec_id);
    info_.isLossless = descriptor && (descriptor->props & AV_CODEC_PROP_LOSSLESS);
    if (info_.isLossless) {
        if (parameters.bits_per_raw_sample >= 1)
            info_.bitsPerSample = parameters.bits_per_raw_sample;
        else if (parameters.bits_per_coded_sample >= 1)
            info_.bitsPerSample = parameters.bits_per_coded_sample;
    }
    info_.channelCount = channelCount;
    info_.frameCount = frameCountOf(*formatContext_, *stream_, info_.sampleRate);
    info_.streamIndex = streamIndex;
    info_.streamCount = streamCount;
    // A length guessed from the bit rate (bare ADTS, some MPEG streams) promises nothing, so only a length
    // the container states is held against the end of the stream. Some containers (Matroska) count their
    // duration from time 0 while the audio starts later; the offset is taken off so a stream that starts late
    // is not mistaken for one that ends early.
    if (formatContext_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
        const int64_t offset =
            formatContext_->start_time != AV_NOPTS_VALUE && formatContext_->start_time > 0
                ? framesOf(info_.sampleRate, static_cast<double>(formatContext_->start_time) / 1e6)
                : 0;
        endCheck_ = StreamEndCheck(std::max<int64_t>(info_.frameCount - offset, 0), info_.sampleRate);
    }
    // FFmpeg measures these containers by what is left of them, so a cut file looks whole; their own
    // structure tells otherwise.
    const std::string demuxer =
        formatContext_->iformat && formatContext_->iformat->name ? formatContext_->iformat->name : "";
    if (demuxer == "asf") {
        if (const auto seconds = asfDeclaredSecondsWhenCut(path)) {
            const int64_t declared = framesOf(info_.sampleRate, *seconds);
            if (declared > info_.frameCount) {
                info_.frameCount = declared;
                endCheck_ = StreamEndCheck(declared, info_.sampleRate);
            }
        }
    } else if (demuxer == "aac") {
        unfinishedContainer_ = adtsStreamEndsCleanly(path) ? "" : "ADTS";
    }
}

FFmpegDecoder::~FFmpegDecoder() = default;

void FFmpegDecoder::configureResampler(const ConverterInput& input, const void* inputLayout) {
    AVChannelLayout outputLayout;
    ffmpeg().av_channel_layout_default(&outputLayout, channelCount_);
    SwrContext* created = nullptr;
    int status =
        ffmpeg().swr_alloc_set_opts2(&created, &outputLayout, AV_SAMPLE_FMT_FLTP, sampleRate_,
                            const_cast<AVChannelLayout*>(static_cast<const AVChannelLayout*>(inputLayout)),
                            static_cast<AVSampleFormat>(input.sampleFormat), input.sampleRate, 0, nullptr);
    ffmpeg().av_channel_layout_uninit(&outputLayout);
    std::unique_ptr<SwrContext, ResamplerDeleter> resampler(created);
    if (status < 0 || !resampler || ffmpeg().swr_init(resampler.get()) < 0)
        throw TonaroError::decodingFailed("Error al convertir muestras");
    resampler_ = std::move(resampler);
    converterInput_ = input;
}

void FFmpegDecoder::ensurePlaneCapacity(int64_t frames) {
    if (frames <= planeCapacity_ && static_cast<int>(planes_.size()) == channelCount_)
        return;
    // Only called once everything pending has been handed out, so the old planes hold nothing of value.
    planes_.clear();
    planePointers_.clear();
    planeCapacity_ = 0;
    for (int c = 0; c < channelCount_; ++c) {
        planes_.push_back(std::make_unique_for_overwrite<float[]>(static_cast<size_t>(frames)));
        planePointers_.push_back(reinterpret_cast<uint8_t*>(planes_.back().get()));
    }
    planeCapacity_ = frames;
}

void FFmpegDecoder::convertFrame() {
    const AVFrame& decoded = *frame_;
    ConverterInput input;
    input.channelCount = decoded.ch_layout.nb_channels;
    input.channelOrder = decoded.ch_layout.order;
    input.channelMask = decoded.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? decoded.ch_layout.u.mask : 0;
    input.sampleFormat = decoded.format;
    input.sampleRate = decoded.sample_rate;
    // A stream may change its layout, format or rate mid-way (concatenated MP3s, broadcast streams). Feeding
    // such a frame to a converter set up for other input would read past the frame's planes, so the converter
    // is rebuilt for it; output stays at the opened channel count and sample rate.
    if (!(input == converterInput_)) {
        if (input.channelCount < 1 || input.sampleRate < 1 || input.sampleFormat < 0)
            throw TonaroError::decodingFailed("Error al convertir muestras");
        configureResampler(input, &decoded.ch_layout);
    }

    const int inputFrames = decoded.nb_samples;
    const int outputBound = ffmpeg().swr_get_out_samples(resampler_.get(), inputFrames);
    if (outputBound < 0)
        throw TonaroError::decodingFailed("Error al convertir muestras");
    ensurePlaneCapacity(std::max<int64_t>({outputBound, inputFrames, 1}));

    const int converted =
        ffmpeg().swr_convert(resampler_.get(), planePointers_.data(), static_cast<int>(planeCapacity_),
                    const_cast<const uint8_t**>(decoded.extended_data), inputFrames);
    if (converted < 0)
        throw TonaroError::decodingFailed("Error al convertir muestras");
    pendingCount_ = converted;
    pendingOffset_ = 0;

    if (skipUntilFrame_ && decoded.pts != AV_NOPTS_VALUE) {
        const int64_t start = ffmpeg().av_rescale_q(saturatingSum(decoded.pts, -startTimestamp_), stream_->time_base,
                                           AVRational{1, sampleRate_});
        const int64_t distance = *skipUntilFrame_ - start;
        if (distance < pendingCount_) {
            pendingOffset_ = std::max<int64_t>(distance, 0);
            skipUntilFrame_.reset();
        } else {
            pendingOffset_ = pendingCount_;
        }
    }
}

FFmpegDecoder::BlockResult FFmpegDecoder::decodeNextBlock() {
    if (!formatContext_ || !codecContext_ || !packet_ || !frame_ || isFinished_)
        return BlockResult::end;
    while (true) {
        const int received = ffmpeg().avcodec_receive_frame(codecContext_.get(), frame_.get());
        if (received == AVERROR(EAGAIN)) {
            if (isDraining_)
                return BlockResult::end;
            if (ffmpeg().av_read_frame(formatContext_.get(), packet_.get()) < 0) {
                isDraining_ = true;
                ffmpeg().avcodec_send_packet(codecContext_.get(), nullptr);
            } else {
                if (packet_->stream_index == stream_->index)
                    ffmpeg().avcodec_send_packet(codecContext_.get(), packet_.get());
                ffmpeg().av_packet_unref(packet_.get());
            }
            continue;
        }
        if (received == AVERROR_EOF) {
            isFinished_ = true;
            return BlockResult::end;
        }
        if (received < 0)
            throw TonaroError::decodingFailed(decodeFailureText(received));
        try {
            convertFrame();
        } catch (...) {
            ffmpeg().av_frame_unref(frame_.get());
            throw;
        }
        ffmpeg().av_frame_unref(frame_.get());
        if (pendingOffset_ < pendingCount_)
            return BlockResult::gotFrames;
    }
}

int64_t FFmpegDecoder::read(PCMBuffer& buffer, int64_t maxFrames) {
    const int64_t limit = std::max<int64_t>(0, std::min(buffer.capacity, maxFrames));
    const int64_t copiedChannels = std::min<int64_t>(channelCount_, buffer.channelCount);
    int64_t written = 0;
    while (written < limit) {
        if (pendingOffset_ < pendingCount_) {
            const int64_t count = std::min(pendingCount_ - pendingOffset_, limit - written);
            for (int64_t c = 0; c < copiedChannels; ++c) {
                const float* source = planes_[static_cast<size_t>(c)].get() + pendingOffset_;
                std::copy(source, source + count, buffer.channels[static_cast<size_t>(c)].begin() + written);
            }
            pendingOffset_ += count;
            written += count;
        } else if (decodeNextBlock() == BlockResult::end) {
            break;
        }
    }
    buffer.frameLength = written;
    if (limit > 0) {
        endCheck_.afterRead(written);
        // A stream known to be cut fails once its last frames are out, since the reader may stop there.
        if (!unfinishedContainer_.empty() &&
            (written == 0 || (info_.frameCount > 0 && endCheck_.position() >= info_.frameCount)))
            throw TonaroError::decodingFailed(
                unfinishedStreamText(unfinishedContainer_, endCheck_.position(), info_.sampleRate));
    }
    return written;
}

void FFmpegDecoder::seek(int64_t frame) {
    if (!formatContext_ || !codecContext_)
        return;
    const int64_t offset = ffmpeg().av_rescale_q(frame, AVRational{1, sampleRate_}, stream_->time_base);
    if (ffmpeg().av_seek_frame(formatContext_.get(), stream_->index, saturatingSum(startTimestamp_, offset),
                      AVSEEK_FLAG_BACKWARD) < 0)
        throw TonaroError::decodingFailed("No se pudo saltar dentro del archivo");
    ffmpeg().avcodec_flush_buffers(codecContext_.get());
    pendingCount_ = 0;
    pendingOffset_ = 0;
    isDraining_ = false;
    isFinished_ = false;
    skipUntilFrame_ = frame;
    endCheck_.afterSeek(frame);
}

} // namespace tonaro
