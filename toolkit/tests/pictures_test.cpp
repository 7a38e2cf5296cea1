#include "toolkit/harness.hpp"
#include "toolkit/pictures.hpp"

#include "testsupport/temp_dir.hpp"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace toolkit {
namespace {

void write_png(const std::filesystem::path& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    ASSERT_NE(stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

std::string address(const std::filesystem::path& path) {
    return "file://" + path.string();
}

TEST(ToolkitFileAddress, PathsFromAddresses) {
    struct Case {
        const char* address;
        std::optional<std::filesystem::path> path;
    };
    const Case cases[] = {
        {"file:///home/a/cat.png", "/home/a/cat.png"},
        {"file:///home/a/my%20cat.png", "/home/a/my cat.png"},
        {"file:///home/a/100%.png", "/home/a/100%.png"},
        {"file://localhost/tmp/x.png", "/tmp/x.png"},
        {"file:///tmp/%E2%80%A2.png", "/tmp/\u2022.png"},
        {"file:///tmp/a%00b.png", std::nullopt},
        {"file://", std::nullopt},
        {"https://example.com/x.png", std::nullopt},
        {"/tmp/x.png", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(path_from_file_address(c.address), c.path) << c.address;
}

class ToolkitPicturesTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    CountingUploader uploader;
    double now = 100.0;
    Pictures pictures{uploader, [this] { return now; }};

    // Asks for the picture, as frames do, until it is no longer loading.
    const Picture& settled(const std::string& address) {
        for (int tries = 0; tries < 10000; ++tries) {
            const Picture& p = pictures.load(address);
            if (p.state != Picture::State::Loading) return p;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << address << " never finished loading";
        return pictures.load(address);
    }
};

TEST_F(ToolkitPicturesTest, UploadsOnceAndReloadsWhenTheFileChanges) {
    const auto path = dir / "p.png";
    write_png(path, 4, 3);
    // Decoded beside the caller: the first answer is that it is loading.
    EXPECT_EQ(pictures.load(address(path)).state, Picture::State::Loading);
    const Picture& first = settled(address(path));
    ASSERT_EQ(first.state, Picture::State::Ready);
    EXPECT_EQ(first.size.x, 4.0f);
    EXPECT_EQ(first.size.y, 3.0f);
    settled(address(path));
    EXPECT_EQ(uploader.uploads(), 1);

    // The file is asked about again only once a second has passed.
    write_png(path, 8, 8);
    now += 0.9;
    EXPECT_EQ(settled(address(path)).size.x, 4.0f);
    EXPECT_EQ(uploader.uploads(), 1);
    now += 0.1;
    const Picture& second = settled(address(path));
    EXPECT_EQ(second.state, Picture::State::Ready);
    EXPECT_EQ(second.size.x, 8.0f);
    EXPECT_EQ(uploader.uploads(), 2);
    EXPECT_EQ(uploader.live(), 1) << "the old texture is released";

    // Same size, new time stamp: still reloaded.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
    now += 1.0;
    settled(address(path));
    EXPECT_EQ(uploader.uploads(), 3);
}

TEST_F(ToolkitPicturesTest, PlaceholdersForMissingFilesAndNonPictures) {
    testsupport::write_file(dir / "notes.txt", "not a picture at all");
    EXPECT_EQ(settled(address(dir / "notes.txt")).state, Picture::State::NotAPicture);
    EXPECT_EQ(settled(address(dir / "none.png")).state, Picture::State::Missing);
    EXPECT_EQ(settled(address(dir.path())).state, Picture::State::Missing) << "a folder";
    EXPECT_EQ(settled("https://example.com/x.png").state, Picture::State::NotAFileAddress);
    EXPECT_EQ(uploader.uploads(), 0);

    // A missing file that appears later is picked up.
    write_png(dir / "none.png", 2, 2);
    now += 1.0;
    EXPECT_EQ(settled(address(dir / "none.png")).state, Picture::State::Ready);
}

TEST_F(ToolkitPicturesTest, HugePicturesAreScaledDownForUpload) {
    write_png(dir / "wide.png", 3000, 6);
    const Picture& p = settled(address(dir / "wide.png"));
    ASSERT_EQ(p.state, Picture::State::Ready);
    EXPECT_EQ(p.size.x, 3000.0f) << "reported at its real size";
    EXPECT_EQ(uploader.last_size().x, 2048.0f);
    EXPECT_EQ(uploader.last_size().y, 4.0f);
}

// More pictures than are decoded at once: the others wait their turn, and
// every one comes.
TEST_F(ToolkitPicturesTest, ManyPicturesAtOnceAllArrive) {
    std::vector<std::string> addresses;
    for (int i = 0; i < 2 * Pictures::max_decoding + 3; ++i) {
        write_png(dir / (std::to_string(i) + ".png"), 2 + i, 2);
        addresses.push_back(address(dir / (std::to_string(i) + ".png")));
    }
    for (const std::string& a : addresses) EXPECT_EQ(pictures.load(a).state, Picture::State::Loading);
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const Picture& p = settled(addresses[i]);
        EXPECT_EQ(p.state, Picture::State::Ready);
        EXPECT_EQ(p.size.x, static_cast<float>(2 + i));
    }
    EXPECT_FALSE(pictures.loading());
    EXPECT_EQ(uploader.uploads(), static_cast<int>(addresses.size()));
}

// A few hundred bytes may declare a picture of gigabytes: its header alone
// decides, and nothing is decoded or uploaded.
TEST_F(ToolkitPicturesTest, PicturesDeclaringTooManyPixelsAreRefused) {
    const auto declaring = [](std::uint32_t width, std::uint32_t height) {
        std::string png = "\x89PNG\r\n\x1a\n";
        const auto u32 = [&](std::uint32_t v) {
            for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>((v >> shift) & 0xFF);
        };
        u32(13);
        png += "IHDR";
        u32(width);
        u32(height);
        png += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey: decoded as RGBA
        u32(0);                                           // checksum, not checked
        png += std::string(300, '\0');
        return png;
    };
    testsupport::write_file(dir / "huge.png", declaring(20000, 20000));
    EXPECT_EQ(settled(address(dir / "huge.png")).state, Picture::State::TooLarge);
    testsupport::write_file(dir / "tall.png", declaring(8, 10 * 1000 * 1000));
    EXPECT_EQ(settled(address(dir / "tall.png")).state, Picture::State::TooLarge);
    EXPECT_EQ(uploader.uploads(), 0);
}

TEST(ToolkitImageWidget, FitsThePictureAndDrawsPlaceholders) {
    testsupport::TempDir dir;
    write_png(dir / "big.png", 200, 100);
    testsupport::write_file(dir / "x.txt", "text");
    ImVec2 picture, placeholder;
    Harness h([&] {
        picture = image(address(dir / "big.png"), {50, 50});
        placeholder = image(address(dir / "x.txt"), {50, 50});
    });
    h.frame();
    EXPECT_EQ(placeholder.x, 50.0f) << "nothing loaded before install_image_loaders";
    install_image_loaders(h.context());
    h.frame();
    // A placeholder while the picture is decoded, and frames until it shows.
    EXPECT_EQ(h.textures().uploads(), 0);
    for (int frame = 0; frame < 2000 && h.textures().uploads() == 0; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        h.frame();
    }
    h.frame();
    EXPECT_EQ(picture.x, 50.0f);
    EXPECT_EQ(picture.y, 25.0f);
    EXPECT_GT(placeholder.x, 0.0f);
    EXPECT_LE(placeholder.x, 50.0f);
    EXPECT_EQ(h.textures().uploads(), 1);
}

} // namespace
} // namespace toolkit
