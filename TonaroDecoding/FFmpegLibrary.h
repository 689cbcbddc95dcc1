#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

// Every FFmpeg function the decoder calls: declared in FFmpegLibrary and looked up by it from this one list.
#define TONARO_FFMPEG_FUNCTIONS(X) \
    X(avformat_open_input) \
    X(avformat_find_stream_info) \
    X(avformat_close_input) \
    X(av_read_frame) \
    X(av_seek_frame) \
    X(avcodec_find_decoder) \
    X(avcodec_descriptor_get) \
    X(avcodec_get_name) \
    X(avcodec_alloc_context3) \
    X(avcodec_free_context) \
    X(avcodec_parameters_to_context) \
    X(avcodec_open2) \
    X(avcodec_send_packet) \
    X(avcodec_receive_frame) \
    X(avcodec_flush_buffers) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_unref) \
    X(av_dict_set) \
    X(av_dict_free) \
    X(av_channel_layout_default) \
    X(av_channel_layout_uninit) \
    X(av_rescale_q) \
    X(av_strerror) \
    X(av_log_set_callback) \
    X(av_log_get_level) \
    X(av_log_format_line2) \
    X(swr_alloc_set_opts2) \
    X(swr_init) \
    X(swr_free) \
    X(swr_convert) \
    X(swr_get_out_samples)

namespace tonaro {

// The FFmpeg functions the decoder uses, from FFmpeg's shared libraries loaded the first time a file needs
// them. Linking them instead would load FFmpeg and the hundred or so libraries it depends on at every start
// of the program, also when no file is opened or every file is one the other decoders read. The libraries
// are the ones the program was built against (their major versions come from the headers).
struct FFmpegLibrary {
    // The loaded functions; loads them on the first call, from any thread. Throws TonaroError::decodingFailed
    // ("No se pudo cargar FFmpeg: …") when a library or a function is missing, on this and every later call.
    static const FFmpegLibrary& get();

#define TONARO_FFMPEG_DECLARE(name) decltype(&::name) name = nullptr;
    TONARO_FFMPEG_FUNCTIONS(TONARO_FFMPEG_DECLARE)
#undef TONARO_FFMPEG_DECLARE
};

} // namespace tonaro
