/*
 * Opens a file with the first provider that can read it. openDecoder refuses paths that are not
 * readable regular files, then walks the list built by candidates and returns the first decoder it
 * gets; if none succeeds, it throws the most informative failure it kept. makeDecoder is the same
 * call without the provider's name. Opening a file leaves the provider list as the constructor set
 * it.
 */
#include "TonaroDecoding/DecoderRegistry.h"

#include "TonaroDomain/FileExtension.h"
#include "TonaroDomain/TonaroError.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <system_error>

#include <cerrno>
#include <unistd.h>

namespace tonaro {

namespace {

// The four-iterator std::equal also compares lengths, so a mere prefix does not match. The
// characters are taken as unsigned char because std::tolower is undefined for negative values.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string notRegular(const char* kind) {
    return std::string("no es un archivo normal (") + kind + ")";
}

const std::string permissionDenied = "no se puede leer el archivo (permiso denegado)";

// Refuses, before any decoder opens it, whatever is not a readable regular file once links are followed: a
// decoder reading a named pipe without writer or a device such as /dev/zero would block or never end.
void requireReadableRegularFile(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    // The error_code overload does not throw a filesystem_error, so each failure can be turned
    // into a TonaroError with its own text.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error) {
        if (error == std::errc::permission_denied)
            throw TonaroError::unreadableFile(path, permissionDenied);
        if (error == std::errc::too_many_symbolic_link_levels)
            throw TonaroError::unreadableFile(path,
                                              "no se puede leer el archivo (bucle de enlaces simbólicos)");
        if (error == std::errc::filename_too_long)
            throw TonaroError::unreadableFile(path, "no se puede leer el archivo (ruta demasiado larga)");
        // A missing file, or a path that goes through something that is not a directory, is let
        // past here: status reports both as not_found, and the switch below turns that into
        // fileNotFound.
        if (error != std::errc::no_such_file_or_directory && error != std::errc::not_a_directory)
            throw TonaroError::unreadableFile(path, "no se puede leer el archivo");
    }
    switch (status.type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::not_found:
    case fs::file_type::none:
        throw TonaroError::fileNotFound(path);
    case fs::file_type::directory:
        throw TonaroError::unreadableFile(path, notRegular("carpeta"));
    case fs::file_type::fifo:
        throw TonaroError::unreadableFile(path, notRegular("tubería con nombre"));
    case fs::file_type::character:
        throw TonaroError::unreadableFile(path, notRegular("dispositivo de caracteres"));
    case fs::file_type::block:
        throw TonaroError::unreadableFile(path, notRegular("dispositivo de bloques"));
    case fs::file_type::socket:
        throw TonaroError::unreadableFile(path, notRegular("socket"));
    default:
        throw TonaroError::unreadableFile(path, "no es un archivo normal");
    }
    // The file type says nothing about permissions, so the system is asked whether this process
    // may read the file. access answers for the real user ID, not the effective one.
    if (::access(path.c_str(), R_OK) != 0) {
        if (errno == EACCES || errno == EPERM)
            throw TonaroError::unreadableFile(path, permissionDenied);
        if (errno == ENOENT) // removed in between
            throw TonaroError::fileNotFound(path);
        throw TonaroError::unreadableFile(path, "no se puede leer el archivo");
    }
}

} // namespace

// The nullptr becomes an empty listener, which openDecoder tests for before calling.
DecoderRegistry::DecoderRegistry(std::vector<Provider> providers, std::shared_ptr<LogSink> logSink)
    : DecoderRegistry(std::move(providers), nullptr, std::move(logSink)) {}

DecoderRegistry::DecoderRegistry(std::vector<Provider> providers, OpenedListener onOpened,
                                 std::shared_ptr<LogSink> logSink)
    : providers_(std::move(providers)), onOpened_(std::move(onOpened)),
      logger_("Decoding", std::move(logSink)) {
    // Null entries are dropped once here, so the loops over providers_ can dereference each entry
    // without a check.
    std::erase(providers_, nullptr);
}

