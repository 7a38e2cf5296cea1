// Editing a document through its lifecycle: random commands (entries, section
// operations, pastes) applied to a quillary::Document held by a
// stowhold::Document, commits, undo and redo, copies kept along the way, and
// whole values put back or read anew from their own text.
//
// After every step:
// - Document::same_text answers as comparing the rendered texts does, for the
//   value being edited against the history's current snapshot and against a
//   kept copy, both ways round;
// - that copy still renders the text it had when it was taken, whatever was
//   edited since (copies share lists until one of them changes);
// - the lifecycle's text of the value is the value's text;
// - the snapshot at the history's cursor renders the text committed there, so
//   undo and redo bring back exactly the texts committed earlier.
//
// Strings are drawn from a few characters (blanks, '#', line feeds among
// them), so that different trees often render the same text.

#include "fuzz_check.hpp"
#include "quillary/command.hpp"
#include "quillary/document.hpp"
#include "stowhold/lifecycle.hpp"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using arbolet::NodePath;
using quillary::Command;
using quillary::Document;
using quillary::Entry;
using quillary::Section;
using quillary::SharedList;
namespace command = quillary::command;

namespace {

using Lifecycle = stowhold::Document<Document>;

constexpr std::size_t kMaxSteps = 96;
constexpr std::size_t kMaxCopies = 6;
// Pastes stop growing the document past this much text; a run of them
// still crosses the lists' leaf size (64).
constexpr std::size_t kMaxText = 8 * 1024;
constexpr std::size_t kMaxPaste = 100;

std::string small_text(FuzzedDataProvider& in) {
    static constexpr char kChars[] = "aab  b#\n";
    std::string s(in.ConsumeIntegralInRange<std::size_t>(0, 4), 'a');
    for (char& c : s) c = kChars[in.ConsumeIntegralInRange<std::size_t>(0, sizeof kChars - 2)];
    return s;
}

// A path walked down from the top-level list; the last index is now and then
// one past its list's end, so that some paths do not resolve. The empty path
// is the document itself.
NodePath pick_path(FuzzedDataProvider& in, const Document& doc) {
    NodePath path;
    const SharedList<Section>* list = &doc.sections;
    while (!list->empty() && in.ConsumeBool()) {
        const std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, list->size());
        path.push_back(i);
        if (i == list->size()) break;
        list = &(*list)[i].sections;
    }
    return path;
}

const SharedList<Entry>* entries_at(const Document& doc, const NodePath& path) {
    const SharedList<Entry>* entries = &doc.entries;
    const SharedList<Section>* list = &doc.sections;
    for (std::size_t i : path) {
        if (i >= list->size()) return nullptr;
        entries = &(*list)[i].entries;
        list = &(*list)[i].sections;
    }
    return entries;
}

std::size_t pick_entry(FuzzedDataProvider& in, const Document& doc, const NodePath& path) {
    const SharedList<Entry>* entries = entries_at(doc, path);
    return in.ConsumeIntegralInRange<std::size_t>(0, entries ? entries->size() : 0);
}

// Sections to paste: copies of a section found in the document (sharing its
// lists), fresh ones read from a short text, or many empty ones.
std::vector<Section> pick_sections(FuzzedDataProvider& in, const Document& doc) {
    std::vector<Section> sections;
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: {
        const NodePath path = pick_path(in, doc);
        const SharedList<Section>* list = &doc.sections;
        const Section* found = nullptr;
        for (std::size_t i : path) {
            if (i >= list->size()) break;
            found = &(*list)[i];
            list = &found->sections;
        }
        if (found) sections.assign(in.ConsumeIntegralInRange<std::size_t>(1, 3), *found);
        break;
    }
    case 1: {
        const Document read = Document::from_string(in.ConsumeRandomLengthString(64));
        sections = read.sections.to_vector();
        break;
    }
    default:
        for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, kMaxPaste); n > 0; --n)
            sections.emplace_back(small_text(in));
    }
    return sections;
}

std::vector<Entry> pick_entries(FuzzedDataProvider& in, const Document& doc) {
    std::vector<Entry> entries;
    if (in.ConsumeBool()) {
        const SharedList<Entry>* from = entries_at(doc, pick_path(in, doc));
        if (from) entries = from->to_vector();
        return entries;
    }
    for (std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, kMaxPaste); n > 0; --n)
        entries.emplace_back(small_text(in), small_text(in));
    return entries;
}

