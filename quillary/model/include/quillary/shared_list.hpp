#pragma once
// A list whose copies share their elements until one of them changes. The
// elements live in leaves of a few dozen behind shared pointers, under a
// spine of leaves: a copy costs one pointer, and a change copies only the
// spine and the one leaf it touches. Undo steps of a large document are made
// of these, so a step costs what it changed.
//
// A leaf or spine held by one list only is changed in place. Whether it is
// shared is read from its use count, so a list and its copies belong to one
// thread.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace quillary {

template <class T>
class SharedList {
    // Leaves are cut to this size and split when twice as large.
    static constexpr std::size_t kLeaf = 64;
    using Leaf = std::vector<T>;
    struct Slot {
        std::shared_ptr<Leaf> leaf;
        std::size_t end; // the index after the leaf's last element
    };
    using Spine = std::vector<Slot>;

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
            if (++at_ == leaf_end_) settle();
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
        // Points at the element at index_ and remembers where its leaf ends.
        void settle() {
            if (index_ >= list_->size()) {
                at_ = leaf_end_ = nullptr;
                return;
            }
            const auto [k, offset] = list_->locate(index_);
            const Leaf& leaf = *(*list_->spine_)[k].leaf;
            at_ = leaf.data() + offset;
            leaf_end_ = leaf.data() + leaf.size();
        }

