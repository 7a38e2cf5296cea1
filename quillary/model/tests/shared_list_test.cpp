#include "quillary/shared_list.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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

    // Emptied lists hold nothing, whatever they were built from.
    b.erase(0, b.size());
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.identity(), nullptr);
    EXPECT_EQ(SharedList<int>(std::vector<int>{}).identity(), nullptr);
    EXPECT_EQ(a.size(), 1000u);
}

} // namespace
