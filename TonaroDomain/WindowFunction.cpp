/*
 * Converts a window choice to and from its text name, with rawValue as the one place where names
 * are spelled: the reverse lookup and both JSON hooks go through it.
 */
#include "TonaroDomain/WindowFunction.h"

#include <nlohmann/json.hpp>

namespace tonaro {

std::string rawValue(WindowFunction window) {
    switch (window) {
    case WindowFunction::hann:
        return "hann";
    case WindowFunction::hamming:
        return "hamming";
    case WindowFunction::blackmanHarris:
        return "blackmanHarris";
    }
    return "hann";
}

std::optional<WindowFunction> windowFunctionFromRawValue(std::string_view raw) {
    // The match is exact, so "Hann" gives nullopt. A window missing from allWindowFunctions is
    // never found here, even if rawValue names it.
    for (auto window : allWindowFunctions)
        if (rawValue(window) == raw)
            return window;
    return std::nullopt;
}

void to_json(nlohmann::json& json, const WindowFunction& window) { json = rawValue(window); }

void from_json(const nlohmann::json& json, WindowFunction& window) {
    // A JSON value that is not a string already throws in get, before the lookup.
    auto decoded = windowFunctionFromRawValue(json.get<std::string>());
    if (!decoded)
        throw nlohmann::json::other_error::create(501, "Cannot initialize WindowFunction from invalid String value " +
                                                           json.get<std::string>(),
                                                  &json);
    window = *decoded;
}

} // namespace tonaro