std::set<std::string> DecoderRegistry::supportedFileExtensions() const {
    std::set<std::string> extensions;
    for (const auto& provider : providers_) {
        // Held in a local because the getter returns by value: begin and end must come from the
        // same set.
        auto supported = provider->supportedFileExtensions();
        extensions.insert(supported.begin(), supported.end());
    }
    return extensions;
}

std::vector<DecoderRegistry::Provider> DecoderRegistry::candidates(const std::filesystem::path& path) const {
    const std::string extension = lowerCasedExtension(path);
    std::vector<Provider> ordered;
    // Marks positions already listed, so a provider that satisfies several passes appears once, at
    // the earliest of them.
    std::vector<bool> taken(providers_.size(), false);
    auto pass = [&](auto accepts) {
        for (size_t i = 0; i < providers_.size(); ++i) {
            if (!taken[i] && accepts(*providers_[i])) {
                taken[i] = true;
                ordered.push_back(providers_[i]);
            }
        }
    };
    // With the default providers, clip.mp4 gives FFmpeg first because it prefers mp4, then
    // libsndfile, which supports it, then UlvicAudioEngine.
    pass([&](const AudioDecoderProviding& p) { return p.preferredFileExtensions().contains(extension); });
    pass([&](const AudioDecoderProviding& p) { return p.supportedFileExtensions().contains(extension); });
    // An extension can be wrong or absent, so providers that make no claim to it are still tried,
    // after the others.
    pass([](const AudioDecoderProviding&) { return true; });
    return ordered;
}

std::shared_ptr<AudioDecoding> DecoderRegistry::makeDecoder(const std::filesystem::path& path,
                                                            int64_t streamIndex) const {
    return openDecoder(path, streamIndex).decoder;
}

DecoderRegistry::OpenedDecoder DecoderRegistry::openDecoder(const std::filesystem::path& path,
                                                            int64_t streamIndex) const {
    // This runs outside the try below, so its error goes straight to the caller and no provider is
    // asked.
    requireReadableRegularFile(path);
    const std::string extension = upperCasedExtension(path);
    // Without an extension the message names the file, so the user knows which one was refused.
    const std::string formatText =
        extension.empty() ? "archivo «" + path.filename().string() + "» sin extensión" : extension;
    // The error thrown if every candidate fails. Only an invalidStream replaces it, and not one
    // that counts fewer streams: for index 5, reports of 1, 3 and 1 streams leave the one with 3.
    TonaroError pending = TonaroError::unsupportedFormat(formatText);
    for (const auto& candidate : candidates(path)) {
        const std::string name = candidate->name();
        // Only a TonaroError leads on to the next candidate; an exception of another type leaves
        // openDecoder at once.
        try {
            auto decoder = candidate->makeDecoder(path, streamIndex);
            // A null decoder counts as a refusal: the throw is caught below, logged, and the next
            // candidate is tried.
            if (!decoder)
                throw TonaroError::unsupportedFormat(formatText);
            logger_.debug("Archivo abierto con %{public}s", {name});
            if (onOpened_)
                onOpened_(name);
            return {std::move(decoder), name};
        } catch (const TonaroError& error) {
            logger_.debug("%{public}s no pudo abrir el archivo: %{public}s", {name, error.message()});
            // A header the decoder recognised and found impossible would only be read as nonsense by a more
            // lenient decoder further down the list.
            if (error.errorCase() == TonaroError::Case::fileNotFound || error.isImpossibleHeader())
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

// Names need not be unique; the first match in registry order is returned.
DecoderRegistry::Provider DecoderRegistry::provider(std::string_view name) const {
    for (const auto& provider : providers_)
        if (equalIgnoringCase(provider->name(), name))
            return provider;
    return nullptr;
}

} // namespace tonaro
