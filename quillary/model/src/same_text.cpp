// Whether two documents render the same text, without rendering them: both
// texts are produced as streams of pieces, and where both streams stand at
// the same shared list (or leaf, or section) at the same header level, the
// text it stands for is the same on both sides and is stepped over whole.
// Elsewhere pieces are opened up until bytes can be compared. Comparing a
// document with its previous undo step so costs what the edit changed, yet
// answers exactly as comparing the texts would (a key with a blank and the
// entry it reads back as compare equal, as their texts do).

#include "quillary/document.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace quillary {

namespace {

struct Piece {
    enum Kind : unsigned char {
        Bytes,
        Hashes, // `count` times '#'
        EntryLeaf,
        Section,
        SectionLeaf,
        Entries,
        Sections,
    };
    Kind kind = Bytes;
    std::size_t count = 0;    // Hashes: how many; sections: their header level
    const void* id = nullptr; // what equal text follows from
    std::string_view bytes;
    const void* object = nullptr;
    std::size_t length = 0; // of a leaf

    int rank() const {
        switch (kind) {
        case Bytes:
        case Hashes:
            return 0;
        case Section:
            return 1;
        case EntryLeaf:
        case SectionLeaf:
            return 2;
        case Entries:
        case Sections:
            return 3;
        }
        return 0;
    }
    bool same_as(const Piece& other) const { return kind == other.kind && id == other.id && count == other.count; }
    std::size_t available() const { return kind == Hashes ? count : bytes.size(); }
};

class Stream {
public:
    explicit Stream(const Document& doc) {
        push_sections(doc.sections, 1);
        push_entries(doc.entries);
    }

    bool empty() {
        while (!pieces_.empty() && pieces_.back().rank() == 0 && pieces_.back().available() == 0) pieces_.pop_back();
        return pieces_.empty();
    }
    Piece& top() { return pieces_.back(); }
    void pop() { pieces_.pop_back(); }

    void consume(std::size_t n) {
        Piece& p = pieces_.back();
        if (p.kind == Piece::Hashes)
            p.count -= n;
        else
            p.bytes.remove_prefix(n);
    }

    // Replaces the top piece with what it stands for, in order.
    void open() {
        const Piece p = pieces_.back();
        pieces_.pop_back();
        switch (p.kind) {
        case Piece::Entries: {
            const auto& list = *static_cast<const SharedList<Entry>*>(p.object);
            for (std::size_t k = list.leaf_count(); k-- > 0;) {
                const std::span<const Entry> leaf = list.leaf(k);
                pieces_.push_back({Piece::EntryLeaf, 0, list.leaf_identity(k), {}, leaf.data(), leaf.size()});
            }
            break;
        }
        case Piece::EntryLeaf: {
            const auto* entries = static_cast<const Entry*>(p.object);
            for (std::size_t i = p.length; i-- > 0;) {
                const Entry& e = entries[i];
                bytes("\n");
                if (!e.value.empty()) {
                    bytes(e.value);
                    bytes(" ");
                }
                bytes(e.key);
            }
            break;
        }
        case Piece::Sections: {
            const auto& list = *static_cast<const SharedList<quillary::Section>*>(p.object);
            for (std::size_t k = list.leaf_count(); k-- > 0;) {
                const auto leaf = list.leaf(k);
                pieces_.push_back({Piece::SectionLeaf, p.count, list.leaf_identity(k), {}, leaf.data(), leaf.size()});
            }
            break;
        }
        case Piece::SectionLeaf: {
            const auto* sections = static_cast<const quillary::Section*>(p.object);
            for (std::size_t i = p.length; i-- > 0;)
                pieces_.push_back({Piece::Section, p.count, &sections[i], {}, &sections[i], 0});
            break;
        }
        case Piece::Section: {
            const auto& s = *static_cast<const quillary::Section*>(p.object);
            push_sections(s.sections, p.count + 1);
            push_entries(s.entries);
            bytes("\n\n");
            bytes(s.name);
            bytes(" ");
            pieces_.push_back({Piece::Hashes, p.count, nullptr, {}, nullptr, 0});
            break;
        }
        case Piece::Bytes:
        case Piece::Hashes:
            pieces_.push_back(p);
            break;
        }
    }

private:
    void bytes(std::string_view b) {
        if (!b.empty()) pieces_.push_back({Piece::Bytes, 0, nullptr, b, nullptr, 0});
    }
    void push_entries(const SharedList<Entry>& list) {
        if (!list.empty()) pieces_.push_back({Piece::Entries, 0, list.identity(), {}, &list, 0});
    }
    void push_sections(const SharedList<quillary::Section>& list, std::size_t level) {
        if (!list.empty()) pieces_.push_back({Piece::Sections, level, list.identity(), {}, &list, 0});
    }

    std::vector<Piece> pieces_;
};

// Compares the next `n` bytes of two byte pieces.
bool same_bytes(const Piece& a, const Piece& b, std::size_t n) {
    if (a.kind == Piece::Hashes && b.kind == Piece::Hashes) return true;
    if (a.kind == Piece::Hashes) return std::all_of(b.bytes.begin(), b.bytes.begin() + static_cast<std::ptrdiff_t>(n), [](char c) { return c == '#'; });
    if (b.kind == Piece::Hashes) return same_bytes(b, a, n);
    return std::memcmp(a.bytes.data(), b.bytes.data(), n) == 0;
}

} // namespace

bool Document::same_text(const Document& a, const Document& b) {
    if (a.entries.identity() == b.entries.identity() && a.sections.identity() == b.sections.identity()) return true;
    Stream x(a), y(b);
    // Every piece but bytes stands for at least one byte, so a stream that
    // ends before the other means a shorter text.
    while (true) {
        const bool x_done = x.empty(), y_done = y.empty();
        if (x_done || y_done) return x_done && y_done;
        const Piece& p = x.top();
        const Piece& q = y.top();
        const int rp = p.rank(), rq = q.rank();
        if (rp > 0 && rq > 0 && p.same_as(q)) {
            x.pop();
            y.pop();
        } else if (rp == 0 && rq == 0) {
            const std::size_t n = std::min(p.available(), q.available());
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
