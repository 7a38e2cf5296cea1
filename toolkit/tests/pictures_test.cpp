#include "toolkit/harness.hpp"
#include "toolkit/pictures.hpp"

#include "testsupport/temp_dir.hpp"

#include <stb/stb_image_write.h>

#include <gtest/gtest.h>
#include <linecomb/path_utf8.hpp>

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace toolkit {
namespace {

void write_png(const std::filesystem::path& path, int width, int height) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 200);
    ASSERT_NE(stbi_write_png(linecomb::utf8_of(path).c_str(), width, height, 4, pixels.data(), width * 4), 0);
}

std::string address(const std::filesystem::path& path) {
    return "file://" + path.string();
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

struct PngHeader {
    std::uint32_t width = 1, height = 1;
    int depth = 8;  // bits a sample
    int colour = 0; // 0 grey, 2 RGB, 6 RGBA
    bool interlaced = false;
    int channels() const { return colour == 6 ? 4 : colour == 2 ? 3 : 1; }
};

// A PNG of `header` whose image data is the zlib stream `data`.
std::string png_file(const PngHeader& header, const std::string& data) {
    std::string png = "\x89PNG\r\n\x1a\n";
    const auto chunk = [&](const char* type, const std::string& body) {
        put_u32(png, static_cast<std::uint32_t>(body.size()));
        const std::string typed = type + body;
        png += typed;
        put_u32(png, static_cast<std::uint32_t>(
                         crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    };
    std::string ihdr;
    put_u32(ihdr, header.width);
    put_u32(ihdr, header.height);
    ihdr += {static_cast<char>(header.depth), static_cast<char>(header.colour), 0, 0,
             static_cast<char>(header.interlaced ? 1 : 0)};
    chunk("IHDR", ihdr);
    chunk("IDAT", data);
    chunk("IEND", "");
    return png;
}

// The rows of a picture of `header` as a PNG keeps them before compressing
// (Adam7's seven passes when interlaced), with a pattern for pixels.
std::string png_rows(const PngHeader& header) {
    struct Pass {
        std::uint32_t x, y, dx, dy;
    };
    std::vector<Pass> passes{{0, 0, 1, 1}};
    if (header.interlaced)
        passes = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::string rows;
    for (const Pass& pass : passes) {
        const std::uint32_t w = header.width > pass.x ? (header.width - pass.x + pass.dx - 1) / pass.dx : 0;
        const std::uint32_t h = header.height > pass.y ? (header.height - pass.y + pass.dy - 1) / pass.dy : 0;
        if (w == 0) continue;
        const std::size_t row_bytes = (std::size_t{w} * header.channels() * header.depth + 7) / 8;
        for (std::uint32_t y = 0; y < h; ++y) {
            const std::size_t start = rows.size() + 1; // after the filter byte: none
            rows.resize(start + row_bytes, '\0');
            for (std::size_t i = 0; i < row_bytes; ++i) rows[start + i] = static_cast<char>((i * 7 + y * 13) & 0xFF);
        }
    }
    return rows;
}

std::string zlib_stream(const std::string& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), 1);
    out.resize(size);
    return out;
}

// A zlib stream that inflates to `mebibytes` MiB of zeros, a thousand times
// smaller: one flushed block of a MiB of zeros, said again and again.
std::string inflating_to(int mebibytes) {
    const std::string zeros(std::size_t{1} << 20, '\0');
    z_stream z{};
    deflateInit(&z, 9);
    std::string block(deflateBound(&z, static_cast<uLong>(zeros.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = static_cast<uInt>(block.size());
    deflate(&z, Z_FULL_FLUSH); // byte-aligned, and nothing after refers back
    block.resize(block.size() - z.avail_out);
    const std::string head = block.substr(0, 2); // the zlib header, once
    block.erase(0, 2);
    std::string end(64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(end.data());
    z.avail_out = static_cast<uInt>(end.size());
    deflate(&z, Z_FINISH);
    end.resize(end.size() - z.avail_out);
    deflateEnd(&z);
    end.erase(end.size() - 4); // the checksum of one block's zeros
    std::string stream = head;
    uLong check = adler32(0, nullptr, 0);
    for (int i = 0; i < mebibytes; ++i) {
        stream += block;
        check = adler32(check, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    }
    stream += end;
    put_u32(stream, static_cast<std::uint32_t>(check));
    return stream;
}

// The most memory this process has held, in KiB.
long peak_kib() {
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

long threads_running() {
    long count = 0;
#ifdef _WIN32
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
#else
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
#endif
    return count;
}

// Lets a reader that waits on the pipe for a writer go on (to read nothing).
#ifndef _WIN32
void release_readers(const std::filesystem::path& fifo) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}
#endif

TEST(ToolkitFileAddress, PathsFromAddresses) {
    struct Case {
        const char* address;
        std::optional<std::string> path; // UTF-8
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
    for (const Case& c : cases) {
        const auto expected = c.path ? std::optional(linecomb::path_from_utf8(*c.path)) : std::nullopt;
        EXPECT_EQ(path_from_file_address(c.address), expected) << c.address;
    }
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

// Every format at its smallest and at a size where the memory it needs
// dwarfs what is set aside for the decoder's own state; a 16-bit interlaced
// PNG needs the most for its size.
TEST_F(ToolkitPicturesTest, PicturesOfEveryKindDecodeWithinTheirMemory) {
    const auto stb_written = [](const char* kind, int channels) {
        return [=](const std::filesystem::path& path, int w, int h) {
            std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h * channels);
            for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 31);
            const std::string k = kind;
            int written = 0;
            if (k == "png") written = stbi_write_png(linecomb::utf8_of(path).c_str(), w, h, channels, pixels.data(), w * channels);
            if (k == "bmp") written = stbi_write_bmp(linecomb::utf8_of(path).c_str(), w, h, channels, pixels.data());
            if (k == "tga") written = stbi_write_tga(linecomb::utf8_of(path).c_str(), w, h, channels, pixels.data());
            if (k == "jpg") written = stbi_write_jpg(linecomb::utf8_of(path).c_str(), w, h, channels, pixels.data(), 90);
            if (k == "hdr") {
                std::vector<float> light(pixels.begin(), pixels.end());
                written = stbi_write_hdr(linecomb::utf8_of(path).c_str(), w, h, channels, light.data());
            }
            ASSERT_NE(written, 0) << kind;
        };
    };
    const auto deep_interlaced = [](const std::filesystem::path& path, int w, int h) {
        const PngHeader header{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), 16, 6, true};
        testsupport::write_file(path, png_file(header, zlib_stream(png_rows(header))));
    };
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&, int, int)> write;
    };
    const Case cases[] = {
        {"grey.png", stb_written("png", 1)},  {"rgba.png", stb_written("png", 4)},
        {"rgb.bmp", stb_written("bmp", 3)},   {"rgba.tga", stb_written("tga", 4)},
        {"rgb.jpg", stb_written("jpg", 3)},   {"grey.jpg", stb_written("jpg", 1)},
        {"rgb.hdr", stb_written("hdr", 3)},   {"deep-interlaced.png", deep_interlaced},
    };
    for (const Case& c : cases) {
        for (const auto& [w, h] : {std::pair{1, 1}, std::pair{800, 600}}) {
            const auto path = dir / (std::to_string(w) + c.name);
            c.write(path, w, h);
            const Picture& p = settled(address(path));
            EXPECT_EQ(p.state, Picture::State::Ready) << c.name << " " << w << "x" << h;
            EXPECT_EQ(p.size.x, static_cast<float>(w)) << c.name;
            EXPECT_EQ(p.size.y, static_cast<float>(h)) << c.name;
        }
    }
}

// A megabyte of deflated data may inflate to gigabytes behind a header that
// declares a single pixel; the decoder stops at what the declared picture
// needs. A file too large to read is refused before it is read.
TEST_F(ToolkitPicturesTest, DataBeyondWhatThePictureNeedsIsRefused) {
    const long peak_before = peak_kib();
    struct Case {
        const char* name;
        std::string file;
        Picture::State state;
    };
    const PngHeader pixel{1, 1, 8, 0, false};
    const PngHeader deep{640, 480, 16, 6, true};
    const Case cases[] = {
        {"pixel.png", png_file(pixel, inflating_to(256)), Picture::State::NotAPicture},
        {"deep.png", png_file(deep, inflating_to(256)), Picture::State::NotAPicture},
        {"long.png", png_file(pixel, zlib_stream(png_rows(pixel))), Picture::State::TooLarge},
    };
    for (const Case& c : cases) {
        testsupport::write_file(dir / c.name, c.file);
        if (c.state == Picture::State::TooLarge)
            std::filesystem::resize_file(dir / c.name, Pictures::max_file_bytes + 1); // zeros after the end
        EXPECT_EQ(settled(address(dir / c.name)).state, c.state) << c.name;
    }
    EXPECT_EQ(uploader.uploads(), 0);
    EXPECT_LT(peak_kib() - peak_before, 64 * 1024) << "KiB more at the peak";
}

// A pipe put at a picture's path after the path was checked: reading it
// would wait for a writer that never comes. The third picture waits for a
// decoding slot while its path turns into a pipe; the clock stands still,
// so it is opened on the word of the check made before.
#ifndef _WIN32 // Windows has no FIFOs
TEST_F(ToolkitPicturesTest, APipeAtThePathIsNeverWaitedFor) {
    for (const char* name : {"a.png", "b.png", "c.png"}) write_png(dir / name, 2, 2);
    for (const char* name : {"a.png", "b.png", "c.png"})
        EXPECT_EQ(pictures.load(address(dir / name)).state, Picture::State::Loading);
    const auto fifo = dir / "c.png";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(settled(address(dir / "a.png")).state, Picture::State::Ready);
    EXPECT_EQ(settled(address(dir / "b.png")).state, Picture::State::Ready);

    const Picture& piped = settled(address(fifo));
    // Should a reader wait on the pipe all the same, let it go, so that the
    // test ends.
    for (int tries = 0; tries < 5000 && pictures.loading(); ++tries) {
        release_readers(fifo);
        pictures.load(address(fifo));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(piped.state, Picture::State::NotAPicture);
    now += 1.0;
    EXPECT_EQ(settled(address(fifo)).state, Picture::State::Missing) << "once the path is checked again";
}
#endif

// Clearing or destroying the pictures leaves decodes under way to finish on
// their own: quitting never waits for one.
TEST_F(ToolkitPicturesTest, DestroyingThePicturesDoesNotWaitForADecode) {
    const PngHeader header{2000, 2000, 8, 6, false};
    testsupport::write_file(dir / "big.png", png_file(header, zlib_stream(png_rows(header))));
    auto decoding = std::make_unique<Pictures>(uploader, [this] { return now; });
    // A sanitizer's runtime starts a thread of its own with the first thread
    // the program starts: that one is not the decode's.
    std::thread([] {}).join();
    const long threads_before = threads_running();
    EXPECT_EQ(decoding->load(address(dir / "big.png")).state, Picture::State::Loading);
    // Destroyed beside the test, so a destructor that waits for ever fails
    // the test rather than hanging it.
    auto destroyed = std::async(std::launch::async, [&] {
        decoding.reset();
        return threads_running();
    });
    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(destroyed.get(), threads_before + 2) << "the decoding thread and this one outlive the pictures";
    for (int tries = 0; tries < 10000 && threads_running() > threads_before; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(threads_running(), threads_before) << "the decode ends on its own";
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
