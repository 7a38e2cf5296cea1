/*
 * Merges two edits of a text against their common base in memory. Equality shortcuts run first, so
 * libgit2 sees just the texts that both sides changed differently. No value stands for refused
 * input, a library error and a conflict alike.
 */
#include "stowhold/merge.hpp"

#include "stowhold/utf8.hpp"

#include <git2.h>

namespace stowhold {

namespace {

void init_libgit2() {
    static const int once = git_libgit2_init();
    (void)once;
}

// Borrows the bytes, so the view must outlive the merge call.
git_merge_file_input input(std::string_view bytes) {
    git_merge_file_input in;
    git_merge_file_input_init(&in, GIT_MERGE_FILE_INPUT_VERSION);
    in.ptr = bytes.data();
    in.size = bytes.size();
    return in;
}

} // namespace

std::optional<std::string> merge_text(std::string_view base, std::string_view ours, std::string_view theirs) {
    if (!is_valid_utf8(base) || !is_valid_utf8(ours) || !is_valid_utf8(theirs)) return std::nullopt;

    // These run before the NUL test, so an unchanged side settles the merge even with NUL bytes
    // present: base "a", ours "a", theirs "b" gives "b".
    if (ours == theirs) return std::string(ours);
    if (ours == base) return std::string(theirs);
    if (theirs == base) return std::string(ours);

    // libgit2 takes a NUL byte for binary data and answers with an empty,
    // unmergeable result; that must never pass for an empty merged text.
    constexpr std::string_view nul("\0", 1);
    if (base.find(nul) != base.npos || ours.find(nul) != ours.npos || theirs.find(nul) != theirs.npos)
        return std::nullopt;

    init_libgit2();
    const git_merge_file_input ancestor_in = input(base), ours_in = input(ours), theirs_in = input(theirs);
    git_merge_file_options options;
    git_merge_file_options_init(&options, GIT_MERGE_FILE_OPTIONS_VERSION);
    git_merge_file_result result{};
    if (git_merge_file(&result, &ancestor_in, &ours_in, &theirs_in, &options) < 0) return std::nullopt;

    std::optional<std::string> merged;
    // Copied by length before the result is freed; a conflict leaves `merged` without a value.
    if (result.automergeable) merged.emplace(result.ptr ? result.ptr : "", result.len);
    git_merge_file_result_free(&result);
    return merged;
}

} // namespace stowhold
