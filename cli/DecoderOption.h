#pragma once

#include "TonaroDecoding/DecoderRegistry.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

#include <optional>
#include <vector>

// The --decoder NAME option of the commands that open audio files: it restricts decoding to one provider, for
// diagnosis and for comparing decoders.
namespace tonaro::cli {

// "--decoder NAME", with its Spanish description.
QCommandLineOption decoderOption();

// The providers the command opens files with: every default provider in its order, or only the one named by
// `option` (matched ignoring case). Returns a problem text listing the known names for an unknown one.
std::optional<QString> chooseProviders(const QCommandLineParser& parser, const QCommandLineOption& option,
                                       std::vector<DecoderRegistry::Provider>& providers);

} // namespace tonaro::cli
