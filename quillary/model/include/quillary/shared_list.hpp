#pragma once
// A list whose copies share their elements until one of them changes. Undo
// steps of a large document are made of these, so a step costs what it
// changed, whatever the document's shape.
//
// The elements live in leaves of a few dozen; the leaves hang under a B-tree
// whose inner nodes count, for each child, the elements and leaves up to its
// end. Every node is behind a shared pointer. For n elements:
// - a copy is a pointer (and the text kept, below); the copies share every
//   node;
// - indexing descends from the root: O(log n), nodes of 32 to 64 children;
// - iterating is O(1) per element: the iterator walks a leaf as an array,
//   steps to the next leaf beside it, and descends from the root only when
//   it leaves an inner node (once per 32 to 64 leaves);
// - a change, insert or erase of one element is O(log n): the first one after
//   a copy copies the path from the root to its leaf, about 2 KB per level
//   and the leaf (10 million elements make 3 levels); later ones change that
//   path in place;
// - inserting m elements at once is O(m + log n), and building from a vector
//   O(n): each element is moved once into its leaf, and a vector too short
//   to be cut becomes the leaf itself;
// - erasing a run of m elements is m erases, O(m log n);
// - a leaf found by its number is O(log n), all of them in order O(1) each
//   (for_each_leaf); the inner nodes take about 2 KB per 64 leaves.
//
// A B-tree rather than a radix tree: leaves are cut wherever an edit falls and
// never joined, so sizes differ from leaf to leaf and every node needs its
// counts anyway; with them, splitting and joining nodes keeps the depth at the
// logarithm of the leaves under any mix of edits.
//
// A node held by one list only is changed in place. Whether it is shared is
// read from its use count, and it is a list's own only when every node above
// it is too; so a list and its copies belong to one thread.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <string>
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

    struct Node;
    using Ref = std::shared_ptr<Node>;
    struct Child {
        Ref node;
        std::size_t end;      // the elements up to this child's end
        std::size_t leaf_end; // the leaves likewise
    };
    // A leaf holds elements, an inner node children; no leaf in a list is
    // empty, so a node without children is a leaf.
    struct Node {
        std::vector<T> items;
        std::vector<Child> kids;

        bool is_leaf() const { return kids.empty(); }
        std::size_t size() const { return is_leaf() ? items.size() : kids.back().end; }
        std::size_t leaves() const { return is_leaf() ? 1 : kids.back().leaf_end; }
    };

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
            while (!node->is_leaf()) {
                spot.slot = child_at(*node, i);
                if (spot.slot > 0) i -= node->kids[spot.slot - 1].end;
                spot.parent = node;
                node = node->kids[spot.slot].node.get();
            }
            spot.at = node->items.data() + i;
            spot.leaf_end = node->items.data() + node->items.size();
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
            if (parent_ == nullptr || slot_ + 1 == parent_->kids.size()) return settle();
            const Node& leaf = *parent_->kids[++slot_].node;
            at_ = leaf.items.data();
            leaf_end_ = at_ + leaf.items.size();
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
    SharedList(std::vector<T> items) {
        if (!items.empty()) root_ = stack(make_leaves(std::move(items)));
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    std::size_t size() const { return root_ ? root_->size() : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        const auto [leaf, offset] = locate(i);
        return leaf->items[offset];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
    const_iterator end() const { return const_iterator(this, size()); }

    // What lists have in common when they are copies of each other: equal
    // identities mean equal contents (an empty list has none).
    const void* identity() const { return root_.get(); }
    std::size_t leaf_count() const { return root_ ? root_->leaves() : 0; }
    std::span<const T> leaf(std::size_t k) const { return find_leaf(k)->items; }
    const void* leaf_identity(std::size_t k) const { return find_leaf(k); }
    // Whether this list alone holds its root, and the leaf `k` through it.
    bool owns_spine() const { return root_ && root_.use_count() == 1; }
    bool owns_leaf(std::size_t k) const {
        if (!owns_spine()) return false;
        const Node* node = root_.get();
        while (!node->is_leaf()) {
            const std::size_t slot = child_by_leaf(*node, k);
            if (slot > 0) k -= node->kids[slot - 1].leaf_end;
            if (node->kids[slot].node.use_count() != 1) return false;
            node = node->kids[slot].node.get();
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
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>&) { item = &own(leaf).items[offset]; });
        return *item;
    }

    void insert(std::size_t i, T value) {
        i = std::min(i, size());
        if (!root_) {
            auto leaf = std::make_shared<Node>();
            leaf->items.push_back(std::move(value));
            root_ = std::move(leaf);
            return;
        }
        // At the end the last leaf grows; elsewhere the leaf holding `i`.
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>&) {
            std::vector<T>& items = own(leaf).items;
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(offset), std::move(value));
        });
    }

    // Puts `items` before index `i` (after the end when past it).
    void insert(std::size_t i, std::vector<T> items) {
        if (items.empty()) return;
        i = std::min(i, size());
        if (items.size() < kLeaf) {
            for (T& item : items) insert(i++, std::move(item));
            return;
        }
        // Many at once: the leaf holding `i` is cut there and new leaves go
        // between its parts, everything made before the list changes so that
        // it stays as it was should that fail.
        std::vector<Ref> fresh = make_leaves(std::move(items));
        if (!root_) {
            root_ = stack(std::move(fresh));
            return;
        }
        change_at(i, [&](Ref& leaf, std::size_t offset, std::vector<Ref>& replace) {
            const std::vector<T>& old = leaf->items;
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
        change_at(i, [](Ref& leaf, std::size_t offset, std::vector<Ref>&) {
            std::vector<T>& items = own(leaf).items;
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(offset));
        });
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
        const auto it = std::upper_bound(node.kids.begin(), node.kids.end(), i,
                                         [](std::size_t v, const Child& c) { return v < c.end; });
        return std::min(static_cast<std::size_t>(it - node.kids.begin()), node.kids.size() - 1);
    }
    static std::size_t child_by_leaf(const Node& node, std::size_t k) {
        const auto it = std::upper_bound(node.kids.begin(), node.kids.end(), k,
                                         [](std::size_t v, const Child& c) { return v < c.leaf_end; });
        return std::min(static_cast<std::size_t>(it - node.kids.begin()), node.kids.size() - 1);
    }

    // The leaf holding index `i` and the index inside it.
    std::pair<const Node*, std::size_t> locate(std::size_t i) const {
        const Node* node = root_.get();
        while (!node->is_leaf()) {
            const std::size_t slot = child_at(*node, i);
            if (slot > 0) i -= node->kids[slot - 1].end;
            node = node->kids[slot].node.get();
        }
        return {node, i};
    }
    const Node* find_leaf(std::size_t k) const {
        const Node* node = root_.get();
        while (!node->is_leaf()) {
            const std::size_t slot = child_by_leaf(*node, k);
            if (slot > 0) k -= node->kids[slot - 1].leaf_end;
            node = node->kids[slot].node.get();
        }
        return node;
    }

    template <class F>
    static void walk_leaves(const Node& node, bool own_only, F& f) {
        if (node.is_leaf()) return f(std::span<const T>(node.items));
        for (const Child& c : node.kids)
            if (!own_only || c.node.use_count() == 1) walk_leaves(*c.node, own_only, f);
    }
    static std::size_t inner_bytes(const Node& node, bool own_only) {
        if (node.is_leaf()) return 0;
        // The node, its allocation's own count and its children.
        std::size_t bytes = sizeof(Node) + 16 + node.kids.capacity() * sizeof(Child);
        for (const Child& c : node.kids)
            if (!own_only || c.node.use_count() == 1) bytes += inner_bytes(*c.node, own_only);
        return bytes;
    }
    template <class F>
    static void each_owned(Node& node, F& f) {
        if (node.is_leaf()) {
            for (T& item : node.items) f(item);
            return;
        }
        for (Child& c : node.kids)
            if (c.node.use_count() == 1) each_owned(*c.node, f);
    }

    // --- Building ---------------------------------------------------------

    template <class It>
    static Ref make_leaf(It first, It last) {
        auto leaf = std::make_shared<Node>();
        leaf->items.assign(first, last);
        return leaf;
    }

    // `items` cut into leaves of kLeaf, or one leaf when it is short.
    static std::vector<Ref> make_leaves(std::vector<T> items) {
        std::vector<Ref> leaves;
        if (items.size() < 2 * kLeaf) {
            auto leaf = std::make_shared<Node>();
            leaf->items = std::move(items);
            leaves.push_back(std::move(leaf));
            return leaves;
        }
        leaves.reserve((items.size() + kLeaf - 1) / kLeaf);
        for (std::size_t at = 0; at < items.size(); at += kLeaf) {
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(at);
            const auto last = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), at + kLeaf));
            leaves.push_back(make_leaf(std::make_move_iterator(first), std::make_move_iterator(last)));
        }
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
                auto parent = std::make_shared<Node>();
                parent->kids.reserve(part_start(n, parts, p + 1) - part_start(n, parts, p));
                for (std::size_t j = part_start(n, parts, p); j < part_start(n, parts, p + 1); ++j)
                    parent->kids.push_back({std::move(level[j]), 0, 0});
                recount(*parent);
                above.push_back(std::move(parent));
            }
            level = std::move(above);
        }
        return std::move(level.front());
    }

    static void recount(Node& node) {
        std::size_t end = 0, leaves = 0;
        for (Child& c : node.kids) {
            c.end = end += c.node->size();
            c.leaf_end = leaves += c.node->leaves();
        }
    }
    // The counts after child `k` changed its size and nothing else did.
    static void recount_after(Node& node, std::size_t k) {
        std::vector<Child>& kids = node.kids;
        const std::size_t end = (k > 0 ? kids[k - 1].end : 0) + kids[k].node->size();
        const std::size_t leaves = (k > 0 ? kids[k - 1].leaf_end : 0) + kids[k].node->leaves();
        // Differences in unsigned arithmetic: a shrinking child wraps around.
        const std::size_t grew = end - kids[k].end, grew_leaves = leaves - kids[k].leaf_end;
        for (std::size_t j = k; j < kids.size(); ++j) {
            kids[j].end += grew;
            kids[j].leaf_end += grew_leaves;
        }
    }

    // --- Changing ---------------------------------------------------------

    // The node behind `ref` made this list's own: copied if anyone else
    // holds it.
    static Node& own(Ref& ref) {
        if (ref.use_count() != 1) ref = std::make_shared<Node>(*ref);
        return *ref;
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
        if (ref->is_leaf()) return change(ref, i, replace);
        Node& node = own(ref);
        const std::size_t k = child_at(node, i);
        const std::size_t before = k > 0 ? node.kids[k - 1].end : 0;
        const std::size_t was = node.kids[k].end - before;
        descend(node.kids[k].node, i - before, change, replace);
        if (!replace.empty()) {
            // Everything allocated first, so that nothing moves until nothing
            // can fail.
            std::vector<Child> more;
            more.reserve(replace.size() - 1);
            node.kids.reserve(node.kids.size() + replace.size() - 1);
            for (auto it = replace.begin() + 1; it != replace.end(); ++it) more.push_back({std::move(*it), 0, 0});
            node.kids[k].node = std::move(replace.front());
            node.kids.insert(node.kids.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                             std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
            replace.clear();
            recount(node);
            return;
        }
        if (node.kids[k].node->size() == was) return;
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
        Node& child = *node.kids[k].node;
        if (child.size() == 0) {
            node.kids.erase(node.kids.begin() + static_cast<std::ptrdiff_t>(k));
            return true;
        }
        const bool too_small = !child.is_leaf() && child.kids.size() < kFewest && node.kids.size() > 1;
        if (!too_large(child) && !too_small) return false;
        try {
            if (too_small) {
                join(node, k + 1 < node.kids.size() ? k : k - 1);
                return true;
            }
            const std::size_t extra = parts_of(child) - 1;
            std::vector<Child> more;
            more.reserve(extra);
            node.kids.reserve(node.kids.size() + extra);
            for (Ref& part : split(child)) more.push_back({std::move(part), 0, 0});
            node.kids.insert(node.kids.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                             std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
        } catch (const std::bad_alloc&) {
        }
        return true;
    }

    static bool too_large(const Node& node) {
        return node.is_leaf() ? node.items.size() >= 2 * kLeaf : node.kids.size() > kBranch;
    }
    // How many nodes a node too large is cut into: a leaf in halves, an
    // inner node into nodes of kFewest to kBranch children.
    static std::size_t parts_of(const Node& node) {
        return node.is_leaf() ? 2 : (node.kids.size() + kBranch - 1) / kBranch;
    }

    // Cuts a node that grew too large into nearly equal parts: it keeps the
    // first and the others are returned. Nothing moves before everything
    // needed is allocated, so a failure leaves the node whole.
    static std::vector<Ref> split(Node& node) {
        const bool leaf = node.is_leaf();
        const std::size_t n = leaf ? node.items.size() : node.kids.size();
        const std::size_t parts = parts_of(node);
        std::vector<Ref> rest;
        rest.reserve(parts - 1);
        for (std::size_t p = 1; p < parts; ++p) {
            auto part = std::make_shared<Node>();
            const std::size_t count = part_start(n, parts, p + 1) - part_start(n, parts, p);
            leaf ? part->items.reserve(count) : part->kids.reserve(count);
            rest.push_back(std::move(part));
        }
        for (std::size_t p = 1; p < parts; ++p) {
            const auto from = static_cast<std::ptrdiff_t>(part_start(n, parts, p));
            const auto to = static_cast<std::ptrdiff_t>(part_start(n, parts, p + 1));
            Node& part = *rest[p - 1];
            if (leaf) {
                std::move(node.items.begin() + from, node.items.begin() + to, std::back_inserter(part.items));
            } else {
                std::move(node.kids.begin() + from, node.kids.begin() + to, std::back_inserter(part.kids));
                recount(part);
            }
        }
        const auto first_end = static_cast<std::ptrdiff_t>(part_start(n, parts, 1));
        if (leaf) {
            node.items.erase(node.items.begin() + first_end, node.items.end());
        } else {
            node.kids.erase(node.kids.begin() + first_end, node.kids.end());
            recount(node);
        }
        return rest;
    }

    // Children `l` and `l + 1`, inner nodes one of which has too few
    // children: one node if they fit in it, else two of about equal size.
    static void join(Node& node, std::size_t l) {
        Node& left = own(node.kids[l].node);
        Node& right = own(node.kids[l + 1].node);
        const std::size_t total = left.kids.size() + right.kids.size();
        if (total <= kBranch) {
            left.kids.reserve(total);
            std::move(right.kids.begin(), right.kids.end(), std::back_inserter(left.kids));
            recount(left);
            node.kids.erase(node.kids.begin() + static_cast<std::ptrdiff_t>(l) + 1);
            return;
        }
        const std::size_t keep = total / 2;
        if (left.kids.size() > keep) {
            const auto from = left.kids.begin() + static_cast<std::ptrdiff_t>(keep);
            right.kids.insert(right.kids.begin(), std::make_move_iterator(from), std::make_move_iterator(left.kids.end()));
            left.kids.erase(from, left.kids.end());
        } else {
            const auto to = right.kids.begin() + static_cast<std::ptrdiff_t>(keep - left.kids.size());
            left.kids.insert(left.kids.end(), std::make_move_iterator(right.kids.begin()), std::make_move_iterator(to));
            right.kids.erase(right.kids.begin(), to);
        }
        recount(left);
        recount(right);
    }

    // The root has no parent to mend it: it goes when empty, gives way to its
    // only child, and when too large gets a new root above it.
    void mend_root() {
        if (root_->size() == 0) return root_.reset();
        while (!root_->is_leaf() && root_->kids.size() == 1) {
            Ref only = std::move(root_->kids.front().node);
            root_ = std::move(only);
        }
        try {
            // A root cut into more than kBranch parts is cut again.
            while (too_large(*root_)) {
                auto top = std::make_shared<Node>();
                top->kids.reserve(parts_of(*root_));
                std::vector<Ref> rest = split(own(root_));
                top->kids.push_back({std::move(root_), 0, 0});
                for (Ref& part : rest) top->kids.push_back({std::move(part), 0, 0});
                recount(*top);
                root_ = std::move(top);
            }
        } catch (const std::bad_alloc&) {
        }
    }

    // The text first: members go in reverse order, and the elements viewing
    // it must go before it.
    [[no_unique_address]] Kept text_;
    std::shared_ptr<Node> root_;
};

} // namespace quillary
