// Small text helpers the runner's messages and tables share.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

// printf into a string, for the lines of standings and messages: as long as the values make it (an
// engine's name of any length), measured first.
template <class... Values> std::string Printf(const char* format, Values... values) {
    const int length = std::snprintf(nullptr, 0, format, values...);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, values...);
    return text;
}

// The texts one after another, `between` each two of them.
inline std::string Joined(const std::vector<std::string>& texts, const char* between) {
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : between) + text;
    return out;
}

// A number as JSON writes it: the shortest text that reads back as the same double ("0.05", "582.5").
inline std::string JsonNumber(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}
