// The shared list of one flat list of entries (a file with no headers, a log):
// what the first change after a copy costs (an undo step), in time and in
// bytes allocated, and how fast it is built, walked and indexed.

#include "quillary/document.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

std::atomic<std::size_t> allocated{0};
std::atomic<std::size_t> allocations{0};

} // namespace

// Every allocation of this program is counted, so a step's bytes are measured
// rather than computed. The compiler, not knowing these replace its own, takes
// free() of what they return for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    allocated.fetch_add(n, std::memory_order_relaxed);
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using quillary::Entry;
using List = quillary::SharedList<Entry>;

std::vector<Entry> entries(std::size_t n) {
    std::vector<Entry> items;
    items.reserve(n);
    for (std::size_t i = 0; i < n; ++i) items.emplace_back("k", std::to_string(i));
    return items;
}

// One list per size, kept for all the benchmarks of that size.
const List& flat(std::size_t n) {
    static std::size_t made = 0;
    static List list;
    if (made != n) {
        list = List();
        list = List(entries(n));
        made = n;
    }
    return list;
}

std::vector<std::size_t> random_indices(std::size_t n) {
    std::mt19937_64 rng(42);
    std::vector<std::size_t> at(4096);
    for (std::size_t& i : at) i = rng() % n;
    return at;
}

struct Counted {
    std::size_t bytes = allocated.load();
    std::size_t count = allocations.load();
    void report(benchmark::State& state) const {
        const double steps = static_cast<double>(state.iterations());
        state.counters["bytes_per_step"] = static_cast<double>(allocated.load() - bytes) / steps;
        state.counters["allocs_per_step"] = static_cast<double>(allocations.load() - count) / steps;
    }
};

// An undo step: the list is copied, one element changed, and the copy later
// dropped (its own nodes freed).
void FirstChangeAfterCopy(benchmark::State& state) {
    const List& list = flat(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::size_t> at = random_indices(list.size());
    std::size_t k = 0;
    const Counted counted;
    for (auto _ : state) {
        List step = list;
        step.mut(at[k++ % at.size()]).set_value("changed");
        benchmark::DoNotOptimize(step.identity());
    }
    counted.report(state);
}

// The same with an entry inserted, which changes sizes along the way.
void FirstInsertAfterCopy(benchmark::State& state) {
    const List& list = flat(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::size_t> at = random_indices(list.size());
    std::size_t k = 0;
    const Counted counted;
    for (auto _ : state) {
        List step = list;
        step.insert(at[k++ % at.size()], Entry("k", "new"));
        benchmark::DoNotOptimize(step.identity());
    }
    counted.report(state);
}

void Iterate(benchmark::State& state) {
    const List& list = flat(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const Entry& e : list) sum += e.value().size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}

void Index(benchmark::State& state) {
    const List& list = flat(static_cast<std::size_t>(state.range(0)));
    const std::vector<std::size_t> at = random_indices(list.size());
    for (auto _ : state) {
        std::size_t sum = 0;
        for (std::size_t i : at) sum += list[i].value().size();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * at.size()));
}

// Building from the entries a reading collected, as the reader does.
void Build(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::size_t bytes = 0, count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Entry> items = entries(n);
        const std::size_t bytes_before = allocated.load(), count_before = allocations.load();
        state.ResumeTiming();
        List list(std::move(items));
        benchmark::DoNotOptimize(list.identity());
        state.PauseTiming();
        bytes += allocated.load() - bytes_before;
        count += allocations.load() - count_before;
        { List gone = std::move(list); }
        state.ResumeTiming();
    }
    state.counters["bytes_per_element"] = static_cast<double>(bytes) / static_cast<double>(state.iterations() * n);
    state.counters["allocs_per_element"] = static_cast<double>(count) / static_cast<double>(state.iterations() * n);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

} // namespace

// Sizes from small to large one after the other, so each list is made once.
BENCHMARK(FirstChangeAfterCopy)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstInsertAfterCopy)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Iterate)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Index)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstChangeAfterCopy)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstInsertAfterCopy)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Iterate)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Index)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstChangeAfterCopy)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstInsertAfterCopy)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Iterate)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Index)->Arg(10'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(Build)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Build)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
