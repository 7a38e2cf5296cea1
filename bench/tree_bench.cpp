// One frame of the tree widget, from ImGui's new frame to its render, with
// no renderer: every node expanded and holding a body of 10 text rows, in a
// scrolling region 800 points high. A tree of 10,000 nodes beside one of 100:
// the cost should follow the rows in view, not the size of the tree.
//
//   Tree:  roots with children (100 × 100 nodes, or 10 × 10)
//   Flat:  one list of roots (10,000 or 100)
//   the argument is the scroll position in percent of the content

#include "arbolet/hierarchy.hpp"

#include "toolkit/harness.hpp"

#include <imgui_internal.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Node {
    std::string name;
    std::vector<std::string> lines;
    std::vector<Node> children;
};

} // namespace

template <>
struct arbolet::NodeTraits<Node> {
    static const std::string& name(const Node& n) { return n.name; }
    static const std::vector<Node>& children(const Node& n) { return n.children; }
    static std::vector<Node>& children_mut(Node& n) { return n.children; }
    static bool accepts_children(const Node&) { return true; }
};

namespace {

Node make_node(std::string name) {
    Node node{std::move(name), {}, {}};
    for (int line = 0; line < 10; ++line)
        node.lines.push_back("key" + std::to_string(line) + "  value of " + node.name);
    return node;
}

// `roots` roots with `children` children each.
std::vector<Node> make_tree(int roots, int children) {
    std::vector<Node> tree;
    for (int r = 0; r < roots; ++r) {
        Node root = make_node("section " + std::to_string(r));
        for (int c = 0; c < children; ++c) root.children.push_back(make_node(root.name + "." + std::to_string(c)));
        tree.push_back(std::move(root));
    }
    return tree;
}

class TreeFrame {
public:
    explicit TreeFrame(std::vector<Node> roots)
        : roots_(std::move(roots)),
          harness_([this] { draw(); }, toolkit::HarnessOptions{.display_size = {1000, 900}}) {
        settings_.id = toolkit::make_id("bench tree");
        settings_.depth_colors = {{108, 182, 255}, {141, 219, 140}, {240, 183, 47}, {210, 168, 255},
                                  {118, 227, 234}};
    }

    // Draws a few frames, then scrolls to `percent` of the content (as far
    // as it is known: rows never drawn are guessed).
    void settle(double percent) {
        harness_.frames(3);
        scroll_ = static_cast<float>(percent / 100.0) * max_scroll_;
        harness_.frames(3);
    }

    void frame() { harness_.frame(); }
    std::size_t bodies() const { return bodies_; }

private:
    void draw() {
        if (scroll_) {
            ImGui::SetNextWindowScroll(ImVec2(0.0f, *scroll_));
            scroll_.reset();
        }
        ImGui::BeginChild("region", ImVec2(0.0f, 800.0f));
        bodies_ = 0;
        auto changes = settings_.show(roots_, [this](const Node& node, const arbolet::NodePath&) {
            ++bodies_;
            for (const std::string& line : node.lines) ImGui::TextUnformatted(line.c_str());
        });
        benchmark::DoNotOptimize(changes);
        max_scroll_ = ImGui::GetScrollMaxY();
        ImGui::EndChild();
    }

    std::vector<Node> roots_;
    arbolet::Hierarchy settings_;
    std::optional<float> scroll_;
    float max_scroll_ = 0.0f;
    std::size_t bodies_ = 0;
    toolkit::Harness harness_;
};

void run(benchmark::State& state, std::vector<Node> roots) {
    TreeFrame tree(std::move(roots));
    tree.settle(static_cast<double>(state.range(0)));
    for (auto _ : state) tree.frame();
    state.counters["bodies drawn"] = static_cast<double>(tree.bodies());
}

void Tree10000(benchmark::State& state) { run(state, make_tree(100, 99)); }
void Tree100(benchmark::State& state) { run(state, make_tree(10, 9)); }
void Flat10000(benchmark::State& state) { run(state, make_tree(10000, 0)); }
void Flat100(benchmark::State& state) { run(state, make_tree(100, 0)); }

BENCHMARK(Tree100)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(Tree10000)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(Flat100)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(Flat10000)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

// The first frame of a tree of 10,000 nodes never drawn before.
void FirstFrame10000(benchmark::State& state) {
    const std::vector<Node> roots = make_tree(100, 99);
    for (auto _ : state) {
        state.PauseTiming();
        auto tree = std::make_unique<TreeFrame>(roots);
        state.ResumeTiming();
        tree->frame();
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstFrame10000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
