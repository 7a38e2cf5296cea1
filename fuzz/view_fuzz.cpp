// Drawing a document through the document view, headless, and scrolling it
// from top to bottom. ImGui's assertions are live in the library we link
// (they abort), so any document or schema that makes ImGui give up is a
// crash; so is anything the sanitizers catch on the way.
//
// The input: one byte of options, then the payload.
//
//   payload         [schema text, 0x1E,] document: the schema as the
//                   schema file of the document's kind.
//   options bit 0   0: the document is text, read as opening a file does;
//                   1: it is a program that builds the tree directly
//                      (build_tree below), for trees no text reads into:
//                      line breaks in values, blanks in keys, names with
//                      surrounding blanks, huge counts from a few bytes.
//   options bits 1-3   where the pointer rests while the view scrolls under
//                      it (none, or over the toggles, the gaps' "+", the
//                      key fields, the values, the row ends), for the hover
//                      paths: row backgrounds, gap markers and their tooltip.
//   options bit 4   draw the view inside an area with a menu bar, as the
//                   editor frame does, rather than straight in the root.

#include "fuzz_check.hpp"
#include "quillary/document.hpp"
#include "quillary/render.hpp"
#include "quillary/schema.hpp"
#include "stowhold/utf8.hpp"
#include "toolkit/harness.hpp"
#include "toolkit/scopes.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using quillary::Document;
using quillary::Schema;
using quillary::Section;

