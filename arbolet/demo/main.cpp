// A small program for trying the tree widget by hand: a sample tree of topics
// with a note in each body, the widget's settings to switch, and the changes
// it reports applied after every frame (listed at the bottom).
//
//   arbolet-demo            the sample tree
//   arbolet-demo --big      10,000 topics, to feel how scrolling holds up
//   arbolet-demo --deep     a chain 2,000 topics deep

#include "arbolet/hierarchy.hpp"
#include "arbolet/node.hpp"

#include "toolkit/fonts.hpp"
#include "toolkit/shell.hpp"

#include <imgui_stdlib.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Keeps a tree of topics by value, lets the widget draw it, and turns the edits the widget reports
// into changes to that tree. `NodeTraits<Topic>` tells the widget how to read a topic, and
// `sample`, `big` and `deep` build the trees to start from. In each frame `Demo::ui` draws the
// settings first, then the tree, and passes the returned changes one by one through `describe` for
// the log and `apply` for the data. Nodes are addressed by paths of child indices, so `apply`
// looks its paths up afresh for each change.
struct Topic {
    std::string name;
    std::string note;
    std::vector<Topic> children;
};

} // namespace

// The unnamed namespace is closed around this because a template may only be specialised from a
// namespace that encloses it.
template <>
struct arbolet::NodeTraits<Topic> {
    // Returned by reference because the drawing code keeps a `string_view` of the result; a
    // temporary string would leave that view dangling.
    static const std::string& name(const Topic& t) { return t.name; }
    static const std::vector<Topic>& children(const Topic& t) { return t.children; }
    static std::vector<Topic>& children_mut(Topic& t) { return t.children; }
    static bool accepts_children(const Topic&) { return true; }
};

