// What one edit costs the lifecycle layer: the commit that records the undo
// step and the publishing of the new value to the file's shared record, for
// documents of 100 KB to 100 MB. Also the memory each undo step adds,
// with every step kept, as a user's edits keep them.

#include "process_memory.hpp"
#include "quillary/document.hpp"
#include "stowhold/shared.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

namespace {

using Shared = stowhold::SharedDocument<quillary::Document>;

// A document of about `bytes` bytes: top-level sections holding two nested
// levels, twenty entries each.
std::string document_text(std::size_t bytes) {
    std::string out;
    out.reserve(bytes + 4096);
    for (std::size_t s = 0; out.size() < bytes; ++s) {
        const int depth = 1 + static_cast<int>(s % 3);
        out.append(static_cast<std::size_t>(depth), '#');
        out += " section " + std::to_string(s) + "\n\n";
        for (int e = 0; e < 20; ++e)
            out += "key" + std::to_string(e) + " value " + std::to_string(s * 20 + e) + " with some words\n";
    }
    return out;
}

// A document shared through the store, as a tab holds it (no file behind it).
Shared open_shared(stowhold::DocumentStore& store, std::size_t bytes) {
    auto handle = store.open("/nonexistent-bench-folder/doc.txt", document_text(bytes));
    auto shared = Shared::open(std::move(handle));
    if (!shared) std::abort();
    return std::move(shared).value();
}

// Changes the value of one entry in the middle of the document, to a text
// that differs from the last one.
void edit_one_entry(Shared& doc, std::size_t n) {
    doc.edit([n](auto& d) {
        auto& sections = d.value_mut().sections;
        sections.mut(sections.size() / 2).entries.mut(5).set_value("edited " + std::to_string(n));
    });
}

// One edit and its commit, with the history kept growing as it does while
// someone edits: the per-step memory is the heap the history holds after the
// run, divided by its steps (the budget trims the oldest steps once full).
void CommitAndPublish(benchmark::State& state) {
    stowhold::DocumentStore store;
    Shared doc = open_shared(store, static_cast<std::size_t>(state.range(0)));
    ::malloc_trim(0);
    const double heap_before = bench::heap_bytes();
    const double resident_before = bench::resident_bytes();
    std::size_t n = 0;
    for (auto _ : state) {
        edit_one_entry(doc, ++n); // the edit command, published at once
        doc.edit([](auto& d) { d.commit(); }); // the commit at the end of the frame
    }
    const auto& history = doc.document().history();
    const double steps = static_cast<double>(history.size() - 1);
    state.counters["steps_kept"] = steps;
    state.counters["history_MB"] = static_cast<double>(history.weight()) / (1 << 20);
    state.counters["heap_per_kept_step_MB"] = (bench::heap_bytes() - heap_before) / steps / (1 << 20);
    state.counters["rss_per_kept_step_MB"] = (bench::resident_bytes() - resident_before) / steps / (1 << 20);
    state.counters["doc_MB"] = static_cast<double>(doc.document().value_text().size()) / (1 << 20);
}

// The memory each undo step adds, over steps that all stay in the history:
// the heap and the resident set after each of them, from one document.
void UndoStepMemory(benchmark::State& state) {
    stowhold::DocumentStore store;
    Shared doc = open_shared(store, static_cast<std::size_t>(state.range(0)));
    constexpr int kSteps = 8;
    ::malloc_trim(0);
    const double heap_before = bench::heap_bytes();
    const double resident_before = bench::resident_bytes();
    std::size_t n = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            edit_one_entry(doc, ++n);
            doc.edit([](auto& d) { d.commit(); });
        }
    }
    const double steps = static_cast<double>(doc.document().history().size() - 1);
    if (steps != static_cast<double>(n)) state.SkipWithError("the budget dropped steps: the figure would hide them");
    state.counters["steps"] = steps;
    state.counters["heap_per_step_MB"] = (bench::heap_bytes() - heap_before) / steps / (1 << 20);
    state.counters["rss_per_step_MB"] = (bench::resident_bytes() - resident_before) / steps / (1 << 20);
    state.counters["history_weight_per_step_MB"] =
        static_cast<double>(doc.document().history().weight()) / (steps + 1) / (1 << 20);
    state.counters["doc_MB"] = static_cast<double>(doc.document().value_text().size()) / (1 << 20);
}

} // namespace

BENCHMARK(CommitAndPublish)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(UndoStepMemory)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Arg(100 << 20)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
