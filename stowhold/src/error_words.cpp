/*
 * Turns an error code into a short phrase for the user, trying the specific cases in order and
 * falling back on the code's own message.
 */
#include "stowhold/error_words.hpp"

#include "stowhold/atomic_write.hpp"

#include <cerrno>

namespace stowhold {

std::string in_plain_words(const std::error_code& error) {
    using std::errc;
    if (error == SaveErrc::changed_on_disk) return "the file was changed on disk by another program";
    if (error == errc::no_space_on_device) return "there is no space left on the disk";
    // A bare value means something only within its category: the same number as EDQUOT in another
    // category would be a different error.
    if (error.category() == std::system_category() || error.category() == std::generic_category()) {
        // Quota exhaustion has no portable name.
#ifdef EDQUOT
        if (error.value() == EDQUOT) return "the disk quota is used up";
#endif
    }
    // Both codes refuse access, so they share one phrase.
    if (error == errc::permission_denied || error == errc::operation_not_permitted) return "permission denied";
    if (error == errc::read_only_file_system) return "the file system is read-only";
    if (error == errc::is_a_directory) return "the path is a folder";
    if (error == errc::no_such_file_or_directory) return "the file or its folder does not exist";
    if (error == errc::not_a_directory) return "a part of the path is not a folder";
    if (error == errc::filename_too_long) return "the name is too long";
    if (error == errc::file_too_large) return "the file is too large for the file system";
    if (error == errc::io_error) return "the device reported an input/output error";
    if (error == errc::not_enough_memory) return "there is not enough memory";
    if (error == errc::too_many_files_open || error == errc::too_many_files_open_in_system)
        return "too many files are open";
    // replace_file reports this code when the path holds something that is neither a regular file,
    // a folder nor a link.
    if (error == errc::invalid_argument) return "it is not a regular file";
    // A code of zero matches none of the conditions above and gets here, where message() would
    // describe a success.
    if (!error) return "the cause is unknown";
    return error.message();
}

} // namespace stowhold