        const SharedList* list_ = nullptr;
        std::size_t index_ = 0;
        const T* at_ = nullptr;
        const T* leaf_end_ = nullptr;
    };
    using value_type = T;
    using size_type = std::size_t;
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(std::vector<T> items) {
        if (!items.empty()) append_leaves(std::move(items));
    }
    SharedList(std::initializer_list<T> items) : SharedList(std::vector<T>(items)) {}

    std::size_t size() const { return spine_ ? spine_->back().end : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        const auto [k, offset] = locate(i);
        return (*(*spine_)[k].leaf)[offset];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }
    const_iterator end() const { return const_iterator(this, size()); }

    // What lists have in common when they are copies of each other: equal
    // identities mean equal contents (an empty list has none).
    const void* identity() const { return spine_.get(); }
    std::size_t leaf_count() const { return spine_ ? spine_->size() : 0; }
    std::span<const T> leaf(std::size_t k) const { return *(*spine_)[k].leaf; }
    const void* leaf_identity(std::size_t k) const { return (*spine_)[k].leaf.get(); }
    // Whether this list alone holds its spine, and the leaf `k` through it.
    bool owns_spine() const { return spine_ && spine_.use_count() == 1; }
    bool owns_leaf(std::size_t k) const { return owns_spine() && (*spine_)[k].leaf.use_count() == 1; }

    // The element to change, made this list's own first.
    T& mut(std::size_t i) {
        own_spine();
        const auto [k, offset] = locate(i);
        return (*own_leaf(k))[offset];
    }

    void insert(std::size_t i, T value) {
        i = std::min(i, size());
        if (!spine_) {
            auto spine = std::make_shared<Spine>();
            spine->push_back({std::make_shared<Leaf>(), 0});
            spine_ = std::move(spine);
        }
        own_spine();
        Spine& spine = *spine_;
        // At the end, or at a leaf boundary, the earlier leaf grows.
        std::size_t k = spine.size() - 1, offset = spine.back().leaf->size();
        if (i < size()) std::tie(k, offset) = locate(i);
        Leaf& leaf = *own_leaf(k);
        leaf.insert(leaf.begin() + static_cast<std::ptrdiff_t>(offset), std::move(value));
        for (std::size_t j = k; j < spine.size(); ++j) ++spine[j].end;
        if (leaf.size() >= 2 * kLeaf) split(k);
    }

    // Puts `items` before index `i` (after the end when past it).
    void insert(std::size_t i, std::vector<T> items) {
        if (items.empty()) return;
        i = std::min(i, size());
        if (items.size() < kLeaf) {
            for (T& item : items) insert(i++, std::move(item));
            return;
        }
        // Many at once: the leaves around `i` are cut there and new ones go
        // between; built beside the list, which stays as it was should that fail.
        Spine spine;
        const std::size_t count = leaf_count();
        std::size_t k = count, offset = 0;
        if (i < size()) std::tie(k, offset) = locate(i);
        spine.reserve(count + 2 + items.size() / kLeaf);
        for (std::size_t j = 0; j < k; ++j) spine.push_back((*spine_)[j]);
        if (offset > 0) {
            const Leaf& cut = *(*spine_)[k].leaf;
            spine.push_back({std::make_shared<Leaf>(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(offset)), 0});
        }
        push_leaves(spine, std::move(items));
        if (k < count) {
            if (offset > 0) {
                const Leaf& cut = *(*spine_)[k].leaf;
                spine.push_back({std::make_shared<Leaf>(cut.begin() + static_cast<std::ptrdiff_t>(offset), cut.end()), 0});
            } else {
                spine.push_back((*spine_)[k]);
            }
            for (std::size_t j = k + 1; j < count; ++j) spine.push_back((*spine_)[j]);
        }
        count_ends(spine);
        spine_ = std::make_shared<Spine>(std::move(spine));
    }

    void push_back(T value) { insert(size(), std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args) {
        push_back(T(std::forward<Args>(args)...));
        return mut(size() - 1);
    }

    void erase(std::size_t i) {
        if (i >= size()) return;
        own_spine();
        Spine& spine = *spine_;
        const auto [k, offset] = locate(i);
        Leaf& leaf = *own_leaf(k);
        leaf.erase(leaf.begin() + static_cast<std::ptrdiff_t>(offset));
        for (std::size_t j = k; j < spine.size(); ++j) --spine[j].end;
        if (leaf.empty()) spine.erase(spine.begin() + static_cast<std::ptrdiff_t>(k));
        if (spine.empty()) spine_.reset();
    }
    void erase(std::size_t first, std::size_t last) {
        last = std::min(last, size());
        for (std::size_t n = last > first ? last - first : 0; n > 0; --n) erase(first);
    }
    void clear() { spine_.reset(); }

    // Hands each element this list alone holds to `f` (which may move parts
    // out of it), for taking a deep structure apart without recursion.
    template <class F>
    void for_each_owned(F&& f) {
        if (!owns_spine()) return;
        for (Slot& slot : *spine_)
            if (slot.leaf.use_count() == 1)
                for (T& item : *slot.leaf) f(item);
    }

    friend bool operator==(const SharedList& a, const SharedList& b) {
        if (a.spine_ == b.spine_) return true;
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    // The leaf holding index `i` and the index inside it.
    std::pair<std::size_t, std::size_t> locate(std::size_t i) const {
        const Spine& spine = *spine_;
        if (spine.size() == 1) return {0, i};
        const auto it = std::upper_bound(spine.begin(), spine.end(), i,
                                         [](std::size_t v, const Slot& slot) { return v < slot.end; });
        const std::size_t k = static_cast<std::size_t>(it - spine.begin());
        return {k, k == 0 ? i : i - spine[k - 1].end};
    }

    void own_spine() {
        if (!spine_)
            spine_ = std::make_shared<Spine>();
        else if (spine_.use_count() != 1)
            spine_ = std::make_shared<Spine>(*spine_);
    }
    Leaf* own_leaf(std::size_t k) {
        std::shared_ptr<Leaf>& leaf = (*spine_)[k].leaf;
        if (leaf.use_count() != 1) leaf = std::make_shared<Leaf>(*leaf);
        return leaf.get();
    }

    // Cuts an oversized leaf in two; a list that cannot get the memory keeps
    // the one large leaf, which is as correct.
    void split(std::size_t k) {
        try {
            Spine& spine = *spine_;
            spine.reserve(spine.size() + 1);
            Leaf& leaf = *spine[k].leaf;
            const std::size_t half = leaf.size() / 2;
            auto second = std::make_shared<Leaf>(std::make_move_iterator(leaf.begin() + static_cast<std::ptrdiff_t>(half)),
                                                 std::make_move_iterator(leaf.end()));
            leaf.resize(half);
            const std::size_t end = spine[k].end;
            spine[k].end = end - second->size();
            spine.insert(spine.begin() + static_cast<std::ptrdiff_t>(k) + 1, Slot{std::move(second), end});
        } catch (const std::bad_alloc&) {
        }
    }

    static void push_leaves(Spine& spine, std::vector<T> items) {
        if (items.size() < 2 * kLeaf) {
            spine.push_back({std::make_shared<Leaf>(std::move(items)), 0});
            return;
        }
        for (std::size_t at = 0; at < items.size(); at += kLeaf) {
            const std::size_t end = std::min(items.size(), at + kLeaf);
            auto leaf = std::make_shared<Leaf>();
            leaf->reserve(end - at);
            for (std::size_t j = at; j < end; ++j) leaf->push_back(std::move(items[j]));
            spine.push_back({std::move(leaf), 0});
        }
    }

    static void count_ends(Spine& spine) {
        std::size_t end = 0;
        for (Slot& slot : spine) slot.end = end += slot.leaf->size();
    }

    void append_leaves(std::vector<T> items) {
        Spine spine;
        push_leaves(spine, std::move(items));
        count_ends(spine);
        spine_ = std::make_shared<Spine>(std::move(spine));
    }

    std::shared_ptr<Spine> spine_;
};

} // namespace quillary
