// Saving a large document after one edit, through the editor's own state
// (the text rendered, the backup, the write and its flush), beside copying
// the same file and flushing the copy, as `cp` and `sync` would. No window.

#include "read_all.hpp"
#include "scratch.hpp"

#include "quillary/editor_app.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bench::Scratch& scratch() {
    static bench::Scratch s("quillary-save-bench");
    return s;
}

void set_seconds(benchmark::State& state, Clock::time_point start) {
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
}

// The editor on the sample file of `megabytes`, once it has read it.
quillary::EditorApp editor_on_sample(std::int64_t megabytes) {
    quillary::EditorApp app({scratch().document_file(static_cast<std::size_t>(megabytes))});
    if (!quillary::testing::read_all(app)) std::abort();
    app.select(0);
    return app;
}

// One edit, then the save timed. `settled`: as a person saves, the last save
// seconds old and the editor having looked at the file since, as every frame
// does, so that its stamp vouches for what it holds.
void save_after_one_edit(benchmark::State& state, bool settled) {
    const fs::path file = scratch().document_file(static_cast<std::size_t>(state.range(0)));
    quillary::EditorApp app = editor_on_sample(state.range(0));
    const std::size_t middle = app.active_tab()->document().sections.size() / 2;
    int n = 0;
    for (auto _ : state) {
        if (settled) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            app.follow_outside_changes();
        }
        app.apply({quillary::command::SetValue{{middle}, 3, "edited " + std::to_string(n++)}});
        app.commit();
        const auto start = Clock::now();
        app.save();
        set_seconds(state, start);
        if (app.is_modified()) state.SkipWithError("the save did not happen");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}

void SaveAfterOneEdit(benchmark::State& state) { save_after_one_edit(state, false); }
void SaveAfterOneEditSettled(benchmark::State& state) { save_after_one_edit(state, true); }

// The yardstick: the kernel copies the file (copy_file_range, as cp does)
// and the copy is flushed to the disk, as a save's write is.
void CopyFileAndFlush(benchmark::State& state) {
    const fs::path file = scratch().document_file(static_cast<std::size_t>(state.range(0)));
    const fs::path copy = scratch().dir / "copy.txt";
    for (auto _ : state) {
        const auto start = Clock::now();
        fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
        const int fd = ::open(copy.c_str(), O_RDONLY);
        if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("could not flush the copy");
        if (fd >= 0) ::close(fd);
        set_seconds(state, start);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(file)));
}

BENCHMARK(CopyFileAndFlush)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveAfterOneEdit)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SaveAfterOneEditSettled)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CopyFileAndFlush)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
