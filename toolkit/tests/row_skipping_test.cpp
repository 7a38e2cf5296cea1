#include "toolkit/row_skipping.hpp"

#include "toolkit/context.hpp"
#include "toolkit/harness.hpp"
#include "toolkit/memory.hpp"

#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace toolkit {
namespace {

TEST(ToolkitRowHeights, BlocksSumTheirRowsThroughChangesAndResizes) {
    RowHeights heights;
    heights.resize(300);
    EXPECT_FLOAT_EQ(heights.block_height(0, 10.0f), 128 * 10.0f) << "rows never drawn count at the estimate";
    heights.set(5, 30.0f);
    heights.set(130, 7.0f);
    EXPECT_FLOAT_EQ(heights.block_height(0, 10.0f), 30.0f + 127 * 10.0f);
    EXPECT_FLOAT_EQ(heights.block_height(128, 10.0f), 7.0f + 127 * 10.0f);
    heights.set(5, 44.0f);
    EXPECT_FLOAT_EQ(heights.block_height(0, 10.0f), 44.0f + 127 * 10.0f) << "a row drawn again replaces its height";
    heights.set(5, 0.0f);
    EXPECT_FLOAT_EQ(heights.block_height(0, 10.0f), 128 * 10.0f);
    heights.set(5, 44.0f);
    heights.set(1, 12.0f);

    heights.resize(600);
    EXPECT_FLOAT_EQ(heights.height(5, 10.0f), 44.0f) << "rows that stay keep their heights";
    EXPECT_FALSE(heights.known(599));
    EXPECT_FLOAT_EQ(heights.block_height(128, 10.0f), 7.0f + 127 * 10.0f);
    heights.resize(3);
    EXPECT_EQ(heights.size(), 3u);
    EXPECT_FLOAT_EQ(heights.block_height(0, 10.0f), 12.0f + 2 * 10.0f) << "the last block counts only its rows";
}

// Rows `heights` tall (plus the item spacing) in a region 300 × 200, drawn
// through row skipping, or all of them for reference. Rows never drawn are
// taken `guess_height` tall, or guessed one by one at their true height. Each
// row is a button that opens a popup when clicked.
class RowList {
public:
    enum class Guess { None, Uniform, PerRow };

    RowList(std::vector<float> heights, Guess guess, float guess_height = 0.0f)
        : heights_(std::move(heights)), guess_(guess), guess_height_(guess_height), harness([this] { draw(); }) {
        harness.frames(3);
    }

    void scroll_to(float y) {
        scroll_ = y;
        harness.frames(3);
    }

    struct Drawn {
        float top = 0.0f;
        bool active = false;
    };
    std::map<std::size_t, Drawn> drawn; // in the latest frame
    std::map<std::size_t, int> guesses; // calls of the per-row guess, all frames
    std::optional<std::size_t> popup_row;
    float scroll_max = 0.0f;
    float clip_top = 0.0f;
    float clip_bottom = 0.0f;

private:
    struct Rows {
        RowHeights heights;
        HeldRow<std::size_t> held;
    };

    void draw() {
        ImGui::BeginChild("list", ImVec2(300, 200));
        if (scroll_) ImGui::SetScrollY(*scroll_);
        scroll_.reset();
        const ImRect clip = ImGui::GetCurrentWindow()->ClipRect;
        clip_top = clip.Min.y;
        clip_bottom = clip.Max.y;
        drawn.clear();
        popup_row.reset();
        if (guess_ == Guess::None) {
            for (std::size_t i = 0; i < heights_.size(); ++i) row(i);
        } else {
            skipping();
        }
        scroll_max = ImGui::GetScrollMaxY();
        ImGui::EndChild();
    }

    void skipping() {
        Rows& rows = memory().get_or_insert<Rows>(derive_id(current_id(), "rows"));
        rows.heights.resize(heights_.size());
        const std::optional<std::size_t> held = rows.held.take();
        const auto kept = [&](std::size_t begin, std::size_t end) { return held && *held >= begin && *held < end; };
        const auto guess = [&](std::size_t i) {
            ++guesses[i];
            const float height = heights_[i] + ImGui::GetStyle().ItemSpacing.y;
            rows.heights.set(i, height);
            return height;
        };
        const float uniform = guess_height_ + ImGui::GetStyle().ItemSpacing.y;
        const RowView view = RowView::current();
        for (std::size_t i = 0; i < heights_.size();) {
            const float top = ImGui::GetCursorScreenPos().y;
            const RowRun run = guess_ == Guess::Uniform
                                   ? rows.heights.run_out_of_view(i, top, view, uniform, kept)
                                   : rows.heights.run_out_of_view(i, top, view, guess, kept);
            if (run.end > i) {
                step_over(run.height);
                i = run.end;
                continue;
            }
            const RowWatch watch;
            row(i);
            if (watch.took_widget()) rows.held.hold(i);
            rows.heights.set(i, ImGui::GetCursorScreenPos().y - top);
            ++i;
        }
    }

