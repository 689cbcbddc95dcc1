#pragma once

#include "TonaroDomain/AudioDecoderProviding.h"
#include "TonaroDomain/Logger.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tonaro {

// Chooses among the decoder providers for each file: the order comes from the file's extension, and the first
// provider that opens the file wins. Immutable after construction and safe to share between analyses.
class DecoderRegistry {
  public:
    using Provider = std::shared_ptr<const AudioDecoderProviding>;

    // An open decoder together with the name of the provider that opened it.
    struct OpenedDecoder {
        std::shared_ptr<AudioDecoding> decoder;
        std::string providerName;
    };

    // Told the name of the provider that opened a file, on the thread that opened it, for callers that say
    // which decoder served a file. Copies of the registry share it, so it must be safe to call concurrently.
    using OpenedListener = std::function<void(const std::string& providerName)>;

    // Log lines go to category "Decoding" of `logSink`.
    explicit DecoderRegistry(std::vector<Provider> providers,
                             std::shared_ptr<LogSink> logSink = LogSink::standard());
    // The same providers, and `onOpened` told of each file that one of them opens.
    DecoderRegistry(std::vector<Provider> providers, OpenedListener onOpened,
                    std::shared_ptr<LogSink> logSink = LogSink::standard());

    const std::vector<Provider>& providers() const { return providers_; }

    // The union of every provider's supported extensions (lower case, no dot).
    std::set<std::string> supportedFileExtensions() const;

    // Every provider exactly once, in the order they are tried for `path`: those preferring its extension,
    // then those supporting it, then the rest, each group in registry order. The extension is matched
    // lower-cased.
    std::vector<Provider> candidates(const std::filesystem::path& path) const;

    // Opens the audio stream `streamIndex` (0-based among audio streams) of `path` with the first candidate
    // that can. Throws TonaroError: fileNotFound when nothing exists at the path, unreadableFile when what is
    // there (links followed) is not a regular file or may not be read (in both cases no provider is asked);
    // fileNotFound too when a provider reports it, and a provider's impossibleHeader refusal as it is (no
    // later provider is asked); otherwise, when every candidate fails, the invalidStream
    // that counts the most streams (the last of equals), or else unsupportedFormat with the upper-cased
    // extension (when there is none: "archivo «name» sin extensión", naming the file).
    std::shared_ptr<AudioDecoding> makeDecoder(const std::filesystem::path& path, int64_t streamIndex) const;
    OpenedDecoder openDecoder(const std::filesystem::path& path, int64_t streamIndex) const;

    // The provider whose name matches `name` ignoring ASCII case, or null.
    Provider provider(std::string_view name) const;

  private:
    std::vector<Provider> providers_;
    OpenedListener onOpened_;
    Logger logger_;
};

} // namespace tonaro
