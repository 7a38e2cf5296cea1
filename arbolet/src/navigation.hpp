#pragma once
// The keyboard handling that ends each pass of a tree with a lent selection.

#include "arbolet/detail/pass.hpp"
#include "arbolet/keyboard.hpp"

#include <cstddef>

namespace arbolet {
struct Hierarchy;
} // namespace arbolet

namespace arbolet::detail {

void navigate(const Hierarchy& settings, Pass& pass);

// Performs `action` for the row `row` of the pass (the primary's row).
void apply_action(const Hierarchy& settings, Pass& pass, std::size_t row, Action action);

} // namespace arbolet::detail
