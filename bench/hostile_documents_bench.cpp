// How long the editor takes to open and to save files at its limits: 5,000
// nested levels, 100 MB, a line of 10 MB, 1,000,000 one-character entries,
// a file that is no text, and 1,000,000 headers that skip a level (each one a
// warning on standard error). Open is what a tab does with a path (read, load,
// share through the store, start watching); save is Ctrl+S after a one-entry
// edit (render, back up the old file, write and flush the new one). The files
// live in a folder under the system's temporary folder, removed at the end.

#include "read_all.hpp"
#include "hostile_documents.hpp"
#include "quillary/editor_app.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {
namespace fs = std::filesystem;

struct Workspace {
    fs::path dir;
    std::vector<hostile::Sample> samples = hostile::samples();

    Workspace() {
        std::string pattern = (fs::temp_directory_path() / "quillary-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir = pattern;
        // Backups go beside the files, never into the user's own data folder.
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            std::ofstream out(file(i), std::ios::binary);
            out.write(samples[i].bytes.data(), static_cast<std::streamsize>(samples[i].bytes.size()));
        }
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }
    fs::path file(std::size_t i) const { return dir / ("sample" + std::to_string(i) + ".txt"); }
};

Workspace& workspace() {
    static Workspace w;
    return w;
}

void Open(benchmark::State& state) {
    const auto i = static_cast<std::size_t>(state.range(0));
    Workspace& w = workspace();
    state.SetLabel(w.samples[i].name);
    for (auto _ : state) {
        auto app = std::make_unique<quillary::EditorApp>(std::vector<fs::path>{w.file(i)});
        if (!quillary::testing::read_all(*app)) std::abort();
        benchmark::DoNotOptimize(&app->tab(0));
        state.PauseTiming();
        app.reset(); // freeing a large document is not part of opening it
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * w.samples[i].bytes.size()));
}

void Save(benchmark::State& state) {
    const auto i = static_cast<std::size_t>(state.range(0));
    Workspace& w = workspace();
    state.SetLabel(w.samples[i].name);
    quillary::EditorApp app({w.file(i)});
    if (!quillary::testing::read_all(app)) std::abort();
    const quillary::Tab& tab = app.tab(0);
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A different one-entry edit each time, committed as a frame does.
        app.apply({quillary::command::AddEntry{{}}});
        app.apply({quillary::command::SetValue{{}, tab.document().entries.size() - 1, "edit " + std::to_string(++n)}});
        app.commit();
        state.ResumeTiming();
        app.save();
        if (tab.is_modified()) state.SkipWithError("the save failed");
    }
}

void Samples(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 6; ++i) b->Arg(i);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}

BENCHMARK(Open)->Apply(Samples);
BENCHMARK(Save)->Apply(Samples);

} // namespace

BENCHMARK_MAIN();
