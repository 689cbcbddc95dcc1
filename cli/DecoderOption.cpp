/*
 * Defines the decoder option and turns its value into the list of providers a command may use.
 * Commands parse first, then call chooseProviders and treat a returned text as a usage error.
 */
#include "cli/DecoderOption.h"

#include "cli/SettingsOptions.h"

#include "TonaroDecoding/DefaultProviders.h"

#include <QStringList>

namespace tonaro::cli {

namespace {

// Earlier releases called the libsndfile decoder "CoreAudio"; scripts that still say so keep working.
std::string providerName(const QString& requested) {
    if (requested.compare(QLatin1String("CoreAudio"), Qt::CaseInsensitive) == 0)
        return "libsndfile";
    return requested.toStdString();
}

} // namespace

QCommandLineOption decoderOption() {
    return QCommandLineOption(
        "decoder", "Abre el archivo solo con este decodificador: libsndfile, UlvicAudioEngine o FFmpeg.",
        "NOMBRE");
}

std::optional<QString> chooseProviders(const QCommandLineParser& parser, const QCommandLineOption& option,
                                       std::vector<DecoderRegistry::Provider>& providers) {
    const DecoderRegistry all(defaultProviders());
    if (!parser.isSet(option)) {
        // Without the option, whatever the caller's list held is replaced by the full set in
        // registry order.
        providers = all.providers();
        return std::nullopt;
    }
    const QString name = parser.value(option);
    DecoderRegistry::Provider chosen = all.provider(providerName(name));
    // Empty when no provider has that name; the caller's list is then left as it was.
    if (!chosen) {
        QStringList known;
        for (const auto& provider : all.providers())
            known << QString::fromStdString(provider->name());
        return "Decodificador desconocido: " + name + " (" + alternatives(known) + ").";
    }
    // A list of one, so no other decoder can step in if this one fails.
    providers = {std::move(chosen)};
    return std::nullopt;
}

} // namespace tonaro::cli
