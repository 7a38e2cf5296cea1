/*
 * Checks the byte rounding and the sRGB curve at chosen points, then over all 256 byte values.
 */
#include "tintkit/channel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tintkit {
namespace {

TEST(TintkitChannel, UnitToByteClampsRoundsAndTakesNanAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float unit;
        int byte;
    } cases[] = {
        {0.0f, 0},        {1.0f, 255},  {0.5f, 128}, // 127.5 rounds away from zero
        {0.498f, 127},    {-0.3f, 0},   {1.7f, 255},   {-inf, 0},
        {inf, 255},       {nan, 0},     {1.0f / 255.0f, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(unit_to_byte(c.unit), c.byte) << c.unit;
    // Dividing a byte by 255 in float is inexact, so this shows that the rounding recovers each
    // one.
    for (int byte = 0; byte < 256; ++byte) ASSERT_EQ(unit_to_byte(byte / 255.0f), byte);
}

TEST(TintkitChannel, SrgbCurveMeetsItsKnownPointsAndInvertsItself) {
    EXPECT_FLOAT_EQ(linear_from_srgb(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(linear_from_srgb(1.0f), 1.0f);
    EXPECT_NEAR(linear_from_srgb(0.5f), 0.2140411f, 1e-6f);
    // 0.04 lies just below the 0.04045 threshold, so it is divided by 12.92 with no power
    // involved.
    EXPECT_FLOAT_EQ(linear_from_srgb(0.04f), 0.04f / 12.92f); // the straight segment
    EXPECT_NEAR(srgb_from_linear(0.2158605f), 128 / 255.0f, 1e-6f);
    for (int byte = 0; byte < 256; ++byte) {
        const float encoded = byte / 255.0f;
        ASSERT_EQ(unit_to_byte(srgb_from_linear(linear_from_srgb(encoded))), byte);
        // Widening the same float gives both overloads an equal input, so only the precision of
        // their arithmetic can differ.
        ASSERT_NEAR(linear_from_srgb(double{encoded}), linear_from_srgb(encoded), 1e-6) << byte;
    }
}

} // namespace
} // namespace tintkit
