#pragma once

#include "TonaroEngine/AudioComparer.h"

#include <memory>
#include <variant>

namespace tonaro {

// What a comparison run sends to the window: its progress (0…1), then its result once.
using ComparisonEvent = std::variant<double, std::shared_ptr<AudioComparer::MeasuredComparison>>;

} // namespace tonaro
