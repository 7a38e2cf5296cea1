// Typing into one value of a large document through the editor's own state,
// the way a frame does it: the outside world is followed, the field's text
// arrives as one command per character, and the edits are committed once
// when the field is let go. Reports the slowest keystroke, the commit and the
// memory the twenty keystrokes and their one undo step added; alone on the
// file, and with a second tab on it that follows every keystroke. No window.

#include "read_all.hpp"
#include "process_memory.hpp"
#include "scratch.hpp"

#include "quillary/editor_app.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <thread>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void TypeIntoOneValue(benchmark::State& state) {
    static bench::Scratch scratch("quillary-typing-bench");
    const fs::path file = scratch.document_file(static_cast<std::size_t>(state.range(0)));
    constexpr int kKeys = 20;
    double slowest = 0, total = 0, commit_ms = 0, heap_added = 0, resident_added = 0, doc_bytes = 0;
    double key_faults = 0, commit_faults = 0, open_heap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<fs::path> paths{file};
        // The second tab under another spelling of the path: one record.
        if (state.range(1) == 2) paths.push_back(file.parent_path() / "." / file.filename());
        ::malloc_trim(0);
        // With the journal, each keystroke's frame also keeps the work, its
        // clock running 300 ms a key: the typing outlasts the longest wait,
        // so a journal is started while it goes on.
        const bool journal = state.range(2) == 1;
        std::optional<quillary::JournalOptions> journals;
        if (journal) journals = quillary::JournalOptions{scratch.dir / "state" / "quillary", {}};
        auto frame_clock = quillary::JournalKeeper::Clock::now();
        const double heap_before_open = bench::heap_bytes();
        quillary::EditorApp app(paths, {}, {}, journals);
        if (!quillary::testing::read_all(app)) std::abort();
        open_heap = bench::heap_bytes() - heap_before_open;
        app.select(0);
        const quillary::Tab& tab = *app.active_tab();
        doc_bytes = static_cast<double>(fs::file_size(file));
        const std::size_t middle = tab.document().sections.size() / 2;
        quillary::command::SetValue set{{middle}, 5, std::string(tab.document().sections[middle].entries[5].value())};
        app.follow_outside_changes();
        const double heap_before = bench::heap_bytes();
        const double resident_before = bench::resident_bytes();
        const double faults_before = bench::page_faults();
        state.ResumeTiming();
        for (int key = 0; key < kKeys; ++key) {
            const auto start = Clock::now();
            app.follow_outside_changes();
            set.value += static_cast<char>('a' + key % 26);
            app.apply({set});
            if (journal) app.keep_journals(frame_clock += std::chrono::milliseconds(300));
            const double took = ms_since(start);
            slowest = std::max(slowest, took);
            total += took;
        }
        const double faults_typing = bench::page_faults();
        const auto start = Clock::now();
        app.follow_outside_changes();
        app.commit();
        if (journal) app.keep_journals(frame_clock += std::chrono::milliseconds(300));
        commit_ms = ms_since(start);
        key_faults = (faults_typing - faults_before) / kKeys;
        commit_faults = bench::page_faults() - faults_typing;
        state.PauseTiming();
        heap_added = bench::heap_bytes() - heap_before;
        resident_added = bench::resident_bytes() - resident_before;
        if (!tab.is_modified()) state.SkipWithError("the typing left the tab clean");
        if (journal) {
            for (int i = 0; i < 600 && app.journals_busy(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                app.keep_journals(frame_clock += std::chrono::seconds(2));
            }
            if (app.journals_busy()) state.SkipWithError("the work was not kept");
        }
        for (std::size_t i = 0; i < app.tab_count(); ++i)
            if (app.tab(i).document().sections[middle].entries[5].value() != set.value)
                state.SkipWithError("the typing did not reach every tab");
        state.ResumeTiming();
    }
    state.counters["doc_MB"] = doc_bytes / (1 << 20);
    state.counters["open_heap_per_file_byte"] = open_heap / doc_bytes;
    state.counters["slowest_key_ms"] = slowest;
    state.counters["mean_key_ms"] = total / kKeys / static_cast<double>(state.iterations());
    state.counters["commit_ms"] = commit_ms;
    state.counters["faults_per_key"] = key_faults;
    state.counters["commit_faults"] = commit_faults;
    state.counters["heap_added_MB"] = heap_added / (1 << 20);
    state.counters["rss_added_MB"] = resident_added / (1 << 20);
}

} // namespace

// Megabytes, tabs on the file.
BENCHMARK(TypeIntoOneValue)
    ->ArgNames({"MB", "tabs", "journal"})
    ->Args({10, 1, 0})
    ->Args({100, 1, 0})
    ->Args({10, 2, 0})
    ->Args({100, 2, 0})
    ->Args({10, 1, 1})
    ->Args({100, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK_MAIN();
