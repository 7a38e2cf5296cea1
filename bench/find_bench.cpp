// Finding a word in a generated 100 MB document the way the editor does: in
// slices of 4 ms, one per frame. Reports the time to the first match, to the
// full count, and the longest slice (each must stay well inside a frame).
// Then the copy narrowed to the sections with a match of a common word: made
// when a search has finished, and made again from the changed document after
// each edit in the narrowed view, while the next search runs.

#include "quillary/find.hpp"
#include "quillary/narrowed.hpp"
#include "sample_document.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

using Clock = quillary::Finder::Clock;

const quillary::Document& hundred_megabytes() {
    static const quillary::Document document = [] {
        std::string text;
        std::size_t sections = 1000;
        while ((text = bench::sample_text(sections)).size() < 100u * 1024 * 1024) sections *= 2;
        return quillary::Document::from_string(text);
    }();
    return document;
}

void find(benchmark::State& state, const char* word) {
    const quillary::Document& document = hundred_megabytes();
    for (auto _ : state) {
        quillary::Finder finder;
        finder.start(word, false);
        const auto start = Clock::now();
        double first_ms = -1.0, longest_ms = 0.0;
        int slices = 0;
        bool done = false;
        while (!done) {
            const auto slice = Clock::now();
            done = finder.advance(document, slice + std::chrono::milliseconds(4));
            const auto end = Clock::now();
            ++slices;
            longest_ms = std::max(longest_ms, std::chrono::duration<double, std::milli>(end - slice).count());
            if (first_ms < 0 && !finder.hits().empty())
                first_ms = std::chrono::duration<double, std::milli>(end - start).count();
        }
        const double total_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.counters["first_match_ms"] = first_ms;
        state.counters["full_count_ms"] = total_ms;
        state.counters["longest_slice_ms"] = longest_ms;
        state.counters["slices"] = slices;
        state.counters["matches"] = static_cast<double>(finder.count());
    }
}

const std::vector<quillary::FindHit>& common_word_hits() {
    static const std::vector<quillary::FindHit> hits = [] {
        quillary::Finder finder;
        finder.start("value", false);
        finder.advance(hundred_megabytes(), Clock::time_point::max());
        return finder.hits();
    }();
    return hits;
}

void narrowed_from_the_search(benchmark::State& state) {
    const quillary::Document& document = hundred_megabytes();
    const std::vector<quillary::FindHit>& hits = common_word_hits();
    std::size_t sections = 0;
    for (auto _ : state) sections = quillary::Narrowed::of(document, hits).paths.size();
    state.counters["sections"] = static_cast<double>(sections);
}

void narrowed_again_after_an_edit(benchmark::State& state) {
    const quillary::Document& document = hundred_megabytes();
    const quillary::Narrowed narrowed = quillary::Narrowed::of(document, common_word_hits());
    for (auto _ : state) benchmark::DoNotOptimize(narrowed.again(document));
    state.counters["sections"] = static_cast<double>(narrowed.paths.size());
}

} // namespace

BENCHMARK(narrowed_from_the_search)->Unit(benchmark::kMillisecond);
BENCHMARK(narrowed_again_after_an_edit)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(find, common_word, "value")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(find, rare_word, "zzq")->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