namespace {

using arbolet::NodePath;

// Covers the cases worth trying: three levels of nesting, empty notes, leaves and an empty name.
// Positions give the paths, so Tomatoes is [1,0,0].
std::vector<Topic> sample() {
    return {
        {"Introduction", "why this exists", {}},
        {"Garden",
         "what grows where",
         {{"Vegetables", "", {{"Tomatoes", "sunny side", {}}, {"Beans", "", {}}, {"Leeks", "", {}}}},
          {"Herbs", "by the door", {{"Basil", "", {}}, {"Thyme", "", {}}}},
          {"Trees", "", {}}}},
        {"Kitchen", "", {{"Recipes", "", {{"Soup", "", {}}, {"Bread", "overnight", {}}}}, {"Tools", "", {}}}},
        {"", "a topic without a name", {}},
        {"Notes", "", {}},
    };
}

// 100 sections with 99 children each: 100 + 100 × 99 = 10,000 topics.
std::vector<Topic> big() {
    std::vector<Topic> roots;
    for (int r = 0; r < 100; ++r) {
        Topic root{"Section " + std::to_string(r), "note " + std::to_string(r), {}};
        for (int c = 0; c < 99; ++c)
            root.children.push_back({root.name + "." + std::to_string(c), "note", {}});
        roots.push_back(std::move(root));
    }
    return roots;
}

// Builds from the innermost topic outwards, since each topic holds its children by value. The loop
// wraps levels 1998 down to 0 around "Level 1999", which makes 2,000 in all.
std::vector<Topic> deep() {
    Topic chain{"Level 1999", "", {}};
    for (int level = 1999; level-- > 0;) chain = Topic{"Level " + std::to_string(level), "", {std::move(chain)}};
    std::vector<Topic> roots;
    roots.push_back(std::move(chain));
    return roots;
}

// The path must not be empty; `apply` returns on an empty path before each call.
NodePath parent_of(NodePath path) {
    path.pop_back();
    return path;
}

// {1, 0, 2} becomes "[1,0,2]", and the empty path, which stands for the root list, becomes "[]".
std::string text(const NodePath& path) {
    std::string out = "[";
    for (std::size_t i = 0; i < path.size(); ++i) out += (i ? "," : "") + std::to_string(path[i]);
    return out + "]";
}

std::string describe(const arbolet::Change& change) {
    namespace c = arbolet::change;
    if (auto* x = std::get_if<c::Insert>(&change)) return "Insert into " + text(x->parent) + " at " + std::to_string(x->index);
    if (auto* x = std::get_if<c::Move>(&change))
        return "Move " + text(x->from) + " into " + text(x->to) + " at " + std::to_string(x->index);
    if (auto* x = std::get_if<c::Swap>(&change)) return "Swap " + text(x->a) + " and " + text(x->b);
    if (auto* x = std::get_if<c::Remove>(&change)) return "Remove " + text(x->path);
    if (auto* x = std::get_if<c::Dissolve>(&change)) return "Dissolve " + text(x->path);
    if (auto* x = std::get_if<c::Rename>(&change)) return "Rename " + text(x->path) + " to \"" + x->name + "\"";
    // Reached only when none of the six alternatives matched, so a new kind of change shows up in
    // the log as "?" until it gets a line above.
    return "?";
}

// Applies one change; a change whose paths no longer resolve does nothing.
void apply(std::vector<Topic>& roots, const arbolet::Change& change) {
    namespace c = arbolet::change;
    if (auto* x = std::get_if<c::Insert>(&change)) {
        // An index past the end is clamped, so the topic is appended instead.
        if (auto* list = arbolet::children_at_mut(roots, x->parent))
            list->insert(list->begin() + static_cast<std::ptrdiff_t>(std::min(x->index, list->size())),
                         Topic{"New topic", "", {}});
    } else if (auto* x = std::get_if<c::Move>(&change)) {
        // A target inside the moved subtree would disappear with it at the erase below, so the
        // move is refused before anything is touched.
        if (x->from.empty() || !arbolet::can_move_into(x->from, x->to)) return;
        const NodePath parent = parent_of(x->from);
        const std::size_t at = x->from.back();
        auto* source = arbolet::children_at_mut(roots, parent);
        // Both ends are looked up before the first modification, so a move that fails here leaves
        // the tree as it was.
        if (!source || at >= source->size() || !arbolet::children_at_mut(roots, x->to)) return;
        // `to` and `index` count positions before the node is taken out.
        NodePath to = x->to;
        std::size_t index = x->index;
        // In the same list, taking the node out shifts later gaps down by one: moving 0 to gap 2
        // in A B C D inserts at 1 and gives B A C D.
        if (to == parent && at < index) --index;
        // The target may also lie below a later sibling of the moved node, which shifts too: with
        // `from` [0], `to` [2,1] becomes [1,1].
        if (to.size() > parent.size() && arbolet::contains(parent, to) && to[parent.size()] > at)
            --to[parent.size()];
        Topic moving = std::move((*source)[at]);
        source->erase(source->begin() + static_cast<std::ptrdiff_t>(at));
        // Looked up again because the erase moves later siblings, so a pointer taken earlier could
        // refer to the wrong list.
        auto* target = arbolet::children_at_mut(roots, to);
        target->insert(target->begin() + static_cast<std::ptrdiff_t>(std::min(index, target->size())),
                       std::move(moving));
    } else if (auto* x = std::get_if<c::Swap>(&change)) {
        Topic* a = arbolet::node_at_mut(roots, x->a);
        Topic* b = arbolet::node_at_mut(roots, x->b);
        // Swapping whole topics carries notes and children along with the names. Two nodes where
        // one contains the other cannot change places this way, hence the `can_swap` check.
        if (a && b && arbolet::can_swap(x->a, x->b)) std::swap(*a, *b);
    } else if (auto* x = std::get_if<c::Remove>(&change)) {
        if (x->path.empty()) return;
        auto* list = arbolet::children_at_mut(roots, parent_of(x->path));
        if (list && x->path.back() < list->size())
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(x->path.back()));
    } else if (auto* x = std::get_if<c::Dissolve>(&change)) {
        if (x->path.empty()) return;
        auto* list = arbolet::children_at_mut(roots, parent_of(x->path));
        if (!list || x->path.back() >= list->size()) return;
        const auto at = list->begin() + static_cast<std::ptrdiff_t>(x->path.back());
        // The children are taken out first, because erasing the topic destroys whatever it still
        // holds.
        std::vector<Topic> contents = std::move(at->children);
        // `erase` returns the position after the removed topic, so the children take its place in
        // order: dissolving B in A, B{x, y}, C gives A, x, y, C.
        list->insert(list->erase(at), std::make_move_iterator(contents.begin()),
                     std::make_move_iterator(contents.end()));
    } else if (auto* x = std::get_if<c::Rename>(&change)) {
        if (Topic* topic = arbolet::node_at_mut(roots, x->path)) topic->name = x->name;
    }
}

class Demo final : public toolkit::App {
public:
    explicit Demo(std::vector<Topic> roots) : roots_(std::move(roots)) {}

