/*
 * Checks two tables that must stay complete: the names of keys, which have to convert both ways,
 * and the cursor pictures drawn for shapes GLFW does not supply.
 */
#include "toolkit/detail/cursor_images.hpp"
#include "toolkit/keys.hpp"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

TEST(ToolkitKeys, EveryKeyHasANameThatLeadsBack) {
    // Value 0 is skipped. Walking up to Count means a key added without a name fails here, and so
    // do two keys sharing a name, since that name can lead back to only one of them.
    for (int i = 1; i < static_cast<int>(Key::Count); ++i) {
        const auto key = static_cast<Key>(i);
        ASSERT_FALSE(key_name(key).empty()) << i;
        EXPECT_EQ(key_from_name(key_name(key)), key) << key_name(key);
    }
    EXPECT_EQ(key_from_name(""), std::nullopt);
    EXPECT_EQ(key_from_name("Hyper"), std::nullopt);
    EXPECT_LE(static_cast<int>(Key::Count), 512) << "keys index ImGui's io.KeysDown";
}

TEST(ToolkitCursorImages, OwnImagesForTheShapesGlfwLacks) {
    for (Cursor cursor : {Cursor::Grabbing, Cursor::NotAllowed}) {
        for (int scale : {1, 2}) {
            const auto image = detail::cursor_image(cursor, scale);
            ASSERT_TRUE(image.has_value());
            ASSERT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width) * image->height * 4);
            EXPECT_GE(image->width, 16 * scale);
            EXPECT_GE(image->hot_x, 0);
            EXPECT_LT(image->hot_x, image->width);
            EXPECT_GE(image->hot_y, 0);
            EXPECT_LT(image->hot_y, image->height);
            int opaque = 0, clear = 0;
            // Pixels are four bytes, RGBA, so index 3 is the first alpha. Half-transparent edge
            // pixels count as neither. The threshold grows with the area: 20 pixels at scale 1, 80
            // at scale 2.
            for (std::size_t i = 3; i < image->rgba.size(); i += 4) {
                if (image->rgba[i] == 255) ++opaque;
                if (image->rgba[i] == 0) ++clear;
            }
            EXPECT_GT(opaque, 20 * scale * scale);
            EXPECT_GT(clear, 20 * scale * scale);
        }
    }
    EXPECT_FALSE(detail::cursor_image(Cursor::Arrow, 1).has_value()) << "GLFW draws the standard shapes";
    EXPECT_EQ(detail::cursor_image(Cursor::Grabbing, 2)->width, 2 * detail::cursor_image(Cursor::Grabbing, 1)->width);
}

} // namespace
} // namespace toolkit
