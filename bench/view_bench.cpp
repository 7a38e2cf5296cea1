// One frame of the document view, from ImGui's new frame to its render, with
// no renderer, in a display 1000 × 900 points. The cost should follow the
// rows in view, not the length of the document.
//
//   Entries:     one list of the document's own entries (100 or 100,000),
//                at the top or scrolled to the end (second argument 1)
//   FirstFrame:  the first frame of 10,000 sections (100 × 99 nested), each
//                with three entries: nothing measured yet
//   LongValue:   a row whose value is one line of 100 MB, shown; then with
//                its part opened for editing (argument 1); and the first
//                frame that shows it

#include "quillary/render.hpp"

#include "toolkit/harness.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace {

class ViewFrame {
public:
    explicit ViewFrame(quillary::Document document)
        : document_(std::move(document)),
          harness_([this] { draw(); }, toolkit::HarnessOptions{.display_size = {1000, 900}}) {}

    void frame() { harness_.frame(); }
    // Lets the rows be measured, then scrolls to the end when asked.
    void settle(bool at_end) {
        harness_.frames(3);
        if (!at_end) return;
        harness_.move_to({500, 450});
        harness_.scroll({0.0f, -1.0e7f});
        harness_.frames(3);
    }

    // Opens the long value of the document's second row for editing.
    void open_long_value() {
        const std::string edit = quillary::entry_mark("document.edit", {}, 1);
        if (!harness_.has_mark(edit)) return;
        harness_.click(harness_.center(edit));
        harness_.frames(3);
    }

private:
    void draw() {
        auto commands = quillary::document_ui(document_, schema_, base_);
        benchmark::DoNotOptimize(commands);
    }

    quillary::Document document_;
    quillary::Schema schema_ = quillary::Schema::from_string("");
    std::optional<std::filesystem::path> base_;
    toolkit::Harness harness_;
};

quillary::Document own_entries(std::int64_t count) {
    quillary::Document document;
    for (std::int64_t i = 0; i < count; ++i)
        document.entries.push_back({"key" + std::to_string(i), "value of entry " + std::to_string(i)});
    return document;
}

void Entries(benchmark::State& state) {
    ViewFrame view(own_entries(state.range(0)));
    view.settle(state.range(1) != 0);
    for (auto _ : state) view.frame();
}
BENCHMARK(Entries)->Args({100, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

quillary::Document nested_sections(int roots, int children) {
    const auto entries = [](const std::string& name) {
        std::vector<quillary::Entry> list;
        for (int i = 0; i < 3; ++i) list.push_back({"key" + std::to_string(i), "value in " + name});
        return list;
    };
    quillary::Document document;
    for (int r = 0; r < roots; ++r) {
        const std::string name = "section " + std::to_string(r);
        quillary::Section root(name, entries(name));
        for (int c = 0; c < children; ++c) {
            const std::string child = name + "." + std::to_string(c);
            root.sections.push_back(quillary::Section(child, entries(child)));
        }
        document.sections.push_back(std::move(root));
    }
    return document;
}

void FirstFrame(benchmark::State& state) {
    const quillary::Document document = nested_sections(100, 99);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<ViewFrame>(document);
        state.ResumeTiming();
        view->frame();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

quillary::Document long_value() {
    quillary::Document document;
    document.entries.push_back({"short", "a value"});
    document.entries.push_back({"long", std::string(100u << 20, 'x')});
    return document;
}

void LongValue(benchmark::State& state) {
    ViewFrame view(long_value());
    view.settle(false);
    if (state.range(0) != 0) view.open_long_value();
    for (auto _ : state) view.frame();
}
BENCHMARK(LongValue)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first frame that shows it looks at the whole value once.
void LongValueFirstFrame(benchmark::State& state) {
    const quillary::Document document = long_value();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<ViewFrame>(document);
        state.ResumeTiming();
        view->frame();
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LongValueFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
