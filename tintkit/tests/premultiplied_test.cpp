/*
 * Checks scaling and both conversions of the premultiplied form, including out-of-range input and
 * channels larger than alpha.
 */
#include "tintkit/premultiplied.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace tintkit {

// gtest finds PrintTo through the argument's namespace, so it has to stay outside the unnamed one.
// The casts print numbers where a byte would print as a character.
void PrintTo(const PremultipliedColor& c, std::ostream* os) {
    *os << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
}
void PrintTo(const Color& c, std::ostream* os) {
    *os << int(c.r) << " " << int(c.g) << " " << int(c.b) << " " << int(c.a);
}

namespace {

// At factor 0.12, 108 becomes 12.96 and rounds to 13. Alpha shrinks along with the colour, from
// 255 to 31.
TEST(TintkitPremultiplied, ScalingFadesAllFourChannels) {
    const struct {
        PremultipliedColor color;
        float factor;
        PremultipliedColor expected;
    } cases[] = {
        {{200, 100, 50, 255}, 0.5f, {100, 50, 25, 128}},
        {{108, 182, 255, 255}, 0.12f, {13, 22, 31, 31}},
        {{108, 182, 255, 255}, 0.0f, {0, 0, 0, 0}},
        {{200, 100, 50, 255}, 2.0f, {255, 200, 100, 255}},
        {{200, 100, 50, 255}, std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.color * c.factor, c.expected) << c.factor;
}

TEST(TintkitPremultiplied, ToAndFromStraightAlpha) {
    EXPECT_EQ(PremultipliedColor::from_unit(1.0f, 0.5f, 0.0f, 0.5f), (PremultipliedColor{128, 64, 0, 128}));
    // Alpha 3 is clamped to 1 before multiplying, so 0.5 gives 128 and not 255.
    EXPECT_EQ(PremultipliedColor::from_unit(2.0f, -1.0f, 0.5f, 3.0f), (PremultipliedColor{255, 0, 128, 255}));
    EXPECT_EQ(unpremultiply({100, 50, 0, 128}), (Color{199, 100, 0, 128}));
    EXPECT_EQ(unpremultiply({0, 0, 0, 0}), (Color{0, 0, 0, 0}));
    EXPECT_EQ(unpremultiply({9, 0, 0, 3}), (Color{255, 0, 0, 3})) << "channels above alpha are capped";
    // At full alpha nothing is lost to rounding, so each byte must come back unchanged.
    for (int v = 0; v < 256; ++v) {
        const auto byte = static_cast<std::uint8_t>(v);
        ASSERT_EQ(premultiply({byte, byte, byte, 255}), (PremultipliedColor{byte, byte, byte, 255}));
        ASSERT_EQ(unpremultiply(premultiply({byte, 0, 255, 255})), (Color{byte, 0, 255, 255}));
    }
    EXPECT_EQ(premultiply({255, 128, 0, 128}), (PremultipliedColor{128, 64, 0, 128}));
}

} // namespace
} // namespace tintkit
