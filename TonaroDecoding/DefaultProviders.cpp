#include "TonaroDecoding/DefaultProviders.h"

#include "TonaroDecoding/FFmpegDecoderProvider.h"
#include "TonaroDecoding/SndfileDecoderProvider.h"
#include "TonaroDecoding/UlvicDecoderProvider.h"

namespace tonaro {

std::vector<DecoderRegistry::Provider> defaultProviders() {
    return {std::make_shared<SndfileDecoderProvider>(), std::make_shared<UlvicDecoderProvider>(),
            std::make_shared<FFmpegDecoderProvider>()};
}

} // namespace tonaro