Command pick_command(FuzzedDataProvider& in, const Document& doc, bool may_grow) {
    switch (in.ConsumeIntegralInRange(0, 11)) {
    case 0: {
        NodePath path = pick_path(in, doc);
        const std::size_t entry = pick_entry(in, doc, path);
        return command::SetKey{std::move(path), entry, small_text(in)};
    }
    case 1: {
        NodePath path = pick_path(in, doc);
        const std::size_t entry = pick_entry(in, doc, path);
        return command::SetValue{std::move(path), entry, small_text(in)};
    }
    case 2: {
        NodePath path = pick_path(in, doc);
        return command::RenameSection{std::move(path), small_text(in)};
    }
    case 3:
        return command::AddEntry{pick_path(in, doc)};
    case 4: {
        NodePath path = pick_path(in, doc);
        const std::size_t entry = pick_entry(in, doc, path);
        return command::RemoveEntry{std::move(path), entry};
    }
    case 5: {
        NodePath parent = pick_path(in, doc);
        return command::InsertSection{std::move(parent), in.ConsumeIntegralInRange<std::size_t>(0, 8)};
    }
    case 6:
        return command::RemoveSection{pick_path(in, doc)};
    case 7:
        return command::DissolveSection{pick_path(in, doc)};
    case 8: {
        NodePath from = pick_path(in, doc);
        NodePath to = pick_path(in, doc);
        return command::MoveSection{std::move(from), std::move(to), in.ConsumeIntegralInRange<std::size_t>(0, 8)};
    }
    case 9: {
        NodePath a = pick_path(in, doc);
        NodePath b = pick_path(in, doc);
        return command::SwapSections{std::move(a), std::move(b)};
    }
    case 10: {
        NodePath parent = pick_path(in, doc);
        const std::size_t index = in.ConsumeIntegralInRange<std::size_t>(0, 8);
        return command::InsertSections{std::move(parent), index, may_grow ? pick_sections(in, doc) : std::vector<Section>()};
    }
    default: {
        NodePath path = pick_path(in, doc);
        return command::AppendEntries{std::move(path), may_grow ? pick_entries(in, doc) : std::vector<Entry>()};
    }
    }
}

struct Kept {
    Document value;
    std::string text;
};

class Session {
public:
    explicit Session(Document first) : life_(std::move(first)) {
        texts_.push_back(life_.value().to_string());
        text_ = texts_.back();
    }

    void step(FuzzedDataProvider& in) {
        bool restored = false;
        switch (in.ConsumeIntegralInRange(0, 9)) {
        case 0:
            commit();
            break;
        case 1:
            restored = undo();
            break;
        case 2:
            restored = redo();
            break;
        case 3:
            keep(in);
            break;
        case 4:
            // The same text read anew: nothing shared with the history.
            life_.value_mut() = Document::from_string(text_);
            break;
        case 5:
            // An earlier version put back: shares lists with the history.
            if (!kept_.empty())
                life_.value_mut() = kept_[in.ConsumeIntegralInRange<std::size_t>(0, kept_.size() - 1)].value;
            break;
        default: {
            const Command command = pick_command(in, life_.value(), text_.size() < kMaxText);
            quillary::apply(life_.value_mut(), command);
        }
        }
        text_ = life_.value().to_string();
        if (restored) FUZZ_CHECK(text_ == texts_[at_]);
        check(in);
    }

private:
    // The history gains a step exactly when the text differs from the one
    // committed last.
    void expect_commit() {
        if (text_ == texts_[at_]) return;
        texts_.resize(at_ + 1);
        texts_.push_back(text_);
        ++at_;
    }

    void commit() {
        life_.commit();
        expect_commit();
    }

    // Both commit what is pending first.
    bool undo() {
        expect_commit();
        const bool undone = life_.undo();
        FUZZ_CHECK(undone == (at_ > 0));
        if (undone) --at_;
        return undone;
    }

    bool redo() {
        expect_commit();
        const bool redone = life_.redo();
        FUZZ_CHECK(redone == (at_ + 1 < texts_.size()));
        if (redone) ++at_;
        return redone;
    }

    void keep(FuzzedDataProvider& in) {
        Kept copy{life_.value(), text_};
        if (kept_.size() < kMaxCopies)
            kept_.push_back(std::move(copy));
        else
            kept_[in.ConsumeIntegralInRange<std::size_t>(0, kept_.size() - 1)] = std::move(copy);
    }

    // Against the snapshot and one of the kept copies (comparing with all of
    // them each step would make a run several times slower).
    void check(FuzzedDataProvider& in) const {
        const Document& now = life_.value();
        FUZZ_CHECK(life_.value_text() == text_);
        FUZZ_CHECK(Document::same_text(now, now));

        const Document& snapshot = life_.history().current();
        FUZZ_CHECK(snapshot.to_string() == texts_[at_]);
        const bool committed = text_ == texts_[at_];
        FUZZ_CHECK(Document::same_text(now, snapshot) == committed);
        FUZZ_CHECK(Document::same_text(snapshot, now) == committed);

        if (kept_.empty()) return;
        const Kept& kept = kept_[in.ConsumeIntegralInRange<std::size_t>(0, kept_.size() - 1)];
        FUZZ_CHECK(kept.value.to_string() == kept.text);
        const bool same = kept.text == text_;
        FUZZ_CHECK(Document::same_text(now, kept.value) == same);
        FUZZ_CHECK(Document::same_text(kept.value, now) == same);
        FUZZ_CHECK(Document::same_text(snapshot, kept.value) == (kept.text == texts_[at_]));
    }

    Lifecycle life_;
    std::string text_; // of the value being edited
    // The text committed at each position of the history, and the cursor.
    std::vector<std::string> texts_;
    std::size_t at_ = 0;
    std::vector<Kept> kept_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Session session(Document::from_string(in.ConsumeRandomLengthString(256)));
    for (std::size_t step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) session.step(in);
    return 0;
}
