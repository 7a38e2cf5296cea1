#include "quillary/shared_list.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <numeric>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace {

// How many allocations of this test program may still succeed before each
// one fails; none ever fails while negative.
std::atomic<long> allocations_left{-1};

} // namespace

// Every allocation of the program goes through here, so that a test can make
// them fail. The compiler, not knowing these replace its own, takes free() of
// what they return for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    long left = allocations_left.load(std::memory_order_relaxed);
    while (left >= 0) {
        if (left == 0) throw std::bad_alloc();
        if (allocations_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) break;
    }
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using quillary::SharedList;

std::vector<std::string> contents(const SharedList<std::string>& list) {
    std::vector<std::string> out(list.begin(), list.end());
    // Indexing must agree with iterating.
    std::vector<std::string> indexed;
    for (std::size_t i = 0; i < list.size(); ++i) indexed.push_back(list[i]);
    EXPECT_EQ(indexed, out);
    return out;
}

// Random edits of a list, checked against a plain vector doing the same, with
// copies taken along the way that must keep what they held when taken.
TEST(QuillarySharedList, EditsMatchAVectorAndNeverReachACopy) {
    std::mt19937 rng(7);
    SharedList<std::string> list;
    std::vector<std::string> model;
    std::vector<std::pair<SharedList<std::string>, std::vector<std::string>>> copies;
    int serial = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::size_t at = model.empty() ? 0 : rng() % (model.size() + 1);
        switch (rng() % 8) {
        case 0:
        case 1:
        case 2: {
            const std::string v = std::to_string(serial++);
            list.insert(at, v);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), v);
            break;
        }
        case 3: {
            // Sometimes many at once, past the size of a leaf.
            std::vector<std::string> many(rng() % 8 == 0 ? 130 + rng() % 100 : rng() % 5);
            for (std::string& v : many) v = std::to_string(serial++);
            list.insert(at, many);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), many.begin(), many.end());
            break;
        }
        case 4:
        case 5:
            if (at < model.size()) {
                list.erase(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        case 6:
            if (at < model.size()) {
                list.mut(at) += "*";
                model[at] += "*";
            }
            break;
        default:
            if (step % 4 == 0) copies.emplace_back(list, model);
            break;
        }
        ASSERT_EQ(list.size(), model.size()) << step;
    }
    EXPECT_EQ(contents(list), model);
    ASSERT_GT(model.size(), 300u); // grew past several leaves
    for (const auto& [copy, held] : copies) ASSERT_EQ(contents(copy), held);
}

TEST(QuillarySharedList, CopiesShareUntilChanged) {
    std::vector<int> items(1000);
    for (int i = 0; i < 1000; ++i) items[static_cast<std::size_t>(i)] = i;
    SharedList<int> a(items);
    SharedList<int> b = a;
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_FALSE(a.owns_spine());

    b.mut(500) = -1;
    EXPECT_NE(a.identity(), b.identity());
    EXPECT_EQ(a[500], 500);
    EXPECT_EQ(b[500], -1);
    // Only the changed leaf is b's own; the others are still a's too.
    std::size_t own = 0;
    for (std::size_t k = 0; k < b.leaf_count(); ++k) own += b.owns_leaf(k);
    EXPECT_EQ(own, 1u);
    EXPECT_FALSE(a == b);
    b.mut(500) = 500;
    EXPECT_TRUE(a == b);
    // b now holds its path alone, and changes it in place.
    const void* path = b.identity();
    b.mut(501) = -1;
    b.insert(502, 7);
    b.erase(502);
    EXPECT_EQ(b.identity(), path);

    // Emptied lists hold nothing, whatever they were built from.
    b.erase(0, b.size());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.identity(), nullptr);
    EXPECT_EQ(SharedList<int>(std::vector<int>{}).identity(), nullptr);
    EXPECT_EQ(a.size(), 1000u);
}

