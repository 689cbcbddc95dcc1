#include "TonaroDecoding/DefaultProviders.h"

#include "TonaroDecoding/CoreAudioDecoderProvider.h"
#include "TonaroDecoding/FFmpegDecoderProvider.h"
#include "TonaroDecoding/UlvicDecoderProvider.h"

namespace tonaro {

std::vector<DecoderRegistry::Provider> defaultProviders() {
    return {std::make_shared<CoreAudioDecoderProvider>(), std::make_shared<UlvicDecoderProvider>(),
            std::make_shared<FFmpegDecoderProvider>()};
}

} // namespace tonaro
