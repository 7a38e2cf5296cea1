#include "quillary/document.hpp"

#include "large_buffer.hpp"

#include <cstring>
#include <utility>

namespace quillary {

// --- Section: copy, destruction and comparison without recursion -----------

Section::Section(const Section& other) : name(other.name), entries(other.entries) {
    std::vector<std::pair<const Section*, Section*>> work{{&other, this}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        // Reserved up front, so the addresses pushed below stay valid.
        to->sections.reserve(from->sections.size());
        for (const Section& child : from->sections) {
            to->sections.emplace_back(child.name, child.entries);
            if (!child.sections.empty()) work.emplace_back(&child, &to->sections.back());
        }
    }
}

Section& Section::operator=(const Section& other) {
    if (this != &other) {
        Section copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Section::~Section() {
    // Only sections with children of their own need care: leaves are freed by
    // the vector as usual, one level down at most.
    std::vector<Section> pending;
    for (Section& child : sections)
        if (!child.sections.empty()) pending.push_back(std::move(child));
    while (!pending.empty()) {
        Section last = std::move(pending.back());
        pending.pop_back();
        for (Section& child : last.sections)
            if (!child.sections.empty()) pending.push_back(std::move(child));
    }
}

bool operator==(const Section& a, const Section& b) {
    std::vector<std::pair<const Section*, const Section*>> work{{&a, &b}};
    while (!work.empty()) {
        auto [x, y] = work.back();
        work.pop_back();
        if (x->name != y->name || x->entries != y->entries ||
            x->sections.size() != y->sections.size())
            return false;
        for (std::size_t i = 0; i < x->sections.size(); ++i)
            work.emplace_back(&x->sections[i], &y->sections[i]);
    }
    return true;
}

// --- Memory ----------------------------------------------------------------

namespace {

// A string's heap block, if it has one (short strings live inside it).
std::size_t heap_of(const std::string& s) {
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

std::size_t entries_footprint(const std::vector<Entry>& entries) {
    std::size_t bytes = entries.capacity() * sizeof(Entry);
    for (const Entry& e : entries) bytes += heap_of(e.key) + heap_of(e.value);
    return bytes;
}

} // namespace

std::size_t Document::footprint() const {
    std::size_t bytes = sizeof(Document) + entries_footprint(entries) + sections.capacity() * sizeof(Section);
    std::vector<const Section*> work;
    for (const Section& s : sections) work.push_back(&s);
    while (!work.empty()) {
        const Section* s = work.back();
        work.pop_back();
        bytes += heap_of(s->name) + entries_footprint(s->entries) + s->sections.capacity() * sizeof(Section);
        for (const Section& child : s->sections) work.push_back(&child);
    }
    return bytes;
}

// --- Writing ---------------------------------------------------------------

namespace {

// Visits the text form in order: headers with their level, then entry lines.
// Both the size pass and the writing pass use it, so they cannot disagree.
template <class Sink>
void walk_section(const Section& root, std::size_t level, Sink& sink) {
    struct Frame {
        const Section* section;
        std::size_t level;
        std::size_t next_child;
    };
    sink.header(root.name, level);
    for (const Entry& e : root.entries) sink.entry(e);
    if (root.sections.empty()) return;
    std::vector<Frame> stack{{&root, level, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next_child == top.section->sections.size()) {
            stack.pop_back();
            continue;
        }
        const Section& child = top.section->sections[top.next_child++];
        const std::size_t child_level = top.level + 1;
        sink.header(child.name, child_level);
        for (const Entry& e : child.entries) sink.entry(e);
        if (!child.sections.empty()) stack.push_back({&child, child_level, 0});
    }
}

template <class Sink>
void walk_document(const Document& doc, Sink& sink) {
    for (const Entry& e : doc.entries) sink.entry(e);
    for (const Section& s : doc.sections) walk_section(s, 1, sink);
}

struct SizeSink {
    std::size_t size = 0;
    void header(const std::string& name, std::size_t level) { size += level + 1 + name.size() + 2; }
    void entry(const Entry& e) {
        size += e.key.size() + 1;
        if (!e.value.empty()) size += 1 + e.value.size();
    }
};

// Writes into storage sized beforehand by SizeSink plus kSlack spare bytes.
// Keys and values are mostly short: copying a fixed 16 bytes beats a call to
// memcpy, and is safe because a std::string of at most 16 characters always
// owns at least 16 readable bytes (its inline buffer, or a larger heap block).
constexpr std::size_t kSlack = 16;

struct RawSink {
    char* p;
    void put(const std::string& s) {
        if (s.size() <= 16)
            std::memcpy(p, s.data(), 16);
        else
            std::memcpy(p, s.data(), s.size());
        p += s.size();
    }
    void header(const std::string& name, std::size_t level) {
        std::memset(p, '#', level);
        p += level;
        *p++ = ' ';
        put(name);
        *p++ = '\n';
        *p++ = '\n';
    }
    void entry(const Entry& e) {
        put(e.key);
        if (!e.value.empty()) {
            *p++ = ' ';
            put(e.value);
        }
        *p++ = '\n';
    }
};

template <class Walk>
void append_walk(std::string& out, Walk walk) {
    SizeSink size;
    walk(size);
    const std::size_t start = out.size();
    const std::size_t had = out.capacity();
    out.reserve(start + size.size + kSlack);
    if (out.capacity() != had) prefer_large_pages(out.data() + start, out.capacity() - start);
    out.resize(start + size.size + kSlack);
    RawSink raw{out.data() + start};
    walk(raw);
    out.resize(start + size.size);
}

} // namespace

void write_section(std::string& out, const Section& section, std::size_t level) {
    append_walk(out, [&](auto& sink) { walk_section(section, level, sink); });
}

std::string Document::to_string() const {
    std::string out;
    append_walk(out, [&](auto& sink) { walk_document(*this, sink); });
    return out;
}

} // namespace quillary