// Lists deep enough for three levels of inner nodes, edited at random through
// the list and its kept copies alike, each checked against a vector of its
// own: through iterators, indexing, leaf by leaf and by leaf number.
TEST(QuillarySharedList, DeepListsAndTheirCopiesMatchTheirVectors) {
    using List = SharedList<int>;
    struct Kept {
        List list;
        std::vector<int> model;
    };
    std::mt19937 rng(11);
    const auto below = [&](std::size_t n) { return n == 0 ? std::size_t{0} : rng() % n; };
    const auto check = [](const Kept& k, const char* when) {
        ASSERT_EQ(k.list.size(), k.model.size()) << when;
        ASSERT_TRUE(std::equal(k.list.begin(), k.list.end(), k.model.begin(), k.model.end())) << when;
        for (std::size_t i = 0; i < k.model.size(); i += 1 + k.model.size() / 500) ASSERT_EQ(k.list[i], k.model[i]) << when;
        std::vector<int> walked;
        k.list.for_each_leaf([&](std::span<const int> leaf) {
            ASSERT_FALSE(leaf.empty()) << when;
            walked.insert(walked.end(), leaf.begin(), leaf.end());
        });
        ASSERT_EQ(walked, k.model) << when;
        std::vector<int> numbered;
        for (std::size_t leaf = 0; leaf < k.list.leaf_count(); ++leaf) {
            const std::span<const int> items = k.list.leaf(leaf);
            numbered.insert(numbered.end(), items.begin(), items.end());
        }
        ASSERT_EQ(numbered, k.model) << when;
    };

    int serial = 0;
    const auto fresh = [&](std::size_t n) {
        std::vector<int> v(n);
        for (int& x : v) x = serial++;
        return v;
    };
    std::vector<Kept> kept{{List(fresh(300000)), {}}};
    kept[0].model = kept[0].list.to_vector();
    // More than 64 * 64 leaves: a root, two levels of inner nodes, leaves.
    ASSERT_GT(kept[0].list.leaf_count(), 64u * 64u);

    for (int step = 0; step < 6000; ++step) {
        if (step % 100 == 0) kept.push_back(kept.back());
        // Mostly the newest list, sometimes an older copy.
        Kept& k = rng() % 4 == 0 ? kept[below(kept.size())] : kept.back();
        const std::size_t n = k.model.size();
        const std::size_t at = below(n + 1);
        const auto model_at = [&](std::size_t i) { return k.model.begin() + static_cast<std::ptrdiff_t>(i); };
        switch (rng() % 8) {
        case 0:
        case 1:
            k.list.insert(at, serial);
            k.model.insert(model_at(at), serial++);
            break;
        case 2: {
            std::vector<int> many = fresh(rng() % 4 == 0 ? 64 + below(6000) : below(70));
            k.list.insert(at, many);
            k.model.insert(model_at(at), many.begin(), many.end());
            break;
        }
        case 3:
        case 4:
            if (at < n) {
                k.list.erase(at);
                k.model.erase(model_at(at));
            }
            break;
        case 5: {
            // Long runs away, so that nodes empty and join.
            const std::size_t last = std::min(n, at + below(3000));
            k.list.erase(at, last);
            k.model.erase(model_at(at), model_at(last));
            break;
        }
        case 6:
        case 7:
            if (at < n) {
                k.list.mut(at) = -serial;
                k.model[at] = -serial++;
            }
            break;
        default:
            break;
        }
        ASSERT_EQ(k.list.size(), k.model.size()) << step;
        if (step % 500 == 0) check(k, "while editing");
    }
    for (const Kept& k : kept) check(k, "at the end");
    ASSERT_GT(kept.size(), 50u);

    // Emptied one element at a time from both ends, the deepest list shrinks
    // back to nothing, its copies untouched.
    Kept& last = kept.back();
    std::size_t turn = 0;
    while (!last.model.empty()) {
        const std::size_t i = turn++ % 2 == 0 ? 0 : last.model.size() - 1;
        last.list.erase(i);
        last.model.erase(last.model.begin() + static_cast<std::ptrdiff_t>(i));
        if (last.model.size() % 4096 == 0) check(last, "emptying");
    }
    EXPECT_EQ(last.list.identity(), nullptr);
    for (const Kept& k : kept) check(k, "after emptying the last");
}

// Iterators of a deep list move as pointers into an array would.
TEST(QuillarySharedList, IteratorsOfADeepListMoveAnywhere) {
    std::vector<int> model(100000);
    for (std::size_t i = 0; i < model.size(); ++i) model[i] = static_cast<int>(i);
    SharedList<int> list(model);
    // Cut the leaves unevenly, as edits do.
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::size_t at = (i * 7919) % model.size();
        list.insert(at, -1);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), -1);
    }
    std::mt19937 rng(5);
    auto it = list.begin();
    std::ptrdiff_t at = 0;
    for (int step = 0; step < 2000; ++step) {
        const std::ptrdiff_t to = static_cast<std::ptrdiff_t>(rng() % model.size());
        switch (step % 3) {
        case 0:
            it += to - at;
            break;
        case 1:
            it = list.begin() + to;
            break;
        default:
            it = list.end() - (static_cast<std::ptrdiff_t>(model.size()) - to);
            break;
        }
        at = to;
        ASSERT_EQ(*it, model[static_cast<std::size_t>(at)]);
        ASSERT_EQ(it - list.begin(), at);
        if (at > 0) {
            ASSERT_EQ(*std::prev(it), model[static_cast<std::size_t>(at - 1)]);
        }
        ASSERT_EQ(it[0], model[static_cast<std::size_t>(at)]);
    }
    // Walking across every leaf boundary, forwards and back.
    std::vector<int> back;
    for (auto b = list.end(); b != list.begin();) back.push_back(*--b);
    EXPECT_TRUE(std::equal(back.rbegin(), back.rend(), model.begin(), model.end()));
}

