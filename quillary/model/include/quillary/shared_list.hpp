#pragma once
// A list whose copies share their elements until one of them changes. Undo
// steps of a large document are made of these, so a step costs what it
// changed, whatever the document's shape.
//
// The elements live in leaves of a few dozen; the leaves hang under a B-tree
// whose inner nodes count, for each child, the elements and leaves up to its
// end. Every node carries its own count of the lists and nodes holding it.
// A leaf is one block: an 8-byte header and its elements after it, sized
// exactly when built (a list of 20 entries is 168 bytes in one block). For n
// elements:
// - a copy is a pointer (and the text kept, below); the copies share every
//   node;
// - indexing descends from the root: O(log n), nodes of 32 to 64 children;
// - iterating is O(1) per element: the iterator walks a leaf as an array,
//   steps to the next leaf beside it, and descends from the root only when
//   it leaves an inner node (once per 32 to 64 leaves);
// - a change, insert or erase of one element is O(log n): the first one after
//   a copy copies the path from the root to its leaf, about 1.5 KB per level
//   and the leaf (10 million elements make 3 levels); later ones change that
//   path in place. A leaf has no room to spare, so an insert makes it anew,
//   one element larger (O(leaf), as shifting its elements is anyway); an
//   erase leaves it the room;
// - inserting m elements at once is O(m + log n), and building from a vector
//   O(n): each element is moved once into a leaf of exactly its size, and a
//   vector too short to be cut becomes one such leaf, without the vector's
//   spare room;
// - erasing a run of m elements is m erases, O(m log n);
// - a leaf found by its number is O(log n), all of them in order O(1) each
//   (for_each_leaf); the inner nodes take about 1.6 KB per 64 leaves.
//
// A B-tree rather than a radix tree: leaves are cut wherever an edit falls and
// never joined, so sizes differ from leaf to leaf and every node needs its
// counts anyway; with them, splitting and joining nodes keeps the depth at the
// logarithm of the leaves under any mix of edits.
//
// A node held by one list only is changed in place. Whether it is shared is
// read from its count, and it is a list's own only when every node above it
// is too; so a list and its copies belong to one thread. The count is atomic
// all the same, so that a whole history of copies may change threads.
//
// Elements must move without throwing; a change whose copying or allocation
// fails leaves the list as it was.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace quillary {

template <class T>
class SharedList {
    static constexpr bool kKeepsText = requires { T::views_kept_text; };
    struct NoText {};
    using Kept = std::conditional_t<kKeepsText, std::shared_ptr<const std::string>, NoText>;

    // Leaves are cut to this size and split when twice as large; an erase
    // that empties one removes it.
    static constexpr std::size_t kLeaf = 64;
    // Children of an inner node: at most, and at least below the root.
    static constexpr std::size_t kBranch = 64;
    static constexpr std::size_t kFewest = kBranch / 2;
    // What a leaf's header can count. Leaves reach it only if splitting
    // them failed for want of memory time after time.
    static constexpr std::size_t kLeafLimit = 0x7fff;

    // The header every node starts with. A leaf's elements follow it in the
    // same block; an inner node is an Inner.
    struct Node {
        std::atomic<std::uint32_t> refs{1};
        std::uint16_t count = 0;     // a leaf's elements
        std::uint16_t room : 15 = 0; // and how many its block holds
        std::uint16_t inner : 1 = 0;
    };
    static_assert(sizeof(Node) == 8);