// ImGui reports a failed assertion through the C library's __assert_fail.
// The runs discard the target's standard error, which would lose the
// assertion's text; this one writes it where the sanitizers report, then
// aborts like the original, so libFuzzer still sees a deadly signal.
extern "C" [[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned int line,
                                           const char* function) noexcept {
    char text[1024];
    std::snprintf(text, sizeof text, "assertion failed: %s (%s:%u, %s)", assertion, file, line, function);
    __sanitizer_report_error_summary(text);
    std::abort();
}

namespace {

// Bounds of one input, so that a run stays well under a second. Section
// rows out of view cost little (the tree steps over them), but every entry
// row of a drawn section is laid out in every frame, in view or not, so
// entries are held to fewer.
constexpr std::size_t max_sections = 12000;
constexpr std::size_t max_entries = 1000;
constexpr std::size_t max_depth = 2000;
constexpr std::size_t max_text = 1 << 20;
constexpr int max_frames = 1500;

struct Rows {
    std::size_t sections = 0;
    std::size_t entries = 0;
    bool over() const { return sections > max_sections || entries > max_entries; }
};

Rows rows(const Document& doc) {
    Rows n{0, doc.entries.size()};
    std::vector<const Section*> work;
    for (const Section& s : doc.sections) work.push_back(&s);
    while (!work.empty()) {
        const Section* s = work.back();
        work.pop_back();
        ++n.sections;
        n.entries += s->entries.size();
        for (const Section& c : s->sections) work.push_back(&c);
    }
    return n;
}

// --- building a tree from a program -------------------------------------------

// A tree under construction: the open sections from the outermost in, each
// joined to its parent when it closes.
class Builder {
public:
    Document finish() {
        while (!open_.empty()) close();
        return std::move(doc_);
    }

    bool sections_full() const { return rows_.sections >= max_sections || text_ >= max_text; }
    bool entries_full() const { return rows_.entries >= max_entries || text_ >= max_text; }

    void open(std::string name) {
        if (open_.size() >= max_depth || sections_full()) return;
        count(name);
        open_.emplace_back(std::move(name));
        ++rows_.sections;
    }
    void close() {
        if (open_.empty()) return;
        Section done = std::move(open_.back());
        open_.pop_back();
        (open_.empty() ? doc_.sections : open_.back().sections).push_back(std::move(done));
    }
    void entry(std::string key, std::string value) {
        if (entries_full()) return;
        count(key);
        count(value);
        (open_.empty() ? doc_.entries : open_.back().entries).emplace_back(std::move(key), std::move(value));
        ++rows_.entries;
    }
    // `n` sections with this name and no contents beside each other.
    void siblings(const std::string& name, std::size_t n) {
        for (std::size_t i = 0; i < n && !sections_full(); ++i) {
            open(name);
            close();
        }
    }
    std::size_t depth() const { return open_.size(); }

private:
    void count(const std::string& text) { text_ += text.size(); }

    Document doc_;
    std::vector<Section> open_;
    Rows rows_;
    std::size_t text_ = 0;
};

// The program's bytes, read from the front; zeros once they run out.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool done() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return done() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
    // A byte, or after 0xFF two bytes (low first): most counts are small,
    // large ones are still one mutation away.
    std::size_t count() {
        const std::size_t n = byte();
        return n < 0xff ? n : byte() | std::size_t{byte()} << 8;
    }
    std::string_view take(std::size_t n) {
        const std::string_view out = bytes_.substr(at_, n);
        at_ += out.size();
        return out;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Texts as the program can hold them: UTF-8 (reading a file and typing give
// nothing else), NUL bytes and other control characters allowed. Names and
// keys come from one line of a file or from a one-line field, so they never
// hold a line feed; values can (a multi-line field writes them).
enum class Kind { Name, Key, Value };

std::string held(std::string_view bytes, Kind kind) {
    std::string text = stowhold::replace_invalid_utf8(bytes);
    if (kind != Kind::Value) std::erase(text, '\n');
    return text;
}

// A length byte and that many bytes.
std::string text(Reader& in, Kind kind) {
    return held(in.take(in.byte()), kind);
}

// A short text repeated up to a quarter of the text budget.
std::string repeated(Reader& in, Kind kind) {
    const std::string unit = text(in, kind);
    const std::size_t times = in.count() * 4;
    std::string out;
    if (unit.empty()) return out;
    const std::size_t total = std::min(max_text / 4, unit.size() * times);
    out.reserve(total);
    while (out.size() + unit.size() <= total) out += unit;
    return out;
}

// One operation byte, then its operands: texts as a length byte and the
// bytes, counts as Reader::count reads them.
Document build_tree(Reader& in) {
    Builder b;
    while (!in.done()) {
        switch (in.byte() % 8) {
        case 0: b.open(text(in, Kind::Name)); break;
        case 1: b.close(); break;
        case 2: {
            std::string key = text(in, Kind::Key);
            b.entry(std::move(key), text(in, Kind::Value));
            break;
        }
        case 3: { // many empty siblings
            const std::string name = text(in, Kind::Name);
            b.siblings(name, in.count());
            break;
        }
        case 4: { // many entries alike
            const std::string key = text(in, Kind::Key);
            const std::string value = text(in, Kind::Value);
            const std::size_t n = in.count();
            for (std::size_t i = 0; i < n && !b.entries_full(); ++i) b.entry(key, value);
            break;
        }
        case 5: { // a chain of single children, left open
            const std::string name = text(in, Kind::Name);
            const std::size_t n = in.count();
            for (std::size_t i = 0; i < n && b.depth() < max_depth && !b.sections_full(); ++i) b.open(name);
            break;
        }
        case 6: b.open(repeated(in, Kind::Name)); break;
        case 7: {
            std::string key = repeated(in, Kind::Key);
            b.entry(std::move(key), repeated(in, Kind::Value));
            break;
        }
        }
    }
    return b.finish();
}

// --- reading text ---------------------------------------------------------------

// As a file is opened: text that is not UTF-8 opens as an empty document. Its
// bytes are still worth drawing, so those are read with the bad sequences
// replaced.
Document read_document(std::string_view bytes) {
    if (auto doc = Document::load(bytes)) return std::move(*doc);
    return Document::from_string(stowhold::replace_invalid_utf8(bytes));
}

// --- drawing ----------------------------------------------------------------------

enum class Pointer { None, Toggles, Gaps, Keys, Values, RowEnds };

struct Options {
    bool built = false;
    Pointer pointer = Pointer::None;
    bool editor_area = false;
};

Options options(std::uint8_t byte) {
    Options o;
    o.built = byte & 1;
    switch ((byte >> 1) & 7) {
    case 1: o.pointer = Pointer::Toggles; break;
    case 2: o.pointer = Pointer::Gaps; break;
    case 3: o.pointer = Pointer::Keys; break;
    case 4: o.pointer = Pointer::Values; break;
    case 5: o.pointer = Pointer::RowEnds; break;
    default: break;
    }
    o.editor_area = byte & 16;
    return o;
}

// A tall window (a portrait screen's height): the view scrolls a page a
// frame, and fewer pages make long documents cheaper to go through.
const ImVec2 display{800, 2400};

// Where the pointer rests, half-way down the view.
std::optional<ImVec2> pointer_position(Pointer p) {
    const float y = display.y / 2;
    switch (p) {
    case Pointer::None: return std::nullopt;
    case Pointer::Toggles: return ImVec2(20, y);
    case Pointer::Gaps: return ImVec2(30, y);
    case Pointer::Keys: return ImVec2(110, y);
    case Pointer::Values: return ImVec2(300, y);
    case Pointer::RowEnds: return ImVec2(display.x - 20, y);
    }
    return std::nullopt;
}

// The view of one input, drawn frame by frame: the scroll position asked
// for is set before each frame's drawing.
struct View {
    const Document* doc = nullptr;
    const Schema* schema = nullptr;
    bool editor_area = false;
    ImGuiWindow* area = nullptr; // the view's scroll area, as of the last frame
    std::optional<float> scroll_to;

    void draw() {
        if (area && scroll_to) ImGui::SetScrollY(area, *scroll_to);
        scroll_to.reset();
        const std::optional<std::filesystem::path> no_base;
        if (editor_area) {
            toolkit::Child editor(ImGui::GetID("editor"), ImVec2(0, 0), ImGuiWindowFlags_MenuBar);
            if (!editor) return;
            if (ImGui::BeginMenuBar()) ImGui::EndMenuBar();
            quillary::document_ui(*doc, *schema, no_base);
            area = last_child();
        } else {
            quillary::document_ui(*doc, *schema, no_base);
            area = last_child();
        }
    }

    static ImGuiWindow* last_child() {
        const auto& children = ImGui::GetCurrentWindow()->DC.ChildWindows;
        return children.empty() ? nullptr : children.back();
    }
};

// One harness for the whole run: a fresh one per input would cost more than
// most inputs (fonts are built anew each time). Between inputs nothing of the
// last one may stay: both scroll areas are drawn empty until their scroll
// and content size are back where an empty document puts them, and the
// per-id memory (open states, row rectangles, remembered heights) is
// cleared, so every input starts from the same state, the first one too.
class Run {
public:
    Run() : h_([this] { view_.draw(); }, options()) {
        // The program's renderer takes draw lists past 65,536 vertices (its
        // OpenGL 3 backend says so); the harness has no renderer to say it.
        h_.context().make_current();
        ImGui::GetIO().BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        reset();
    }

    void draw(const Document& doc, const Schema& schema, const Options& o) {
        view_.doc = &doc;
        view_.schema = &schema;
        view_.editor_area = o.editor_area;
        view_.area = nullptr;
        if (const auto at = pointer_position(o.pointer)) h_.move_to(*at);
        // Two frames at the top: the second is the first with last frame's
        // row rectangles.
        h_.frames(2);
        // Then a page at a time to the bottom, so that every row is drawn.
        for (int frame = 0; frame < max_frames && view_.area; ++frame) {
            const ImGuiWindow* area = view_.area;
            if (area->Scroll.y >= area->ScrollMax.y) break;
            const float page = std::max(1.0f, area->InnerRect.GetHeight());
            view_.scroll_to = std::min(area->Scroll.y + page, area->ScrollMax.y);
            h_.frame();
        }
        reset();
    }

private:
    static toolkit::HarnessOptions options() {
        toolkit::HarnessOptions o;
        o.display_size = display;
        return o;
    }

    void reset() {
        static const Document empty;
        static const Schema no_schema;
        view_.doc = &empty;
        view_.schema = &no_schema;
        h_.pointer_leave();
        for (const bool editor_area : {false, true}) {
            view_.editor_area = editor_area;
            view_.area = nullptr;
            h_.frames(3);
            FUZZ_CHECK(view_.area && view_.area->Scroll.y == 0.0f);
        }
        h_.context().memory().clear();
    }

    View view_;
    toolkit::Harness h_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Options o = options(data[0]);
    const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The schema, when the payload has one: a schema file that is not UTF-8
    // is no schema.
    std::string_view body = payload;
    Schema schema;
    if (const auto split = payload.find('\x1e'); split != std::string_view::npos) {
        const std::string_view schema_text = payload.substr(0, split);
        if (stowhold::is_valid_utf8(schema_text)) schema = Schema::from_string(schema_text);
        body = payload.substr(split + 1);
    }
    Document doc;
    if (o.built) {
        Reader in(body);
        doc = build_tree(in);
    } else {
        doc = read_document(body);
    }
    if (rows(doc).over()) return -1;
    static Run run;
    run.draw(doc, schema, o);
    return 0;
}