// An element whose copy fails, as one does when memory runs out.
struct Brittle {
    static inline int copies_left = -1; // unlimited while negative
    int value = 0;
    Brittle(int v) : value(v) {}
    Brittle(const Brittle& other) : value(other.value) {
        if (copies_left == 0) throw std::bad_alloc();
        if (copies_left > 0) --copies_left;
    }
    Brittle(Brittle&&) noexcept = default;
    Brittle& operator=(const Brittle&) = default;
    Brittle& operator=(Brittle&&) noexcept = default;
    friend bool operator==(const Brittle&, const Brittle&) = default;
};

// A change that fails part way leaves the list as it was and every copy as it
// was: the edit is simply not made.
TEST(QuillarySharedList, AFailedChangeLeavesEveryListAsItWas) {
    std::vector<Brittle> items;
    for (int i = 0; i < 20000; ++i) items.emplace_back(i);
    const SharedList<Brittle> original(items);
    std::mt19937 rng(3);
    int failures = 0;
    for (int step = 0; step < 300; ++step) {
        SharedList<Brittle> list = original;
        const std::size_t at = rng() % (items.size() + 1);
        std::vector<Brittle> many(100, Brittle(-1));
        Brittle::copies_left = static_cast<int>(rng() % 200);
        bool failed = false;
        try {
            switch (step % 4) {
            case 0:
                list.mut(std::min(at, items.size() - 1)).value = -1;
                break;
            case 1:
                list.insert(at, Brittle(-1));
                break;
            case 2:
                list.erase(at);
                break;
            default:
                list.insert(at, std::move(many));
                break;
            }
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        Brittle::copies_left = -1;
        failures += failed;
        if (failed) {
            ASSERT_TRUE(std::equal(list.begin(), list.end(), items.begin(), items.end())) << step;
        }
        ASSERT_TRUE(std::equal(original.begin(), original.end(), items.begin(), items.end())) << step;
    }
    EXPECT_GT(failures, 50);
}

// Each allocation an edit makes fails in turn, the first, the second and so
// on until the edit needs no more: the edit is made whole or not at all,
// copies never change, and whatever a failure left takes further edits. The
// failures a list swallows (a leaf too large that could not be split) leave it
// correct all the same.
TEST(QuillarySharedList, AnEditWhoseAllocationFailsIsMadeWholeOrNotAtAll) {
    using List = SharedList<int>;
    const auto numbers = [](int n) {
        std::vector<int> v(static_cast<std::size_t>(n));
        std::iota(v.begin(), v.end(), 0);
        return v;
    };
    const struct {
        const char* what;
        int size;
        bool copied; // a copy shares every node when the edit begins
        std::function<void(List&)> edit;
    } cases[] = {
        {"a full leaf grows", 100, false, [](List& l) { l.insert(50, -1); }},
        {"a full leaf grows, shared", 100, true, [](List& l) { l.insert(100, -1); }},
        {"a leaf grows too large and splits", 127, false, [](List& l) { l.insert(0, -1); }},
        {"a few at once", 120, false, [&](List& l) { l.insert(7, numbers(40)); }},
        {"an erased leaf keeps its room", 100, false, [](List& l) { l.erase(3), l.insert(90, -1); }},
        {"insert deep, shared", 20000, true, [](List& l) { l.insert(12345, -1); }},
        {"insert deep, own", 20000, false, [](List& l) { l.insert(12345, -1); }},
        {"erase deep, shared", 20000, true, [](List& l) { l.erase(777); }},
        {"change deep, shared", 20000, true, [](List& l) { l.mut(19999) = -1; }},
        {"many at once, shared", 20000, true, [&](List& l) { l.insert(5000, numbers(300)); }},
    };
    for (const auto& c : cases) {
        const std::vector<int> before = numbers(c.size);
        List done(before);
        c.edit(done);
        const std::vector<int> after = done.to_vector();
        for (long fail_at = 0;; ++fail_at) {
            List list(before);
            const List copy = c.copied ? list : List();
            allocations_left = fail_at;
            bool threw = false;
            try {
                c.edit(list);
            } catch (const std::bad_alloc&) {
                threw = true;
            }
            const bool failed = allocations_left.exchange(-1) == 0;
            ASSERT_EQ(list.to_vector(), threw ? before : after) << c.what << ", allocation " << fail_at;
            if (c.copied) {
                ASSERT_EQ(copy.to_vector(), before) << c.what << ", allocation " << fail_at;
            }

            std::vector<int> model = list.to_vector();
            for (int k = 0; k < 300; ++k) {
                const std::size_t at = static_cast<std::size_t>(k * 37) % (model.size() + 1);
                list.insert(at, -k);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), -k);
                if (k % 3 == 0) {
                    list.erase(at / 2);
                    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at / 2));
                }
            }
            ASSERT_EQ(list.to_vector(), model) << c.what << ", allocation " << fail_at;
            list.for_each_leaf([&](std::span<const int> leaf) { ASSERT_FALSE(leaf.empty()) << c.what; });
            if (!failed) break;
        }
    }
}

} // namespace

