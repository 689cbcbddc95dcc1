#pragma once

#include <array>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace tonaro {

// Analysis window applied before each transform; coefficients are in the DSP module.
enum class WindowFunction { hann, hamming, blackmanHarris };

inline constexpr std::array<WindowFunction, 3> allWindowFunctions{WindowFunction::hann, WindowFunction::hamming,
                                                                  WindowFunction::blackmanHarris};

// "hann", "hamming", "blackmanHarris" (also the JSON form).
std::string rawValue(WindowFunction window);
std::optional<WindowFunction> windowFunctionFromRawValue(std::string_view raw);

void to_json(nlohmann::json& json, const WindowFunction& window);
void from_json(const nlohmann::json& json, WindowFunction& window);

} // namespace tonaro
