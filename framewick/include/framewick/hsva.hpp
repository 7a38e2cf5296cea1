#pragma once
// The HSVA model the accent theme computes in.
//
// `Hsva` takes hue and saturation from the linear-light components and keeps
// the value on the gamma scale, so equal value steps look like equal steps in
// brightness while hue and saturation stay physically meaningful.

#include "tintkit/color.hpp"

namespace framewick {

// All components in [0, 1]; hue is a fraction of a full turn.
struct Hsva {
    float h = 0.0f;
    float s = 0.0f;
    float v = 0.0f;
    float a = 1.0f;
};

Hsva to_hsva(tintkit::Color color);
// Out-of-range components are clamped (hue wraps).
tintkit::Color from_hsva(const Hsva& color);

} // namespace framewick