    // Holds a node, counted.
    class Ref {
    public:
        Ref() = default;
        // Takes over the count a new node starts with.
        explicit Ref(Node* node) noexcept : node_(node) {}
        Ref(const Ref& other) noexcept : node_(other.node_) {
            if (node_ != nullptr) node_->refs.fetch_add(1, std::memory_order_relaxed);
        }
        Ref(Ref&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
        Ref& operator=(Ref other) noexcept {
            std::swap(node_, other.node_);
            return *this;
        }
        ~Ref() {
            if (node_ != nullptr && node_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(node_);
        }
        void reset() noexcept { Ref gone = std::move(*this); }
        void swap(Ref& other) noexcept { std::swap(node_, other.node_); }

        Node* get() const { return node_; }
        Node& operator*() const { return *node_; }
        Node* operator->() const { return node_; }
        explicit operator bool() const { return node_ != nullptr; }
        // Acquiring: what another thread did to the node before letting it
        // go is seen by whoever then changes it in place.
        bool unique() const { return node_->refs.load(std::memory_order_acquire) == 1; }
        friend bool operator==(const Ref& a, const Ref& b) { return a.node_ == b.node_; }

    private:
        Node* node_ = nullptr;
    };

    struct Child {
        Ref node;
        std::size_t end;      // the elements up to this child's end
        std::size_t leaf_end; // the leaves likewise
    };
    struct Inner : Node {
        std::vector<Child> kids;
        Inner() { this->inner = 1; }
    };

    static constexpr std::size_t kItemsAt = (sizeof(Node) + alignof(T) - 1) / alignof(T) * alignof(T);

    // --- Nodes ------------------------------------------------------------

    static bool is_leaf(const Node& node) { return node.inner == 0; }
    static T* items_of(Node& leaf) { return reinterpret_cast<T*>(reinterpret_cast<char*>(&leaf) + kItemsAt); }
    static const T* items_of(const Node& leaf) {
        return reinterpret_cast<const T*>(reinterpret_cast<const char*>(&leaf) + kItemsAt);
    }
    static std::span<T> items(Node& leaf) { return {items_of(leaf), leaf.count}; }
    static std::span<const T> items(const Node& leaf) { return {items_of(leaf), leaf.count}; }
    static std::vector<Child>& kids(Node& node) { return static_cast<Inner&>(node).kids; }
    static const std::vector<Child>& kids(const Node& node) { return static_cast<const Inner&>(node).kids; }
    // An inner node left without children (its last one emptied) is as
    // empty as a leaf without elements, and goes the same way.
    static std::size_t size_of(const Node& node) {
        if (is_leaf(node)) return node.count;
        return kids(node).empty() ? 0 : kids(node).back().end;
    }
    static std::size_t leaves_of(const Node& node) {
        if (is_leaf(node)) return 1;
        return kids(node).empty() ? 0 : kids(node).back().leaf_end;
    }

    static void destroy(Node* node) noexcept {
        if (!is_leaf(*node)) {
            delete static_cast<Inner*>(node);
            return;
        }
        std::destroy_n(items_of(*node), node->count);
        node->~Node();
        ::operator delete(static_cast<void*>(node));
    }

    // A leaf with room for `room` elements and none yet.
    static Ref new_leaf(std::size_t room) {
        // Here rather than on the class, whose element may not be complete
        // yet (a section holds a list of sections).
        static_assert(std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>,
                      "leaves move their elements while nothing may fail");
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        if (room > kLeafLimit) throw std::length_error("shared list leaf too large");
        Node* leaf = ::new (::operator new(kItemsAt + room * sizeof(T))) Node;
        leaf->room = static_cast<std::uint16_t>(room) & kLeafLimit;
        return Ref(leaf);
    }
    static Ref new_inner() { return Ref(new Inner); }
    // Puts elements at the end of a leaf being filled: should making one
    // fail, the leaf holds the ones before and goes with them.
    template <class... Args>
    static void append(Node& leaf, Args&&... args) {
        ::new (static_cast<void*>(items_of(leaf) + leaf.count)) T(std::forward<Args>(args)...);
        ++leaf.count;
    }
    template <class It>
    static void append_all(Node& leaf, It first, It last) {
        const T* end = std::uninitialized_copy(first, last, items_of(leaf) + leaf.count);
        leaf.count = static_cast<std::uint16_t>(end - items_of(leaf));
    }
    // The same from elements of a leaf, moved from when `steal`.
    static void append_all(Node& leaf, T* first, T* last, bool steal) {
        if (steal)
            append_all(leaf, std::make_move_iterator(first), std::make_move_iterator(last));
        else
            append_all(leaf, static_cast<const T*>(first), static_cast<const T*>(last));
    }

    // What the allocator takes for a block of `n` bytes: a word of its own,
    // rounded up to 16 bytes.
    static std::size_t block_bytes(std::size_t n) { return std::max<std::size_t>(32, (n + 8 + 15) / 16 * 16); }
    static std::size_t node_block_bytes(const Node& node) {
        if (is_leaf(node)) return block_bytes(kItemsAt + node.room * sizeof(T));
        const std::size_t kids_block = kids(node).capacity() * sizeof(Child);
        return block_bytes(sizeof(Inner)) + (kids_block > 0 ? block_bytes(kids_block) : 0);
    }

public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return *at_; }
        pointer operator->() const { return at_; }
        reference operator[](difference_type n) const { return (*list_)[index_ + n]; }
        const_iterator& operator++() {
            ++index_;
            if (++at_ == leaf_end_) next_leaf();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator& operator--() { return *this -= 1; }
        const_iterator operator--(int) {
            const_iterator was = *this;
            --*this;
            return was;
        }
        const_iterator& operator+=(difference_type n) {
            index_ += n;
            settle();
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class SharedList;
        const_iterator(const SharedList* list, std::size_t index) : list_(list), index_(index) { settle(); }
        // Where an element is: its address, the end of its leaf, and which
        // child of which node the leaf is.
        struct Spot {
            const T* at = nullptr;
            const T* leaf_end = nullptr;
            const Node* parent = nullptr;
            std::size_t slot = 0;
        };
        // Found by value and out of line, so that a loop keeps the iterator
        // itself in registers: once a leaf, the call costs nothing.
        [[gnu::noinline]] static Spot find(const SharedList& list, std::size_t i) {
            Spot spot;
            if (i >= list.size()) return spot;
            const Node* node = list.root_.get();
            while (!is_leaf(*node)) {
                spot.slot = child_at(*node, i);
                if (spot.slot > 0) i -= kids(*node)[spot.slot - 1].end;
                spot.parent = node;
                node = kids(*node)[spot.slot].node.get();
            }
            spot.at = items_of(*node) + i;
            spot.leaf_end = items_of(*node) + node->count;
            return spot;
        }
        void settle() {
            const Spot spot = find(*list_, index_);
            at_ = spot.at;
            leaf_end_ = spot.leaf_end;
            parent_ = spot.parent;
            slot_ = spot.slot;
        }
        // Past the end of a leaf: the next one is mostly its neighbour.
        void next_leaf() {
            if (parent_ == nullptr || slot_ + 1 == kids(*parent_).size()) return settle();
            const Node& leaf = *kids(*parent_)[++slot_].node;
            at_ = items_of(leaf);
            leaf_end_ = at_ + leaf.count;
        }

        const SharedList* list_ = nullptr;
        std::size_t index_ = 0;
        const T* at_ = nullptr;
        const T* leaf_end_ = nullptr;
        const Node* parent_ = nullptr;
        std::size_t slot_ = 0;
    };
    using value_type = T;
    using size_type = std::size_t;
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(const SharedList&) = default;
    SharedList(SharedList&&) noexcept = default;
    // Through a swap, so that the nodes given up go before the text they may
    // view (a member-wise assignment would replace the text first).
    SharedList& operator=(SharedList other) noexcept {
        root_.swap(other.root_);
        std::swap(text_, other.text_);
        return *this;
    }
    ~SharedList() = default;
    SharedList(std::vector<T> items) : SharedList(moved_from(items)) {}
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}
    // A list of `items`, each moved out of where it is: for a caller that
    // fills one buffer again and again.
    static SharedList moved_from(std::span<T> items) {
        SharedList list;
        if (!items.empty()) list.root_ = stack(make_leaves(items));
        return list;
    }

