// Reading and writing a document of about 50 MB (100,000 sections, two million
// entries), and md4c parsing the same bytes with empty callbacks as a yardstick.

#include "sample_document.hpp"

#include <benchmark/benchmark.h>
#include <md4c.h>

namespace {

const std::string& text() {
    static const std::string t = bench::sample_text(100000);
    return t;
}

// As a file is opened: the bytes read are held shared, and the document
// keeps them.
void Read(benchmark::State& state) {
    static const auto shared = std::make_shared<const std::string>(text());
    const std::string& bytes = *shared;
    for (auto _ : state) {
        auto doc = quillary::Document::load(shared);
        benchmark::DoNotOptimize(doc);
        state.PauseTiming(); // freeing the tree is not reading it
        { auto gone = std::move(doc); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void Write(benchmark::State& state) {
    const auto doc = quillary::Document::load(text());
    for (auto _ : state) {
        std::string out = doc->store(text().size()); // sized from the text read, as a save is
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

// The writer alone: the same text into a buffer whose pages are already
// mapped, so the figure leaves out what the kernel charges for fresh memory.
void WriteIntoWarmBuffer(benchmark::State& state) {
    const auto doc = quillary::Document::load(text());
    std::string out;
    out.reserve(text().size() + 64);
    for (auto _ : state) {
        out.clear();
        for (const auto& e : doc->entries) (((out += e.key()) += ' ') += e.value()) += '\n';
        for (const auto& s : doc->sections) quillary::write_section(out, s, 1);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

int block(MD_BLOCKTYPE, void*, void*) { return 0; }
int span(MD_SPANTYPE, void*, void*) { return 0; }
int text_cb(MD_TEXTTYPE, const MD_CHAR*, MD_SIZE, void*) { return 0; }

void Md4cParse(benchmark::State& state) {
    const std::string& bytes = text();
    MD_PARSER parser{};
    parser.enter_block = block;
    parser.leave_block = block;
    parser.enter_span = span;
    parser.leave_span = span;
    parser.text = text_cb;
    for (auto _ : state) {
        int rc = md_parse(bytes.data(), static_cast<MD_SIZE>(bytes.size()), &parser, nullptr);
        benchmark::DoNotOptimize(rc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

BENCHMARK(Read)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Write)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(WriteIntoWarmBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(Md4cParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
