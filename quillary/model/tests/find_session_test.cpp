#include "quillary/find_session.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quillary {
namespace {

using Clock = Finder::Clock;
constexpr Clock::time_point no_hurry = Clock::time_point::max();
constexpr Clock::time_point no_time = Clock::time_point::min();

FindRequest query(std::string text) {
    FindRequest request;
    request.query = std::move(text);
    return request;
}

FindRequest step_by(int step) {
    FindRequest request;
    request.step = step;
    return request;
}

TEST(QuillaryFindSession, WalksTheMatchesFromTheFirstFound) {
    const Document d = Document::from_string("k x\n# a\n\nk x\n# b\n\nx 1\n");
    FindSession find;
    EXPECT_FALSE(find.step(query("x"), d, no_hurry).reveal) << "closed, it does nothing";
    find.open();
    EXPECT_TRUE(find.wants_keyboard());

    const FindStep first = find.step(query("x"), d, no_hurry);
    EXPECT_TRUE(first.reveal);
    EXPECT_EQ(find.current(), 0u);
    EXPECT_FALSE(find.wants_keyboard());
    for (const auto& [step, expected] : {std::pair{+1, 1u}, {+1, 2u}, {+1, 0u}, {-1, 2u}, {-1, 1u}}) {
        EXPECT_TRUE(find.step(step_by(step), d, no_hurry).reveal);
        EXPECT_EQ(find.current(), expected) << step;
    }
    EXPECT_EQ(find.current_hit(), (FindHit{{0}, FindHit::Part::Value, 0}));

    // A match already current stays so while the document is searched again.
    find.restart();
    EXPECT_FALSE(find.step({}, d, no_hurry).reveal);
    EXPECT_EQ(find.current(), 1u);

    // Closing takes the field's last text (Escape puts back what it held).
    FindRequest close = query("k");
    close.close = true;
    find.step(close, d, no_hurry);
    EXPECT_FALSE(find.is_open());
    EXPECT_EQ(find.count(), 0u);
    EXPECT_FALSE(find.current());
    // Opened again, the query finds its first match again.
    find.open();
    EXPECT_TRUE(find.step({}, d, no_hurry).reveal);
    EXPECT_EQ(find.query(), "k");
    EXPECT_EQ(find.current_hit(), (FindHit{{}, FindHit::Part::Key, 0}));
}

// The narrowed copy is made from the document as it is at each step: after
// a change, from the sections the last finished search found until the new
// one finishes, so that an edit made in it lands where it was shown.
TEST(QuillaryFindSession, NarrowedCopyIsNeverOfAnOlderDocument) {
    std::string text = "# a\n\nk 1\n# b\n\nk x\n";
    for (int i = 0; i < 40; ++i) text += "# f\n\nk y\n";
    const Document before = Document::from_string(text);
    Document after_removal = before;
    apply(after_removal, command::RemoveSection{{0}});

    FindSession find;
    find.open();
    FindRequest narrow = query("x");
    narrow.narrow = true;
    EXPECT_TRUE(find.step(narrow, after_removal, no_hurry).narrowed_moved);
    ASSERT_NE(find.narrowed(), nullptr);
    EXPECT_EQ(find.narrowed()->document.sections[0].name, "b");

    // The removal is undone: a is back where b was, and the search has only
    // begun when the copy is next shown.
    find.follow(1);
    const FindStep undone = find.step({}, before, no_time);
    ASSERT_TRUE(find.searching());
    EXPECT_FALSE(undone.narrowed_moved) << "the same places, of the document as it is";
    const Narrowed& shown = *find.narrowed();
    EXPECT_EQ(shown.document.sections[0].name, "a");
    Document edited = before;
    apply(edited, *shown.carry_over(command::SetKey{{0}, 0, "ks"}));
    EXPECT_EQ(edited.sections[0].entries[0].key(), "ks");
    EXPECT_EQ(edited.sections[1].entries[0].key(), "k");

    // Once the search has finished, b shows in a's place.
    EXPECT_TRUE(find.step({}, before, no_hurry).narrowed_moved);
    EXPECT_EQ(find.narrowed()->document.sections[0].name, "b");
    EXPECT_EQ(find.narrowed()->original({0}), arbolet::NodePath{1});
    // Searching again what did not move moves nothing.
    find.restart();
    EXPECT_FALSE(find.step({}, before, no_hurry).narrowed_moved);

    // Without narrowing, or closed, there is no copy to show.
    FindRequest whole;
    whole.narrow = false;
    find.step(whole, before, no_hurry);
    EXPECT_EQ(find.narrowed(), nullptr);
}

} // namespace
} // namespace quillary
