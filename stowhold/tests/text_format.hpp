#pragma once
// A minimal file format for the lifecycle tests: the text itself, with CR LF
// read as LF (so a file can differ from its stored form); "!bad", and bytes
// that are not UTF-8, do not parse. Its copies share nothing, so a value
// holds all of its text as its own.

#include "stowhold/merge.hpp"
#include "stowhold/result.hpp"
#include "stowhold/utf8.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace stowhold_test {

struct BadLine {
    std::size_t position;
};

struct Text {
    std::string body;

    static stowhold::Result<Text, BadLine> load(std::string_view bytes) {
        if (auto at = bytes.find("!bad"); at != bytes.npos) return stowhold::failure(BadLine{at});
        if (auto at = stowhold::first_invalid_utf8(bytes)) return stowhold::failure(BadLine{*at});
        Text text;
        text.body.reserve(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
            text.body += bytes[i];
        }
        return text;
    }

    static std::optional<Text> merge(std::string_view base, std::string_view ours, std::string_view theirs) {
        auto merged = stowhold::merge_text(base, ours, theirs);
        if (!merged) return std::nullopt;
        auto loaded = load(*merged);
        if (!loaded) return std::nullopt;
        return std::move(loaded).value();
    }

    std::string store(std::size_t) const { return body; }
    static bool same_text(const Text& a, const Text& b) { return a.body == b.body; }
    std::size_t footprint() const { return body.size(); }
    std::size_t own_footprint() const { return body.size(); }
};

// The same text, counting how often a value is rendered and read.
struct CountedText {
    std::string body;
    inline static std::size_t stores = 0;
    inline static std::size_t loads = 0;
    // The size the last rendering was told to expect.
    inline static std::size_t last_size_hint = 0;

    static stowhold::Result<CountedText, BadLine> load(std::string_view bytes) {
        ++loads;
        auto text = Text::load(bytes);
        if (!text) return stowhold::failure(text.error());
        return CountedText{std::move(text).value().body};
    }

    static std::optional<CountedText> merge(std::string_view base, std::string_view ours, std::string_view theirs) {
        auto merged = Text::merge(base, ours, theirs);
        if (!merged) return std::nullopt;
        return CountedText{std::move(merged->body)};
    }

    std::string store(std::size_t size_hint) const {
        ++stores;
        last_size_hint = size_hint;
        return body;
    }
    static bool same_text(const CountedText& a, const CountedText& b) { return a.body == b.body; }
    std::size_t footprint() const { return body.size(); }
    std::size_t own_footprint() const { return body.size(); }
};

} // namespace stowhold_test
