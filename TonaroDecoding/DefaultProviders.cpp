#include "TonaroDecoding/DefaultProviders.h"

#include "TonaroDecoding/FFmpegDecoderProvider.h"

namespace tonaro {

std::vector<DecoderRegistry::Provider> defaultProviders() {
    return {std::make_shared<FFmpegDecoderProvider>()};
}

} // namespace tonaro
