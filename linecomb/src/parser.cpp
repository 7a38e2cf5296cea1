/*
 * Sorts a line into header or text in two stages. header_parts and parse_header only read, and
 * PathChanges::apply then edits the path through the parser pointer it holds. Parser::line runs
 * both stages back to back, so the removal count still fits the path.
 */
#include "linecomb/parser.hpp"

#include "linecomb/white_space.hpp"

namespace linecomb {

std::size_t PathChanges::apply() && {
    auto& path = parser_->path_;
    for (std::size_t i = 0; i < remove_ && !path.empty(); ++i) path.pop_back();
    path.push_back(std::move(name_));
    return path.size() - 1;
}

std::optional<HeaderParts> header_parts(std::string_view line) {
    // `#` is ASCII, so counting bytes counts characters.
    std::size_t n = 0;
    while (n < line.size() && line[n] == '#') ++n;
    if (n == 0) return std::nullopt;
    return HeaderParts{n, trim_white_space(line.substr(n))};
}

std::optional<std::variant<PathChanges, SubheaderWithoutHeader>> parse_header(Parser& parser,
                                                                             std::string_view line) {
    const auto parts = header_parts(line);
    if (!parts) return std::nullopt;

    const std::size_t current = parser.depth();
    // header_parts yields a level of at least 1, so the subtraction cannot wrap. With three names
    // open, `##` removes 3 - 1 = 2 of them and its name gets index 1.
    if (current < parts->level - 1) return SubheaderWithoutHeader{};
    return PathChanges(std::string(parts->name), parser, current - (parts->level - 1));
}

std::variant<Line, SubheaderWithoutHeader> Parser::line(std::string_view line) {
    auto parsed = parse_header(*this, line);
    if (!parsed) return Line{Text{line}};
    if (std::holds_alternative<SubheaderWithoutHeader>(*parsed)) return SubheaderWithoutHeader{};
    const std::size_t depth = std::get<PathChanges>(std::move(*parsed)).apply();
    return Line{Header{depth}};
}

} // namespace linecomb
