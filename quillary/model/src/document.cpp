#include "quillary/document.hpp"

#include "line_format.hpp"

#include "stowhold/large_pages.hpp"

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

// What a list costs beyond its handle: its nodes, the leaves with their
// elements in them, and what the elements hold beyond themselves (strings).
// With `owned_only`, only what no copy shares.
template <class T, class Own>
std::size_t list_footprint(const SharedList<T>& list, bool owned_only, Own&& own) {
    if (list.empty() || (owned_only && !list.owns_spine())) return 0;
    std::size_t bytes = list.node_bytes(owned_only);
    const auto leaf = [&](std::span<const T> items) {
        for (const T& item : items) bytes += own(item);
    };
    if (owned_only)
        list.for_each_own_leaf(leaf);
    else
        list.for_each_leaf(leaf);
    return bytes;
}


// The texts entries view are shared by every copy: they count once, and
// never as one step's own.
class KeptTexts {
public:
    void add(const SharedList<Entry>& list) {
        const std::string* text = list.kept_text().get();
        if (text == nullptr || text == last_) return;
        last_ = text;
        if (std::find(seen_.begin(), seen_.end(), text) == seen_.end()) seen_.push_back(text);
    }
    std::size_t bytes() const {
        std::size_t sum = 0;
        for (const std::string* text : seen_) sum += text->capacity() + 1;
        return sum;
    }

private:
    const std::string* last_ = nullptr;
    std::vector<const std::string*> seen_;
};

std::size_t measure(const Document& doc, bool owned_only) {
    KeptTexts texts;
    const auto entries = [&](const SharedList<Entry>& list) {
        if (!owned_only) texts.add(list);
        // Entries viewing the list's text are known by their address alone:
        // a large document's are not read one by one.
        const std::string* kept = list.kept_text().get();
        const std::string_view text = kept ? std::string_view(*kept) : std::string_view();
        return list_footprint(list, owned_only, [&](const Entry& e) { return e.views(text) ? 0 : e.own_bytes(); });
    };
    std::size_t bytes = sizeof(Document) + entries(doc.entries);
    std::vector<const SharedList<Section>*> work{&doc.sections};
    while (!work.empty()) {
        const SharedList<Section>* list = work.back();
        work.pop_back();
        bytes += list_footprint(*list, owned_only, [&](const Section& s) {
            if (!s.sections.empty()) work.push_back(&s.sections);
            return heap_of(s.name) + entries(s.entries);
        });
    }
    return bytes + texts.bytes();
}

} // namespace

std::size_t Document::footprint() const { return measure(*this, false); }
std::size_t Document::own_footprint() const { return measure(*this, true); }

// --- Writing ---------------------------------------------------------------

namespace {

// A list's elements leaf by leaf: plain spans, fastest to walk.
template <class T, class F>
void for_each_in(const SharedList<T>& list, F&& f) {
    list.for_each_leaf([&](std::span<const T> leaf) {
        for (const T& item : leaf) f(item);
    });
}

// The text form's lines, in order, are handed to `line`, each as a function
// that writes it to a sink (line_format.hpp). Sizing the storage, writing
// into it and growing it take their lines from here, so they cannot disagree.
template <class Line>
void walk_entries(const SharedList<Entry>& entries, Line& line) {
    for_each_in(entries, [&](const Entry& e) {
        const Entry::Parts parts = e.parts();
        line([&](auto& sink) { line_format::entry_line(sink, parts.key, parts.value); });
    });
}

template <class Line>
void walk_section(const Section& root, std::size_t level, Line& line) {
    struct Frame {
        const SharedList<Section>* list;
        std::size_t leaf;
        const Section* next;
        const Section* end;
        std::size_t level;
    };
    const auto header_and_entries = [&](const Section& s, std::size_t level) {
        line([&](auto& sink) { line_format::section_header(sink, level, s.name); });
        walk_entries(s.entries, line);
    };
    const auto enter = [](std::vector<Frame>& stack, const SharedList<Section>& list, std::size_t level) {
        const std::span<const Section> first = list.leaf(0);
        stack.push_back({&list, 0, first.data(), first.data() + first.size(), level});
    };
    header_and_entries(root, level);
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
        header_and_entries(child, child_level);
        if (!child.sections.empty()) enter(stack, child.sections, child_level + 1);
    }
}

