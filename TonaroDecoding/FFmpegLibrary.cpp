#include "TonaroDecoding/FFmpegLibrary.h"

#include "TonaroDomain/TonaroError.h"

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/version.h>
#include <libswresample/version.h>
}

#include <dlfcn.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace tonaro {

namespace {

struct LibraryCloser {
    void operator()(void* handle) const { dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// FFmpeg's libraries, or why they could not be loaded. Made once, by the first call of FFmpegLibrary::get,
// and only read afterwards.
struct LoadedFFmpeg {
    std::array<LibraryHandle, 4> handles;
    FFmpegLibrary functions;
    std::optional<std::string> failure;

    LoadedFFmpeg() {
        // The sonames of the versions the program was built against. RTLD_NODELETE keeps the code mapped when
        // the handles close at exit, so a decoder still finishing on another thread cannot call into nothing.
        const std::array<std::string, 4> names = {
            "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
            "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
            "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
            "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)};
        for (size_t i = 0; i < names.size(); ++i) {
            handles[i].reset(dlopen(names[i].c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
            if (!handles[i]) {
                const char* reason = dlerror();
                failure = reason ? std::string(reason) : names[i];
                return;
            }
        }
        const auto find = [this](auto& function, const char* name) {
            if (failure)
                return;
            for (const LibraryHandle& handle : handles) {
                if (void* symbol = dlsym(handle.get(), name)) {
                    function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(symbol);
                    return;
                }
            }
            failure = std::string("falta la función ") + name;
        };
#define TONARO_FIND(name) find(functions.name, #name);
        TONARO_FFMPEG_FUNCTIONS(TONARO_FIND)
#undef TONARO_FIND
    }
};

} // namespace

const FFmpegLibrary& FFmpegLibrary::get() {
    static const LoadedFFmpeg loaded;
    if (loaded.failure)
        throw TonaroError::decodingFailed("No se pudo cargar FFmpeg: " + *loaded.failure);
    return loaded.functions;
}

} // namespace tonaro
