// Whether two documents render the same text, without rendering them: both
// texts are produced as streams of pieces, and where both streams stand at
// the same shared list (or leaf, or section) at the same header level, the
// text it stands for is the same on both sides and is stepped over whole.
// Elsewhere pieces are opened up until bytes can be compared. Comparing a
// document with its previous undo step so costs what the edit changed, yet
// answers exactly as comparing the texts would (a key with a blank and the
// entry it reads back as compare equal, as their texts do).

#include "quillary/document.hpp"

#include "line_format.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace quillary {

namespace {

// A stretch of a document's text, as the stream holds it. Byte pieces are
// compared; the others are opened up into what they stand for, or stepped
// over whole where both streams stand at the same one. The rank says how much
// text a piece stands for: of two pieces that differ, the larger is opened.
namespace piece {

// Bytes not yet compared, never none.
struct Text {
    static constexpr int rank = 0;
    std::string_view bytes;
};
// The byte `c`, `count` times (at least once), not yet compared.
struct Repeat {
    static constexpr int rank = 0;
    char c;
    std::size_t count;
};
// One section with its subtree, its header at `level`.
struct OneSection {
    static constexpr int rank = 1;
    const Section* section;
    std::size_t level;
};
// One leaf of an entry list.
struct EntryLeaf {
    static constexpr int rank = 2;
    std::span<const Entry> entries;
};
// One leaf of a section list, the headers at `level`.
struct SectionLeaf {
    static constexpr int rank = 2;
    std::span<const Section> sections;
    std::size_t level;
};
// A whole entry list.
struct Entries {
    static constexpr int rank = 3;
    const SharedList<Entry>* list;
};
// A whole section list, the headers at `level`.
struct Sections {
    static constexpr int rank = 3;
    const SharedList<Section>* list;
    std::size_t level;
};

// Whether two pieces of a kind stand for the same text because they are the
// same thing at the same header level. Bytes are compared instead. Two live
// leaves share their elements only when they are one leaf.
bool same(const Text&, const Text&) { return false; }
bool same(const Repeat&, const Repeat&) { return false; }
bool same(const OneSection& x, const OneSection& y) { return x.section == y.section && x.level == y.level; }
bool same(const EntryLeaf& x, const EntryLeaf& y) { return x.entries.data() == y.entries.data(); }
bool same(const SectionLeaf& x, const SectionLeaf& y) {
    return x.sections.data() == y.sections.data() && x.level == y.level;
}
bool same(const Entries& x, const Entries& y) { return x.list->identity() == y.list->identity(); }
bool same(const Sections& x, const Sections& y) { return x.list->identity() == y.list->identity() && x.level == y.level; }

} // namespace piece

using Piece = std::variant<piece::Text, piece::Repeat, piece::OneSection, piece::EntryLeaf, piece::SectionLeaf,
                           piece::Entries, piece::Sections>;

int rank(const Piece& p) {
    return std::visit([](const auto& x) { return x.rank; }, p);
}

bool same_thing(const Piece& a, const Piece& b) {
    return a.index() == b.index() &&
           std::visit([&](const auto& x) { return same(x, std::get<std::decay_t<decltype(x)>>(b)); }, a);
}

// The bytes a byte piece has left.
std::size_t available(const Piece& p) {
    if (const auto* r = std::get_if<piece::Repeat>(&p)) return r->count;
    return std::get<piece::Text>(p).bytes.size();
}

// Compares the next `n` bytes of two byte pieces.
bool same_bytes(const Piece& a, const Piece& b, std::size_t n) {
    const auto* ra = std::get_if<piece::Repeat>(&a);
    const auto* rb = std::get_if<piece::Repeat>(&b);
    if (ra && rb) return ra->c == rb->c;
    if (rb) return same_bytes(b, a, n);
    const std::string_view tb = std::get<piece::Text>(b).bytes.substr(0, n);
    if (ra) return std::all_of(tb.begin(), tb.end(), [c = ra->c](char x) { return x == c; });
    return std::memcmp(std::get<piece::Text>(a).bytes.data(), tb.data(), n) == 0;
}

class Stream {
public:
    explicit Stream(const Document& doc) {
        push_sections(doc.sections, 1);
        push_entries(doc.entries);
    }

    bool empty() const { return pieces_.empty(); }
    const Piece& top() const { return pieces_.back(); }
    void pop() { pieces_.pop_back(); }