    std::size_t size() const { return root_ ? size_of(*root_) : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        const auto [leaf, offset] = locate(i);
        return items_of(*leaf)[offset];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
    const_iterator end() const { return const_iterator(this, size()); }

    // What lists have in common when they are copies of each other: equal
    // identities mean equal contents (an empty list has none).
    const void* identity() const { return root_.get(); }
    std::size_t leaf_count() const { return root_ ? leaves_of(*root_) : 0; }
    std::span<const T> leaf(std::size_t k) const { return items(*find_leaf(k)); }
    const void* leaf_identity(std::size_t k) const { return find_leaf(k); }
    // Whether this list alone holds its root, and the leaf `k` through it.
    bool owns_spine() const { return root_ && root_.unique(); }
    bool owns_leaf(std::size_t k) const {
        if (!owns_spine()) return false;
        const Node* node = root_.get();
        while (!is_leaf(*node)) {
            const std::size_t slot = child_by_leaf(*node, k);
            if (slot > 0) k -= kids(*node)[slot - 1].leaf_end;
            if (!kids(*node)[slot].node.unique()) return false;
            node = kids(*node)[slot].node.get();
        }
        return true;
    }

    // Hands `f` each leaf in order, as a span: the fastest way through.
    template <class F>
    void for_each_leaf(F&& f) const {
        if (root_) walk_leaves(*root_, false, f);
    }
    // The same for the leaves this list alone holds, stepping over whatever
    // it shares with a copy.
    template <class F>
    void for_each_own_leaf(F&& f) const {
        if (owns_spine()) walk_leaves(*root_, true, f);
    }
    // About what the inner nodes cost in memory, or those this list alone
    // holds (the leaves are the caller's to count).
    std::size_t spine_bytes(bool own_only = false) const {
        return root_ && (!own_only || owns_spine()) ? inner_bytes(*root_, own_only) : 0;
    }
    // What every node costs, leaves with their elements' own bytes (not
    // what the elements hold beyond them), or those this list alone holds:
    // the blocks as the allocator counts them.
    std::size_t node_bytes(bool own_only = false) const {
        return root_ && (!own_only || owns_spine()) ? all_bytes(*root_, own_only) : 0;
    }

    // The text this list's elements may view (entries read from a file),
    // held as long as the list or a copy of it is; only for elements that
    // say they view one (T::views_kept_text). One text per list: only the
    // reader puts viewing elements in, into lists of its own making.
    void keep_text(std::shared_ptr<const std::string> text)
        requires kKeepsText
    {
        text_ = std::move(text);
    }
    const std::shared_ptr<const std::string>& kept_text() const
        requires kKeepsText
    {
        return text_;
    }

    // The element to change, made this list's own first.
    T& mut(std::size_t i) {
        T* item = nullptr;
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>&) { item = &items_of(own(leaf))[offset]; });
        return *item;
    }

