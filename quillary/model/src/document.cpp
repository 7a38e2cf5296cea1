#include "quillary/document.hpp"

#include "large_buffer.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace quillary {

// --- Section: destruction and comparison without recursion ----------------

Section::~Section() {
    if (sections.empty()) return;
    // Child lists this section alone holds are taken apart here, one level at
    // a time; lists shared with a copy stay whole for it.
    std::vector<SharedList<Section>> pending;
    pending.push_back(std::move(sections));
    while (!pending.empty()) {
        SharedList<Section> list = std::move(pending.back());
        pending.pop_back();
        list.for_each_owned([&](Section& child) {
            if (!child.sections.empty()) pending.push_back(std::move(child.sections));
        });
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
        if (x->sections.identity() == y->sections.identity()) continue;
        auto xi = x->sections.begin();
        for (auto yi = y->sections.begin(); yi != y->sections.end(); ++xi, ++yi) work.emplace_back(&*xi, &*yi);
    }
    return true;
}

// --- Memory ----------------------------------------------------------------

namespace {

// A string's heap block, if it has one (short strings live inside it).
std::size_t heap_of(const std::string& s) {
    return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

// What a list costs beyond its handle: its spine and the leaves, with their
// elements' own strings. With `owned_only`, only what no copy shares.
template <class T, class Own>
std::size_t list_footprint(const SharedList<T>& list, bool owned_only, Own&& own) {
    if (list.empty() || (owned_only && !list.owns_spine())) return 0;
    std::size_t bytes = 64 + list.leaf_count() * 32;
    for (std::size_t k = 0; k < list.leaf_count(); ++k) {
        if (owned_only && !list.owns_leaf(k)) continue;
        bytes += 48 + list.leaf(k).size() * sizeof(T);
        for (const T& item : list.leaf(k)) bytes += own(item);
    }
    return bytes;
}

std::size_t entry_strings(const Entry& e) { return heap_of(e.key) + heap_of(e.value); }

std::size_t measure(const Document& doc, bool owned_only) {
    std::size_t bytes = sizeof(Document) + list_footprint(doc.entries, owned_only, entry_strings);
    std::vector<const SharedList<Section>*> work{&doc.sections};
    while (!work.empty()) {
        const SharedList<Section>* list = work.back();
        work.pop_back();
        bytes += list_footprint(*list, owned_only, [&](const Section& s) {
            if (!s.sections.empty()) work.push_back(&s.sections);
            return heap_of(s.name) + list_footprint(s.entries, owned_only, entry_strings);
        });
    }
    return bytes;
}

} // namespace

std::size_t Document::footprint() const { return measure(*this, false); }
std::size_t Document::own_footprint() const { return measure(*this, true); }

// --- Writing ---------------------------------------------------------------

namespace {

// A list's elements leaf by leaf: plain spans, fastest to walk.
template <class T, class F>
void for_each_in(const SharedList<T>& list, F&& f) {
    for (std::size_t k = 0, n = list.leaf_count(); k < n; ++k)
        for (const T& item : list.leaf(k)) f(item);
}

// Visits the text form in order: headers with their level, then entry lines.
// Both the size pass and the writing pass use it, so they cannot disagree.
template <class Sink>
void walk_section(const Section& root, std::size_t level, Sink& sink) {
    struct Frame {
        const SharedList<Section>* list;
        std::size_t leaf;
        const Section* next;
        const Section* end;
        std::size_t level;
    };
    const auto entries = [&](const Section& s) { for_each_in(s.entries, [&](const Entry& e) { sink.entry(e); }); };
    const auto enter = [](std::vector<Frame>& stack, const SharedList<Section>& list, std::size_t level) {
        const std::span<const Section> first = list.leaf(0);
        stack.push_back({&list, 0, first.data(), first.data() + first.size(), level});
    };
    sink.header(root.name, level);
    entries(root);
    if (root.sections.empty()) return;
    std::vector<Frame> stack;
    enter(stack, root.sections, level + 1);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.end) {
            if (++top.leaf == top.list->leaf_count()) {
                stack.pop_back();
            } else {
                const std::span<const Section> leaf = top.list->leaf(top.leaf);
                top.next = leaf.data();
                top.end = leaf.data() + leaf.size();
            }
            continue;
        }
        const Section& child = *top.next++;
        const std::size_t child_level = top.level;
        sink.header(child.name, child_level);
        entries(child);
        if (!child.sections.empty()) enter(stack, child.sections, child_level + 1);
    }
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

// Gives `out` at least `capacity`, asking for large pages past `from` when
// that took new storage.
void reserve_preferring_large_pages(std::string& out, std::size_t capacity, std::size_t from) {
    const std::size_t had = out.capacity();
    out.reserve(capacity);
    if (out.capacity() != had) prefer_large_pages(out.data() + from, out.capacity() - from);
}

template <class Walk>
void append_walk(std::string& out, Walk walk) {
    SizeSink size;
    walk(size);
    const std::size_t start = out.size();
    reserve_preferring_large_pages(out, start + size.size + kSlack, start);
    out.resize(start + size.size + kSlack);
    RawSink raw{out.data() + start};
    walk(raw);
    out.resize(start + size.size);
}

// Writes in one walk into storage sized from an estimate, checking the room
// per line and growing it should the estimate fall short. For a whole large
// document, whose lists lie all over memory: a sizing walk before the
// writing one would reach every one of them twice.
class GrowingSink {
public:
    GrowingSink(std::string& out, std::size_t estimate) : out_(out), start_(out.size()) {
        grow(estimate + estimate / 16 + kSlack);
    }
    void header(const std::string& name, std::size_t level) {
        room(level + name.size() + 3);
        raw_.header(name, level);
    }
    void entry(const Entry& e) {
        room(e.key.size() + e.value.size() + 2);
        raw_.entry(e);
    }
    // Cuts the string to what was written.
    void finish() { out_.resize(static_cast<std::size_t>(raw_.p - out_.data())); }

private:
    void room(std::size_t bytes) {
        if (bytes + kSlack > static_cast<std::size_t>(limit_ - raw_.p)) grow(bytes + kSlack);
    }
    void grow(std::size_t more) {
        const std::size_t used = raw_.p ? static_cast<std::size_t>(raw_.p - out_.data()) : start_;
        reserve_preferring_large_pages(out_, std::max(used + more, out_.capacity() + out_.capacity() / 2), used);
        out_.resize(out_.capacity());
        raw_.p = out_.data() + used;
        limit_ = out_.data() + out_.size();
    }

    std::string& out_;
    std::size_t start_;
    RawSink raw_{nullptr};
    char* limit_ = nullptr;
};

} // namespace

void write_section(std::string& out, const Section& section, std::size_t level) {
    append_walk(out, [&](auto& sink) { walk_section(section, level, sink); });
}

std::string Document::to_string() const {
    const auto walk = [&](auto& sink) {
        for_each_in(entries, [&](const Entry& e) { sink.entry(e); });
        for_each_in(sections, [&](const Section& s) { walk_section(s, 1, sink); });
    };
    std::string out;
    if (text_size_hint == 0) {
        append_walk(out, walk);
    } else {
        GrowingSink sink(out, text_size_hint);
        walk(sink);
        sink.finish();
    }
    text_size_hint = out.size();
    return out;
}

} // namespace quillary