    // Takes `n` bytes off the top byte piece, and the piece once it has none
    // left.
    void consume(std::size_t n) {
        Piece& p = pieces_.back();
        if (auto* r = std::get_if<piece::Repeat>(&p)) {
            r->count -= n;
            if (r->count == 0) pieces_.pop_back();
        } else {
            std::string_view& bytes = std::get<piece::Text>(p).bytes;
            bytes.remove_prefix(n);
            if (bytes.empty()) pieces_.pop_back();
        }
    }

    // Replaces the top piece with what it stands for, in order.
    void open() {
        const Piece p = pieces_.back();
        pieces_.pop_back();
        std::visit([this](const auto& x) { open(x); }, p);
    }

private:
    // Takes a line's pieces from the format (line_format.hpp), in order.
    struct LineSink {
        std::vector<Piece>& pieces;
        void repeat(char c, std::size_t n) {
            if (n != 0) pieces.push_back(piece::Repeat{c, n});
        }
        void text(std::string_view b) {
            if (!b.empty()) pieces.push_back(piece::Text{b});
        }
    };

    void open(const piece::Entries& p) {
        const std::size_t from = pieces_.size();
        p.list->for_each_leaf([&](std::span<const Entry> leaf) { pieces_.push_back(piece::EntryLeaf{leaf}); });
        std::reverse(pieces_.begin() + static_cast<std::ptrdiff_t>(from), pieces_.end());
    }
    void open(const piece::EntryLeaf& p) {
        for (std::size_t i = p.entries.size(); i-- > 0;)
            push_line([&, parts = p.entries[i].parts()](LineSink& sink) { line_format::entry_line(sink, parts.key, parts.value); });
    }
    void open(const piece::Sections& p) {
        const std::size_t from = pieces_.size();
        p.list->for_each_leaf(
            [&](std::span<const Section> leaf) { pieces_.push_back(piece::SectionLeaf{leaf, p.level}); });
        std::reverse(pieces_.begin() + static_cast<std::ptrdiff_t>(from), pieces_.end());
    }
    void open(const piece::SectionLeaf& p) {
        for (std::size_t i = p.sections.size(); i-- > 0;) pieces_.push_back(piece::OneSection{&p.sections[i], p.level});
    }
    void open(const piece::OneSection& p) {
        const Section& section = *p.section;
        push_sections(section.sections, p.level + 1);
        push_entries(section.entries);
        push_line([&](LineSink& sink) { line_format::section_header(sink, p.level, section.name); });
    }
    // Bytes stand for nothing else.
    void open(const piece::Text& p) { pieces_.push_back(p); }
    void open(const piece::Repeat& p) { pieces_.push_back(p); }

    // Pushes a line's pieces so that its first comes off first.
    template <class Write>
    void push_line(const Write& write) {
        const std::size_t from = pieces_.size();
        LineSink sink{pieces_};
        write(sink);
        std::reverse(pieces_.begin() + static_cast<std::ptrdiff_t>(from), pieces_.end());
    }
    void push_entries(const SharedList<Entry>& list) {
        if (!list.empty()) pieces_.push_back(piece::Entries{&list});
    }
    void push_sections(const SharedList<Section>& list, std::size_t level) {
        if (!list.empty()) pieces_.push_back(piece::Sections{&list, level});
    }

    std::vector<Piece> pieces_;
};

} // namespace

bool Document::same_text(const Document& a, const Document& b) {
    if (a.entries.identity() == b.entries.identity() && a.sections.identity() == b.sections.identity()) return true;
    Stream x(a), y(b);
    // Every piece stands for at least one byte, so a stream that ends before
    // the other means a shorter text.
    while (true) {
        if (x.empty() || y.empty()) return x.empty() && y.empty();
        const Piece& p = x.top();
        const Piece& q = y.top();
        const int rp = rank(p), rq = rank(q);
        if (rp > 0 && rq > 0 && same_thing(p, q)) {
            x.pop();
            y.pop();
        } else if (rp == 0 && rq == 0) {
            const std::size_t n = std::min(available(p), available(q));
            if (!same_bytes(p, q, n)) return false;
            x.consume(n);
            y.consume(n);
        } else if (rp >= rq) {
            x.open();
        } else {
            y.open();
        }
    }
}

} // namespace quillary
