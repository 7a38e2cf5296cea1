#pragma once
// Long lists at the cost of the rows in view: rows out of view are not drawn
// but stepped over at the heights they had when last drawn (rows never drawn
// are guessed), and the row that holds a widget in use is drawn wherever it
// lies, or ImGui would drop the widget (an edit, a held button, an open
// picker) the first frame it went unseen.
//
//     struct Rows { toolkit::RowHeights heights; toolkit::HeldRow<std::size_t> held; };
//     Rows& rows = toolkit::memory().get_or_insert<Rows>(key);
//     rows.heights.resize(count);
//     const std::optional<std::size_t> held = rows.held.take();
//     const auto kept = [&](std::size_t begin, std::size_t end) { return held && *held >= begin && *held < end; };
//     const toolkit::RowView view = toolkit::RowView::current();
//     for (std::size_t i = 0; i < count;) {
//         const float top = ImGui::GetCursorScreenPos().y;
//         const toolkit::RowRun run = rows.heights.run_out_of_view(i, top, view, line_height, kept);
//         if (run.end > i) { toolkit::step_over(run.height); i = run.end; continue; }
//         const toolkit::RowWatch watch;
//         draw_row(i);
//         if (watch.took_widget()) rows.held.hold(i);
//         rows.heights.set(i, ImGui::GetCursorScreenPos().y - top);
//         ++i;
//     }

#include "toolkit/text_edit.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace toolkit {

// The span rows must meet to be drawn: what the window's clip rectangle
// shows, reaching a margin further at both ends.
class RowView {
public:
    // Nothing is shown.
    RowView() = default;
    // The current window's, reaching `margin` beyond each edge.
    static RowView current(float margin = 0.0f);

    // A row `height` tall from `top` lies wholly outside the span.
    bool outside(float top, float height) const { return top + height <= top_ || top >= bottom_; }
    // A row ending at `bottom` lies wholly above the span.
    bool above(float bottom) const { return bottom <= top_; }
    // Part of the span from `top` to `bottom` is not shown (margins aside).
    bool cut_off(float top, float bottom) const { return top < shown_top_ || bottom > shown_bottom_; }

private:
    float shown_top_ = 0.0f;
    float shown_bottom_ = 0.0f;
    float top_ = 0.0f;
    float bottom_ = 0.0f;
};

// A run of rows stepped over: they end before `end` and are `height` tall.
struct RowRun {
    std::size_t end = 0;
    float height = 0.0f;
};

// The heights of a list's rows as last drawn. Sums per block of rows let a
// run of thousands be measured without visiting each row.
class RowHeights {
public:
    static constexpr std::size_t block = 128;

    std::size_t size() const { return heights_.size(); }
    // Keeps the heights of rows that stay; new rows are unknown.
    void resize(std::size_t count);

    bool known(std::size_t row) const { return heights_[row] > 0.0f; }
    // The row's height, or `estimate` for a row never drawn (nor guessed).
    float height(std::size_t row, float estimate) const { return known(row) ? heights_[row] : estimate; }
    void set(std::size_t row, float height);

    // The rows [first, first + block) of a block that starts at `first`.
    float block_height(std::size_t first, float estimate) const {
        const std::size_t b = first / block;
        return known_[b] + static_cast<float>(unknown_[b]) * estimate;
    }

    // The rows from `first` on that lie wholly outside `view` when laid out
    // from `top`: the run ends at the list's end, at a row in view, or at a
    // row that must be drawn (`kept(begin, end)`: one of the rows [begin, end)
    // is). A row with no height is taken at `guess`: either one height for
    // all such rows (float), or a function guess(row) that may remember its
    // guess with set() so that it stays put until the row is drawn.
    template <class Guess, class Kept>
    RowRun run_out_of_view(std::size_t first, float top, const RowView& view, Guess&& guess, Kept&& kept);

private:
    void recount(std::size_t b);

    std::vector<float> heights_; // 0: never drawn
    std::vector<float> known_;   // per block: the sum of the drawn rows' heights
    std::vector<std::uint32_t> unknown_; // per block: rows never drawn
};

// Steps over rows not drawn: one item of their extent keeps the scroll range
// and everything below where it would be.
void step_over(float height);

// Watches one row as it is drawn: made just before the row, asked after it.
class RowWatch {
public:
    RowWatch();
    // A widget in the row became active, or the row drew a popup (an open
    // picker): the row holds a widget in use.
    bool took_widget() const;
    // The row took the widget in this very frame, by a click or by Tab.
    bool just_took_widget() const;

private:
    bool active_before_;
    int popups_before_;
};

// The row that holds a widget in use, kept by a list between frames: drawn
// wherever it lies as long as the widget stays in use (widget_in_use).
template <class Row>
class HeldRow {
public:
    // At the start of a pass: the row to draw wherever it lies, if any. The
    // pass then finds the holder afresh (hold).
    std::optional<Row> take() {
        std::optional<Row> row = std::exchange(row_, std::nullopt);
        if (!widget_in_use()) row.reset();
        return row;
    }
    // The row that took a widget in this pass (RowWatch::took_widget).
    void hold(Row row) { row_ = std::move(row); }
    const std::optional<Row>& row() const { return row_; }

private:
    std::optional<Row> row_;
};

// Scrolls the current window (and windows around it) just enough to show
// the span from `top` to `bottom`; never sideways.
void scroll_into_view(float top, float bottom);

template <class Guess, class Kept>
RowRun RowHeights::run_out_of_view(std::size_t first, float top, const RowView& view, Guess&& guess, Kept&& kept) {
    constexpr bool uniform = std::is_arithmetic_v<std::remove_cvref_t<Guess>>;
    const std::size_t count = heights_.size();
    float run = 0.0f;
    std::size_t end = first;
    // Long lists make this the loop that runs most: keep it tight. Whole
    // blocks where their height is known, row by row near the view and the
    // kept rows.
    while (end < count) {
        if (end % block == 0 && end + block <= count && (uniform || unknown_[end / block] == 0) &&
            !kept(end, end + block)) {
            float height;
            if constexpr (uniform)
                height = block_height(end, static_cast<float>(guess));
            else
                height = known_[end / block];
            if (view.outside(top + run, height)) {
                run += height;
                end += block;
                continue;
            }
        }
        float height = heights_[end];
        if (!(height > 0.0f)) {
            if constexpr (uniform)
                height = static_cast<float>(guess);
            else
                height = guess(end);
        }
        if (kept(end, end + 1) || !view.outside(top + run, height)) break;
        run += height;
        ++end;
    }
    return RowRun{end, run};
}

} // namespace toolkit
