/*
 * Forwards a cursor request to the current toolkit context, aborting without one.
 */
#include "toolkit/cursor.hpp"

#include "toolkit/context.hpp"

namespace toolkit {

void set_cursor(Cursor cursor) {
    context().set_cursor(cursor);
}

} // namespace toolkit
