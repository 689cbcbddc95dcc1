#include "TonaroDecoding/DecoderRegistry.h"

#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

namespace tonaro {

namespace {

std::string withCase(std::string text, int (*convert)(int)) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [convert](unsigned char c) { return static_cast<char>(convert(c)); });
    return text;
}

std::string lowerCasedExtension(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    return withCase(extension, ::tolower);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

DecoderRegistry::DecoderRegistry(std::vector<Provider> providers, std::shared_ptr<LogSink> logSink)
    : DecoderRegistry(std::move(providers), nullptr, std::move(logSink)) {}

DecoderRegistry::DecoderRegistry(std::vector<Provider> providers, OpenedListener onOpened,
                                 std::shared_ptr<LogSink> logSink)
    : providers_(std::move(providers)), onOpened_(std::move(onOpened)),
      logger_("Decoding", std::move(logSink)) {
    std::erase(providers_, nullptr);
}

std::set<std::string> DecoderRegistry::supportedFileExtensions() const {
    std::set<std::string> extensions;
    for (const auto& provider : providers_) {
        auto supported = provider->supportedFileExtensions();
        extensions.insert(supported.begin(), supported.end());
    }
    return extensions;
}

std::vector<DecoderRegistry::Provider> DecoderRegistry::candidates(const std::filesystem::path& url) const {
    const std::string extension = lowerCasedExtension(url);
    std::vector<Provider> ordered;
    std::vector<bool> taken(providers_.size(), false);
    auto pass = [&](auto accepts) {
        for (size_t i = 0; i < providers_.size(); ++i) {
            if (!taken[i] && accepts(*providers_[i])) {
                taken[i] = true;
                ordered.push_back(providers_[i]);
            }
        }
    };
    pass([&](const AudioDecoderProviding& p) { return p.preferredFileExtensions().contains(extension); });
    pass([&](const AudioDecoderProviding& p) { return p.supportedFileExtensions().contains(extension); });
    pass([](const AudioDecoderProviding&) { return true; });
    return ordered;
}

std::shared_ptr<AudioDecoding> DecoderRegistry::makeDecoder(const std::filesystem::path& url,
                                                            int64_t streamIndex) const {
    return openDecoder(url, streamIndex).decoder;
}

DecoderRegistry::OpenedDecoder DecoderRegistry::openDecoder(const std::filesystem::path& url,
                                                            int64_t streamIndex) const {
    std::error_code existenceError;
    if (!std::filesystem::exists(url, existenceError))
        throw TonaroError::fileNotFound(url);
    const std::string extension = withCase(lowerCasedExtension(url), ::toupper);
    TonaroError pending = TonaroError::unsupportedFormat(extension.empty() ? "?" : extension);
    for (const auto& candidate : candidates(url)) {
        const std::string name = candidate->name();
        try {
            auto decoder = candidate->makeDecoder(url, streamIndex);
            if (!decoder)
                throw TonaroError::unsupportedFormat(extension.empty() ? "?" : extension);
            logger_.debug("Archivo abierto con %{public}s", {name});
            if (onOpened_)
                onOpened_(name);
            return {std::move(decoder), name};
        } catch (const TonaroError& error) {
            logger_.debug("%{public}s no pudo abrir el archivo: %{public}s", {name, error.message()});
            if (error.errorCase() == TonaroError::Case::fileNotFound)
                throw;
            // Decoders that see one stream per file report invalidStream(index, 1) for any other index
            // without looking inside; such a report must not hide the real count from a decoder that did
            // look.
            if (error.errorCase() == TonaroError::Case::invalidStream &&
                !(pending.errorCase() == TonaroError::Case::invalidStream &&
                  pending.available() > error.available()))
                pending = error;
        }
    }
    throw pending;
}

DecoderRegistry::Provider DecoderRegistry::provider(std::string_view name) const {
    for (const auto& provider : providers_)
        if (equalIgnoringCase(provider->name(), name))
            return provider;
    return nullptr;
}

} // namespace tonaro