// Copies exactly `n` bytes. Keys and values are mostly short: for them, two
// fixed-size copies that overlap in the middle beat a call to memcpy. Always
// inlined: for the format's own one-byte pieces it then folds to one store.
[[gnu::always_inline]] inline void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
        } else {
            std::memcpy(to, from, 8);
            std::memcpy(to + n - 8, from + n - 8, 8);
        }
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Writes into storage with room for what it is given.
struct RawSink {
    char* p;
    void repeat(char c, std::size_t n) {
        std::memset(p, c, n);
        p += n;
    }
    void text(std::string_view b) {
        copy_bytes(p, b.data(), b.size());
        p += b.size();
    }
};

// Writes a line at `p` and moves it past. The sink is a local of its own:
// bytes written through a pointer that lives elsewhere could, as far as the
// compiler knows, be that pointer, to be read back after every piece.
template <class Write>
void write_line(char*& p, const Write& write) {
    RawSink sink{p};
    write(sink);
    p = sink.p;
}

// Gives `out` at least `capacity`, asking for large pages past `from` when
// that took new storage.
void reserve_preferring_large_pages(std::string& out, std::size_t capacity, std::size_t from) {
    const std::size_t had = out.capacity();
    out.reserve(capacity);
    if (out.capacity() != had) stowhold::prefer_large_pages(out.data() + from, out.capacity() - from);
}

// Sizes the storage in one walk, writes in a second.
template <class Walk>
void append_walk(std::string& out, Walk walk) {
    line_format::Length length;
    auto count = [&](const auto& write) { write(length); };
    walk(count);
    const std::size_t start = out.size();
    reserve_preferring_large_pages(out, start + length.bytes, start);
    out.resize(start + length.bytes);
    char* p = out.data() + start;
    auto put = [&](const auto& write) { write_line(p, write); };
    walk(put);
}

// Writes in one walk into storage sized from an estimate, making room per
// line and growing it should the estimate fall short. For a whole large
// document, whose lists lie all over memory: a sizing walk before the
// writing one would reach every one of them twice.
class GrowingText {
public:
    GrowingText(std::string& out, std::size_t estimate) : out_(out), start_(out.size()) {
        grow(estimate + estimate / 16);
    }
    template <class Write>
    void operator()(const Write& write) {
        const std::size_t bytes = line_format::length_of(write);
        if (bytes > static_cast<std::size_t>(limit_ - p_)) grow(bytes);
        write_line(p_, write);
    }
    // Cuts the string to what was written.
    void finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }

private:
    void grow(std::size_t more) {
        const std::size_t used = p_ ? static_cast<std::size_t>(p_ - out_.data()) : start_;
        reserve_preferring_large_pages(out_, std::max(used + more, out_.capacity() + out_.capacity() / 2), used);
        out_.resize(out_.capacity());
        p_ = out_.data() + used;
        limit_ = out_.data() + out_.size();
    }

    std::string& out_;
    std::size_t start_;
    char* p_ = nullptr;
    char* limit_ = nullptr;
};

} // namespace

void write_section(std::string& out, const Section& section, std::size_t level) {
    append_walk(out, [&](auto& line) { walk_section(section, level, line); });
}

std::string Document::to_string(std::size_t size_hint) const {
    const auto walk = [&](auto& line) {
        walk_entries(entries, line);
        for_each_in(sections, [&](const Section& s) { walk_section(s, 1, line); });
    };
    std::string out;
    if (size_hint == 0) {
        append_walk(out, walk);
    } else {
        GrowingText growing(out, size_hint);
        walk(growing);
        growing.finish();
    }
    return out;
}

} // namespace quillary