    void ui(toolkit::Frame& frame) override {
        frame.set_title("arbolet demo");
        // Drawn before the tree, so a switched setting or a newly loaded tree shows in this same
        // frame.
        settings_ui();
        ImGui::SameLine();
        ImGui::BeginGroup();
        // Room for the log's heading and its seven lines, with one line to spare; the negative
        // child height below leaves that much free under the tree.
        const float log_height = ImGui::GetTextLineHeightWithSpacing() * 9.0f;
        ImGui::BeginChild("tree", ImVec2(0.0f, -log_height), true);
        // A copy per frame, so that the id and the selection pointer set next never end up in
        // `settings_`.
        arbolet::Hierarchy tree = settings_;
        tree.id = toolkit::derive_id(toolkit::current_id(), "topics");
        tree.selection = lend_selection_ ? &selection_ : nullptr;
        // The changes are collected here and applied after the call, because drawing holds
        // references into the child lists that an edit would invalidate.
        const std::vector<arbolet::Change> changes = tree.show(roots_, [](const Topic& topic, const NodePath&) {
            // Notes are read-only here: the tree's own edits are the point.
            if (!topic.note.empty()) ImGui::TextDisabled("%s", topic.note.c_str());
        });
        ImGui::EndChild();
        for (const arbolet::Change& change : changes) {
            // Logged whether or not `apply` can still resolve the paths, so the log shows what the
            // tree reported, not what took effect.
            log_.push_front(describe(change));
            apply(roots_, change);
        }
        while (log_.size() > 7) log_.pop_back();
        log_ui();
        ImGui::EndGroup();
    }

private:
    void settings_ui() {
        ImGui::BeginChild("settings", ImVec2(230.0f, 0.0f), true);
        {
            toolkit::FontScope heading(toolkit::TextStyle::Heading);
            ImGui::TextUnformatted("Tree");
        }
        // ImGui's radio buttons write to an int, so the values 0, 1 and 2 below must stay in step
        // with the enumerators of `arbolet::Editing`.
        int editing = static_cast<int>(settings_.editing);
        ImGui::RadioButton("Full", &editing, 0);
        ImGui::RadioButton("No swap", &editing, 1);
        ImGui::RadioButton("Read only", &editing, 2);
        settings_.editing = static_cast<arbolet::Editing>(editing);
        ImGui::Separator();
        ImGui::Checkbox("Insert gaps", &settings_.insert_gaps);
        ImGui::Checkbox("Renamable", &settings_.renamable);
        ImGui::Checkbox("Every node collapsible", &settings_.always_collapsible);
        ImGui::Checkbox("Open by default", &settings_.default_open);
        ImGui::Checkbox("Depth colours", &colors_);
        // Rebuilt each frame from `colors_`. An empty list means the theme's text colour; with
        // five entries, depth 5 starts again at the first.
        settings_.depth_colors.clear();
        if (colors_)
            settings_.depth_colors = {{108, 182, 255}, {141, 219, 140}, {240, 183, 47}, {210, 168, 255},
                                      {118, 227, 234}};
        ImGui::Separator();
        ImGui::Checkbox("Lend a selection (keys)", &lend_selection_);
        ImGui::Checkbox("Multi-select", &settings_.multi_select);
        if (lend_selection_) {
            ImGui::TextWrapped("Arrows move, Alt+arrows restructure, F2 renames, Delete removes, "
                               "Escape clears.");
            // The flag is cleared once counted, otherwise one activation would be counted again in
            // each following frame.
            if (selection_.activated) ++activations_;
            selection_.activated = false;
            ImGui::Text("Selected: %zu", selection_.selected_paths().size());
            // The temporary string from `text` lives until the end of this statement, long enough
            // for `c_str()` to be used here.
            ImGui::Text("Primary: %s", selection_.primary() ? text(*selection_.primary()).c_str() : "none");
            ImGui::Text("Activated: %d", activations_);
        }
        ImGui::Separator();
        if (ImGui::Button("Sample")) roots_ = sample();
        ImGui::SameLine();
        if (ImGui::Button("10,000")) roots_ = big();
        ImGui::SameLine();
        if (ImGui::Button("Deep")) roots_ = deep();
        ImGui::EndChild();
    }

    void log_ui() {
        ImGui::TextDisabled("Changes, latest first:");
        // Printed unformatted because a rename puts typed text in the line, and a percent sign in
        // it must not be read as a format.
        for (const std::string& line : log_) ImGui::TextUnformatted(line.c_str());
    }

    std::vector<Topic> roots_;
    arbolet::Hierarchy settings_;
    // Kept here even while it is not lent, so switching lending back on returns to the same
    // object.
    arbolet::Selection selection_;
    bool lend_selection_ = true;
    bool colors_ = true;
    int activations_ = 0;
    // Newest first; `ui` trims it to seven entries from the back.
    std::deque<std::string> log_;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<Topic> roots = sample();
    // The last recognised option wins, so "--big --deep" gives the deep chain; unknown arguments
    // are ignored.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--big") == 0) roots = big();
        if (std::strcmp(argv[i], "--deep") == 0) roots = deep();
    }
    auto error = toolkit::run_shell("arbolet demo", {}, [&](toolkit::CreationContext&) {
        // Moves `roots` out of `main`, so the factory can hand over the tree just once.
        return std::make_unique<Demo>(std::move(roots));
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->text.c_str());
        return 1;
    }
    return 0;
}
