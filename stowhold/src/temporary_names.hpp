#pragma once
// The names of the temporary files saving and the private folders make, the
// same on every system, so that each system's layer finds what it left.

#include "platform.hpp"

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace stowhold::platform {

inline constexpr std::string_view kTempSuffix = ".quillary-tmp";
inline constexpr std::size_t kRandomLength = 12;
inline constexpr int kNameTries = 32;

// The part of a target's name in its temporary files' names: cut (at a
// character boundary) so that the whole stays within the longest name allowed
// (255 bytes; on Windows 255 UTF-16 units, never fewer than the bytes).
inline std::string_view name_in_temporary(const std::string& name) {
    constexpr std::size_t name_max = 255;
    const std::size_t room = name_max - 2 - kRandomLength - kTempSuffix.size();
    std::size_t keep = name.size() < room ? name.size() : room;
    while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
    return std::string_view(name).substr(0, keep);
}

// ".<name>.<random>.quillary-tmp", for a file that replaces `name`.
inline std::string temporary_name(const std::string& name) {
    std::string out = ".";
    out += name_in_temporary(name);
    out += ".";
    out += random_name(kRandomLength);
    out += kTempSuffix;
    return out;
}

// Whether `entry` is a name temporary_name could give for `name`.
inline bool is_temporary_of(std::string_view entry, const std::string& name) {
    const std::string_view kept = name_in_temporary(name);
    if (entry.size() != 2 + kept.size() + kRandomLength + kTempSuffix.size()) return false;
    if (entry[0] != '.' || entry.substr(1, kept.size()) != kept || entry[1 + kept.size()] != '.') return false;
    if (!entry.ends_with(kTempSuffix)) return false;
    for (char c : entry.substr(2 + kept.size(), kRandomLength))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether `name` is one PrivateDir::temporary_name gives (".<random>.quillary-tmp").
inline bool is_private_temporary(std::string_view name) {
    return name.size() == 1 + kRandomLength + kTempSuffix.size() && name[0] == '.' && name.ends_with(kTempSuffix);
}

} // namespace stowhold::platform
