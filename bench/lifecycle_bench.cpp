// What one edit costs the lifecycle layer: the commit that records the undo
// step and the publishing of the new text to the file's shared record, for
// documents of 100 KB, 1 MB and 10 MB. Also the memory each undo step adds.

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
        sections[sections.size() / 2].entries[5].value = "edited " + std::to_string(n);
    });
}

void CommitAndPublish(benchmark::State& state) {
    stowhold::DocumentStore store;
    Shared doc = open_shared(store, static_cast<std::size_t>(state.range(0)));
    std::size_t n = 0;
    for (auto _ : state) {
        edit_one_entry(doc, ++n); // the edit command, published at once
        doc.edit([](auto& d) { d.commit(); }); // the commit at the end of the frame
        if (n % 8 == 0) {
            // Keep the history short so that memory stays bounded.
            state.PauseTiming();
            doc.edit([](auto& d) { d.adopt(d.value()); });
            state.ResumeTiming();
        }
    }
    state.counters["doc_bytes"] = static_cast<double>(doc.document().value_text().size());
}

void UndoStepMemory(benchmark::State& state) {
    stowhold::DocumentStore store;
    Shared doc = open_shared(store, static_cast<std::size_t>(state.range(0)));
    constexpr int kSteps = 8;
    double per_step = 0;
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        doc.edit([](auto& d) { d.adopt(d.value()); });
        edit_one_entry(doc, ++n);
        doc.edit([](auto& d) { d.commit(); });
        ::malloc_trim(0);
        const auto before = ::mallinfo2();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) {
            edit_one_entry(doc, ++n);
            doc.edit([](auto& d) { d.commit(); });
        }
        state.PauseTiming();
        const auto after = ::mallinfo2();
        per_step = (static_cast<double>(after.uordblks + after.hblkhd) -
                    static_cast<double>(before.uordblks + before.hblkhd)) /
                   kSteps;
        state.ResumeTiming();
    }
    state.counters["undo_step_bytes"] = per_step;
    state.counters["doc_bytes"] = static_cast<double>(doc.document().value_text().size());
}

} // namespace

BENCHMARK(CommitAndPublish)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(UndoStepMemory)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
