#pragma once

#include "TonaroDecoding/DecoderRegistry.h"

#include <vector>

namespace tonaro {

// The standard providers in registry order.
std::vector<DecoderRegistry::Provider> defaultProviders();

} // namespace tonaro