    void insert(std::size_t i, T value) {
        i = std::min(i, size());
        if (!root_) {
            Ref leaf = new_leaf(1);
            append(*leaf, std::move(value));
            root_ = std::move(leaf);
            return;
        }
        // At the end the last leaf grows; elsewhere the leaf holding `i`.
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>&) {
            insert_into(leaf, offset, std::span<T>(&value, 1));
        });
    }

    // Puts `items` before index `i` (after the end when past it).
    void insert(std::size_t i, std::vector<T> items) {
        if (items.empty()) return;
        i = std::min(i, size());
        if (items.size() < kLeaf && root_) {
            // A few: into the leaf holding `i`, made anew that much larger.
            change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>&) { insert_into(leaf, offset, items); });
            return;
        }
        // Many at once: the leaf holding `i` is cut there and new leaves go
        // between its parts, everything made before the list changes so that
        // it stays as it was should that fail.
        std::vector<Ref> fresh = make_leaves(items);
        if (!root_) {
            root_ = stack(std::move(fresh));
            return;
        }
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>& replace) {
            const std::span<const T> old = SharedList::items(*leaf);
            const auto cut = old.begin() + static_cast<std::ptrdiff_t>(offset);
            replace.reserve(fresh.size() + 2);
            if (offset > 0) replace.push_back(offset == old.size() ? leaf : make_leaf(old.begin(), cut));
            replace.insert(replace.end(), fresh.begin(), fresh.end());
            if (offset < old.size()) replace.push_back(offset == 0 ? leaf : make_leaf(cut, old.end()));
        });
    }

    void push_back(T value) { insert(size(), std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
        return mut(size() - 1);
    }

    void erase(std::size_t i) {
        if (i >= size()) return;
        change_at(i, [](Ref& leaf, std::size_t offset, std::vector<Ref>&) { erase_from(leaf, offset); });
    }
    void erase(std::size_t first, std::size_t last) {
        last = std::min(last, size());
        for (std::size_t n = last > first ? last - first : 0; n > 0; --n) erase(first);
    }
    void clear() {
        root_.reset();
        text_ = {};
    }

    // Hands each element this list alone holds to `f` (which may move parts
    // out of it), for taking a deep structure apart without recursion.
    template <class F>
    void for_each_owned(F&& f) {
        if (owns_spine()) each_owned(*root_, f);
    }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        if (a.root_ == b.root_) return true;
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // --- Finding ----------------------------------------------------------

    // The child of an inner node holding index `i`; past the end, the last.
    static std::size_t child_at(const Node& node, std::size_t i) {
        const std::vector<Child>& ks = kids(node);
        const auto it = std::upper_bound(ks.begin(), ks.end(), i, [](std::size_t v, const Child& c) { return v < c.end; });
        return std::min(static_cast<std::size_t>(it - ks.begin()), ks.size() - 1);
    }
    static std::size_t child_by_leaf(const Node& node, std::size_t k) {
        const std::vector<Child>& ks = kids(node);
        const auto it =
            std::upper_bound(ks.begin(), ks.end(), k, [](std::size_t v, const Child& c) { return v < c.leaf_end; });
        return std::min(static_cast<std::size_t>(it - ks.begin()), ks.size() - 1);
    }

    // The leaf holding index `i` and the index inside it.
    std::pair<const Node*, std::size_t> locate(std::size_t i) const {
        const Node* node = root_.get();
        while (!is_leaf(*node)) {
            const std::size_t slot = child_at(*node, i);
            if (slot > 0) i -= kids(*node)[slot - 1].end;
            node = kids(*node)[slot].node.get();
        }
        return {node, i};
    }
    const Node* find_leaf(std::size_t k) const {
        const Node* node = root_.get();
        while (!is_leaf(*node)) {
            const std::size_t slot = child_by_leaf(*node, k);
            if (slot > 0) k -= kids(*node)[slot - 1].leaf_end;
            node = kids(*node)[slot].node.get();
        }
        return node;
    }

    template <class F>
    static void walk_leaves(const Node& node, bool own_only, F& f) {
        if (is_leaf(node)) return f(items(node));
        for (const Child& c : kids(node))
            if (!own_only || c.node.unique()) walk_leaves(*c.node, own_only, f);
    }
    static std::size_t inner_bytes(const Node& node, bool own_only) {
        if (is_leaf(node)) return 0;
        std::size_t bytes = node_block_bytes(node);
        for (const Child& c : kids(node))
            if (!own_only || c.node.unique()) bytes += inner_bytes(*c.node, own_only);
        return bytes;
    }
    static std::size_t all_bytes(const Node& node, bool own_only) {
        std::size_t bytes = node_block_bytes(node);
        if (!is_leaf(node))
            for (const Child& c : kids(node))
                if (!own_only || c.node.unique()) bytes += all_bytes(*c.node, own_only);
        return bytes;
    }
    template <class F>
    static void each_owned(Node& node, F& f) {
        if (is_leaf(node)) {
            for (T& item : items(node)) f(item);
            return;
        }
        for (Child& c : kids(node))
            if (c.node.unique()) each_owned(*c.node, f);
    }

    // --- Building ---------------------------------------------------------

    // A leaf of exactly the elements in [first, last).
    template <class It>
    static Ref make_leaf(It first, It last) {
        Ref leaf = new_leaf(static_cast<std::size_t>(std::distance(first, last)));
        append_all(*leaf, first, last);
        return leaf;
    }

    // `items`, moved from, cut into leaves of kLeaf, or one leaf when short.
    static std::vector<Ref> make_leaves(std::span<T> items) {
        std::vector<Ref> leaves;
        const auto moved = [&](std::size_t at) { return std::make_move_iterator(items.begin() + static_cast<std::ptrdiff_t>(at)); };
        if (items.size() < 2 * kLeaf) {
            leaves.push_back(make_leaf(moved(0), moved(items.size())));
            return leaves;
        }
        leaves.reserve((items.size() + kLeaf - 1) / kLeaf);
        for (std::size_t at = 0; at < items.size(); at += kLeaf)
            leaves.push_back(make_leaf(moved(at), moved(std::min(items.size(), at + kLeaf))));
        return leaves;
    }

    // Where the `p`th of `parts` nearly equal parts of `n` begins.
    static std::size_t part_start(std::size_t n, std::size_t parts, std::size_t p) { return n * p / parts; }

    // Nodes of one level stacked under parents, level on level, up to one
    // root; each parent gets between kFewest and kBranch of them.
    static Ref stack(std::vector<Ref> level) {
        while (level.size() > 1) {
            const std::size_t n = level.size(), parts = (n + kBranch - 1) / kBranch;
            std::vector<Ref> above;
            above.reserve(parts);
            for (std::size_t p = 0; p < parts; ++p) {
                Ref parent = new_inner();
                std::vector<Child>& ks = kids(*parent);
                ks.reserve(part_start(n, parts, p + 1) - part_start(n, parts, p));
                for (std::size_t j = part_start(n, parts, p); j < part_start(n, parts, p + 1); ++j)
                    ks.push_back({std::move(level[j]), 0, 0});
                recount(*parent);
                above.push_back(std::move(parent));
            }
            level = std::move(above);
        }
        return std::move(level.front());
    }

    static void recount(Node& node) {
        std::size_t end = 0, leaves = 0;
        for (Child& c : kids(node)) {
            c.end = end += size_of(*c.node);
            c.leaf_end = leaves += leaves_of(*c.node);
        }
    }
    // The counts after child `k` changed its size and nothing else did.
    static void recount_after(Node& node, std::size_t k) {
        std::vector<Child>& ks = kids(node);
        const std::size_t end = (k > 0 ? ks[k - 1].end : 0) + size_of(*ks[k].node);
        const std::size_t leaves = (k > 0 ? ks[k - 1].leaf_end : 0) + leaves_of(*ks[k].node);
        // Differences in unsigned arithmetic: a shrinking child wraps around.
        const std::size_t grew = end - ks[k].end, grew_leaves = leaves - ks[k].leaf_end;
        for (std::size_t j = k; j < ks.size(); ++j) {
            ks[j].end += grew;
            ks[j].leaf_end += grew_leaves;
        }
    }

    // --- Changing ---------------------------------------------------------

    // The node behind `ref` made this list's own: copied if anyone else
    // holds it.
    static Node& own(Ref& ref) {
        if (ref.unique()) return *ref;
        if (is_leaf(*ref)) {
            const std::span<const T> was = items(*ref);
            ref = make_leaf(was.begin(), was.end());
        } else {
            Ref copy = new_inner();
            kids(*copy) = kids(*ref);
            ref = std::move(copy);
        }
        return *ref;
    }

    // Puts `values` (moved from) before `offset` in a leaf. One value goes
    // in place when the leaf is this list's own and has room; otherwise the
    // leaf is made anew, exactly that much larger. Nothing changes if making
    // it fails.
    static void insert_into(Ref& ref, std::size_t offset, std::span<T> values) {
        Node& leaf = *ref;
        T* at = items_of(leaf);
        const std::size_t n = leaf.count;
        const bool mine = ref.unique();
        if (mine && values.size() == 1 && n < leaf.room) {
            if (offset == n) return append(leaf, std::move(values[0]));
            append(leaf, std::move(at[n - 1]));
            std::move_backward(at + offset, at + n - 1, at + n);
            at[offset] = std::move(values[0]);
            return;
        }
        Ref grown = new_leaf(n + values.size());
        append_all(*grown, at, at + offset, mine);
        append_all(*grown, values.data(), values.data() + values.size(), true);
        append_all(*grown, at + offset, at + n, mine);
        ref = std::move(grown);
    }

    // Takes the element at `offset` out of a leaf: in place when it is this
    // list's own (its block keeps the room), else in a copy without it.
    static void erase_from(Ref& ref, std::size_t offset) {
        Node& leaf = *ref;
        T* at = items_of(leaf);
        const std::size_t n = leaf.count;
        if (ref.unique()) {
            std::move(at + offset + 1, at + n, at + offset);
            std::destroy_at(at + n - 1);
            --leaf.count;
            return;
        }
        Ref rest = new_leaf(n - 1);
        append_all(*rest, at, at + offset, false);
        append_all(*rest, at + offset + 1, at + n, false);
        ref = std::move(rest);
    }

    // Takes the path to index `i` as this list's own and hands `change` the
    // leaf there and the index inside it. The change edits the leaf (made its
    // own), or leaves it alone and names the leaves to stand in its place.
    // Each node then mends the child it came through, and the root is mended
    // last.
    // A change that keeps the size (mut) mends nothing, so that the element
    // it hands out stays where it is.
    template <class Change>
    void change_at(std::size_t i, Change&& change) {
        std::vector<Ref> replace;
        const std::size_t was = size();
        descend(root_, i, change, replace);
        if (!replace.empty()) {
            root_ = stack(std::move(replace));
            return;
        }
        if (size() != was) mend_root();
    }

    template <class Change>
    static void descend(Ref& ref, std::size_t i, Change& change, std::vector<Ref>& replace) {
        if (is_leaf(*ref)) return change(ref, i, replace);
        Node& node = own(ref);
        std::vector<Child>& ks = kids(node);
        const std::size_t k = child_at(node, i);
        const std::size_t before = k > 0 ? ks[k - 1].end : 0;
        const std::size_t was = ks[k].end - before;
        descend(ks[k].node, i - before, change, replace);
        if (!replace.empty()) {
            // Everything allocated first, so that nothing moves until nothing
            // can fail.
            std::vector<Child> more;
            more.reserve(replace.size() - 1);
            ks.reserve(ks.size() + replace.size() - 1);
            for (auto it = replace.begin() + 1; it != replace.end(); ++it) more.push_back({std::move(*it), 0, 0});
            ks[k].node = std::move(replace.front());
            ks.insert(ks.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
            replace.clear();
            recount(node);
            return;
        }
        if (size_of(*ks[k].node) == was) return;
        if (mend(node, k))
            recount(node);
        else
            recount_after(node, k);
    }

    // Puts right what a change left in child `k`: an empty child goes, a
    // leaf too large is split, an inner node with too many children is cut
    // into several, one with too few joins a neighbour. Returns whether other
    // children changed too. Splitting and joining only keep the tree shallow:
    // a list that cannot get the memory for them stays as it is, which is as
    // correct.
    static bool mend(Node& node, std::size_t k) {
        std::vector<Child>& ks = kids(node);
        const Node& child = *ks[k].node;
        if (size_of(child) == 0) {
            ks.erase(ks.begin() + static_cast<std::ptrdiff_t>(k));
            return true;
        }
        const bool too_small = !is_leaf(child) && kids(child).size() < kFewest && ks.size() > 1;
        if (!too_large(child) && !too_small) return false;
        try {
            if (too_small) {
                join(node, k + 1 < ks.size() ? k : k - 1);
                return true;
            }
            const std::size_t extra = parts_of(child) - 1;
            std::vector<Child> more;
            more.reserve(extra);
            ks.reserve(ks.size() + extra);
            for (Ref& part : split(ks[k].node)) more.push_back({std::move(part), 0, 0});
            ks.insert(ks.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
        } catch (const std::bad_alloc&) {
        }
        return true;
    }

    static bool too_large(const Node& node) {
        return is_leaf(node) ? node.count >= 2 * kLeaf : kids(node).size() > kBranch;
    }
    // How many nodes a node too large is cut into: a leaf in halves, an
    // inner node into nodes of kFewest to kBranch children.
    static std::size_t parts_of(const Node& node) {
        return is_leaf(node) ? 2 : (kids(node).size() + kBranch - 1) / kBranch;
    }

    // Cuts a node of this list's own that grew too large into nearly equal
    // parts: `ref` holds the first after, and the others are returned.
    // Nothing moves before everything needed is allocated, so a failure
    // leaves the node whole. A leaf's parts are all new, each exactly its
    // size; an inner node keeps the first part itself.
    static std::vector<Ref> split(Ref& ref) {
        Node& node = *ref;
        const bool leaf = is_leaf(node);
        const std::size_t n = leaf ? node.count : kids(node).size();
        const std::size_t parts = parts_of(node);
        const auto part_size = [&](std::size_t p) { return part_start(n, parts, p + 1) - part_start(n, parts, p); };
        std::vector<Ref> rest;
        rest.reserve(parts - 1);
        for (std::size_t p = 1; p < parts; ++p) {
            rest.push_back(leaf ? new_leaf(part_size(p)) : new_inner());
            if (!leaf) kids(*rest.back()).reserve(part_size(p));
        }
        Ref first = leaf ? new_leaf(part_size(0)) : Ref();
        for (std::size_t p = 0; p < parts; ++p) {
            const std::size_t from = part_start(n, parts, p), to = part_start(n, parts, p + 1);
            if (p == 0 && !leaf) continue;
            Node& part = p == 0 ? *first : *rest[p - 1];
            if (leaf) {
                append_all(part, items_of(node) + from, items_of(node) + to, true);
            } else {
                std::vector<Child>& ks = kids(node);
                std::move(ks.begin() + static_cast<std::ptrdiff_t>(from), ks.begin() + static_cast<std::ptrdiff_t>(to),
                          std::back_inserter(kids(part)));
                recount(part);
            }
        }
        if (leaf) {
            ref = std::move(first);
        } else {
            std::vector<Child>& ks = kids(node);
            ks.erase(ks.begin() + static_cast<std::ptrdiff_t>(part_start(n, parts, 1)), ks.end());
            recount(node);
        }
        return rest;
    }

    // Children `l` and `l + 1`, inner nodes one of which has too few
    // children: one node if they fit in it, else two of about equal size.
    static void join(Node& node, std::size_t l) {
        std::vector<Child>& ks = kids(node);
        std::vector<Child>& left = kids(own(ks[l].node));
        std::vector<Child>& right = kids(own(ks[l + 1].node));
        const std::size_t total = left.size() + right.size();
        if (total <= kBranch) {
            left.reserve(total);
            std::move(right.begin(), right.end(), std::back_inserter(left));
            recount(*ks[l].node);
            ks.erase(ks.begin() + static_cast<std::ptrdiff_t>(l) + 1);
            return;
        }
        const std::size_t keep = total / 2;
        if (left.size() > keep) {
            const auto from = left.begin() + static_cast<std::ptrdiff_t>(keep);
            right.insert(right.begin(), std::make_move_iterator(from), std::make_move_iterator(left.end()));
            left.erase(from, left.end());
        } else {
            const auto to = right.begin() + static_cast<std::ptrdiff_t>(keep - left.size());
            left.insert(left.end(), std::make_move_iterator(right.begin()), std::make_move_iterator(to));
            right.erase(right.begin(), to);
        }
        recount(*ks[l].node);
        recount(*ks[l + 1].node);
    }

    // The root has no parent to mend it: it goes when empty, gives way to its
    // only child, and when too large gets a new root above it.
    void mend_root() {
        if (size_of(*root_) == 0) return root_.reset();
        while (!is_leaf(*root_) && kids(*root_).size() == 1) {
            Ref only = std::move(kids(*root_).front().node);
            root_ = std::move(only);
        }
        try {
            // A root cut into more than kBranch parts is cut again.
            while (too_large(*root_)) {
                Ref top = new_inner();
                kids(*top).reserve(parts_of(*root_));
                own(root_);
                std::vector<Ref> rest = split(root_);
                kids(*top).push_back({std::move(root_), 0, 0});
                for (Ref& part : rest) kids(*top).push_back({std::move(part), 0, 0});
                recount(*top);
                root_ = std::move(top);
            }
        } catch (const std::bad_alloc&) {
        }
    }

    // The text first: members go in reverse order, and the elements viewing
    // it must go before it.
    [[no_unique_address]] Kept text_;
    Ref root_;
};

} // namespace quillary
