#pragma once
// Decoding a picture file's bytes, beside the interface.

#include "toolkit/pictures.hpp"

#include <span>

namespace toolkit {

// Decodes `file` (any format stb_image reads) to RGBA scaled to at most
// Pictures::max_side. Refuses pictures that declare more than
// Pictures::max_pixels, and pictures whose data would take more memory than
// a picture of the size they declare needs (a few bytes of deflated data
// may inflate to gigabytes): the decoder's allocations are counted, and
// fail past that.
Pictures::Decoded decode_picture(std::span<const unsigned char> file);

} // namespace toolkit