    void row(std::size_t i) {
        ImGui::PushID(static_cast<int>(i));
        drawn[i].top = ImGui::GetCursorScreenPos().y;
        if (ImGui::Button("row", ImVec2(100, heights_[i]))) ImGui::OpenPopup("menu");
        drawn[i].active = ImGui::IsItemActive();
        mark("row" + std::to_string(i));
        if (ImGui::BeginPopup("menu")) {
            popup_row = i;
            ImGui::TextUnformatted("menu");
            ImGui::EndPopup();
        }
        ImGui::PopID();
    }

    std::vector<float> heights_;
    Guess guess_;
    float guess_height_;
    std::optional<float> scroll_;

public:
    Harness harness;
};

TEST(ToolkitRowSkipping, DrawsTheRowsInViewWhereDrawingEveryRowWould) {
    // Rows never drawn taken at one height (all rows alike) or guessed row by
    // row; either way the guess is right, so every place is known at once.
    // 2000 rows span many blocks and end in a part of one.
    std::vector<float> alike(2000, 20.0f);
    std::vector<float> varied;
    for (std::size_t i = 0; i < 2000; ++i) varied.push_back(20.0f + static_cast<float>(i % 3) * 10.0f);
    struct Case {
        const char* name;
        const std::vector<float>& heights;
        RowList::Guess guess;
        float guess_height;
    };
    for (const Case& c : {Case{"uniform", alike, RowList::Guess::Uniform, 20.0f},
                          Case{"per row", varied, RowList::Guess::PerRow, 0.0f}}) {
        SCOPED_TRACE(c.name);
        RowList all(c.heights, RowList::Guess::None);
        RowList skipping(c.heights, c.guess, c.guess_height);
        const float spacing = ImGui::GetStyle().ItemSpacing.y;
        EXPECT_NEAR(skipping.scroll_max, all.scroll_max, 0.05f) << "the scroll range is the whole list's";
        for (const float scroll : {0.0f, 12345.5f, all.scroll_max}) {
            SCOPED_TRACE(scroll);
            all.scroll_to(scroll);
            skipping.scroll_to(scroll);
            std::size_t in_view = 0;
            for (const auto& [i, reference] : all.drawn) {
                const float bottom = reference.top + c.heights[i] + spacing;
                const bool visible = bottom > all.clip_top && reference.top < all.clip_bottom;
                ASSERT_EQ(skipping.drawn.contains(i), visible) << "row " << i;
                if (!visible) continue;
                ++in_view;
                EXPECT_NEAR(skipping.drawn[i].top, reference.top, 0.05f) << "row " << i;
            }
            EXPECT_GT(in_view, 3u);
            EXPECT_EQ(skipping.drawn.size(), in_view);
        }
        for (const auto& [i, calls] : skipping.guesses) EXPECT_EQ(calls, 1) << "a guess stays put: row " << i;
    }
}

TEST(ToolkitRowSkipping, KeepsTheRowHoldingAWidgetInUseWhereverItLies) {
    RowList list(std::vector<float>(500, 20.0f), RowList::Guess::Uniform, 20.0f);
    // A press held while the list scrolls away stays a press.
    list.harness.move_to(list.harness.center("row2"));
    list.harness.press();
    list.harness.frames(2);
    ASSERT_TRUE(list.drawn[2].active);
    list.scroll_to(5000.0f);
    ASSERT_FALSE(list.drawn.contains(3));
    ASSERT_TRUE(list.drawn.contains(2));
    EXPECT_TRUE(list.drawn[2].active);
    list.harness.release();
    list.harness.frames(2);
    EXPECT_FALSE(list.drawn.contains(2)) << "let go, the row is stepped over again";

    // A popup opened from a row stays open while the row is out of view.
    list.scroll_to(0.0f);
    list.harness.click(list.harness.center("row4"));
    ASSERT_EQ(list.popup_row, 4u);
    list.scroll_to(5000.0f);
    EXPECT_TRUE(list.drawn.contains(4));
    EXPECT_EQ(list.popup_row, 4u);
    list.harness.click({700.0f, 550.0f}); // outside the popup
    list.harness.frames(2);
    EXPECT_FALSE(list.popup_row);
    EXPECT_FALSE(list.drawn.contains(4));
}

} // namespace
} // namespace toolkit
