#pragma once
// Pictures from "file://" addresses.
//
// Files are decoded with stb_image (PNG, JPEG, GIF, BMP, TGA, PSD, HDR, PIC,
// PNM) beside the interface, a few at a time, then uploaded to the renderer
// once and cached by path; until then a placeholder says the picture is
// loading. A file that changes on disk (size or modification time) is
// decoded again the next time it is drawn. A file that is missing or not a
// picture shows a placeholder.
//
// No file can hold the interface up or take memory without end: each is
// opened once without waiting (a pipe put at its path is refused, not
// read) and read whole, up to max_file_bytes; a decode takes no more memory
// than a picture of the size the file declares needs; and nothing waits for
// a decode still running when the pictures are cleared or destroyed.
//
//     toolkit::install_image_loaders(context);              // once, at start
//     toolkit::image("file:///home/me/cat.png", {96, 96});  // in a frame
//
// The renderer side is a `TextureUploader`: the shell gives the context an
// OpenGL one, the test harness one that only counts.

#include "toolkit/id.hpp"

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace toolkit {

class Context;

class TextureUploader {
public:
    virtual ~TextureUploader() = default;
    // Uploads `width` × `height` RGBA pixels (8 bits each, not premultiplied).
    virtual ImTextureID upload(int width, int height, const unsigned char* rgba) = 0;
    virtual void release(ImTextureID texture) = 0;
};

struct Picture {
    enum class State {
        Ready,
        Missing,
        NotAPicture,
        NotAFileAddress,
        TooLarge, // declares more pixels than are ever decoded (max_pixels), or is larger than max_file_bytes
        Loading,  // being decoded; ask again in a later frame
    };
    State state = State::Missing;
    ImTextureID texture = nullptr; // set when Ready
    ImVec2 size;                   // pixels, when Ready
};

// The path named by a "file://" address ("file:///a/b c.png" and percent
// escapes like "%20" are understood); empty for other addresses.
std::optional<std::filesystem::path> path_from_file_address(std::string_view address);

// What the file system said of a file when last asked.
struct FileStamp {
    bool regular = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
};

class Pictures {
public:
    // Seconds, monotonic: when to ask the file system again.
    using Clock = std::function<double()>;

    // Without a clock, the steady clock.
    explicit Pictures(TextureUploader& uploader, Clock clock = {});
    ~Pictures();
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    // The picture at `address`: Loading at first use and after the file
    // changed (noticed within `recheck_seconds`), while it is decoded beside
    // the caller; uploaded by the first call after the decoding finished.
    const Picture& load(std::string_view address);
    // Whether pictures are being decoded, or wait for it.
    bool loading() const { return in_flight_ > 0 || waiting_ > 0; }
    // The file's stamp, asked of the file system at most once per
    // `recheck_seconds`: views draw their rows many times a second.
    const FileStamp& stamp(const std::filesystem::path& path);
    // Drops every cached picture and releases its texture; decodes under
    // way are not waited for, their results dropped.
    void clear();
    std::size_t cached() const { return entries_.size(); }

    // Largest side of an uploaded picture; bigger files are scaled down.
    static constexpr int max_side = 2048;
    // Decoding is refused above this (256 MB of pixels): a small file may
    // declare a picture of gigabytes.
    static constexpr std::int64_t max_pixels = std::int64_t{64} * 1024 * 1024;
    // Files are read whole into memory; larger ones are refused as too large.
    static constexpr std::size_t max_file_bytes = std::size_t{64} * 1024 * 1024;
    static constexpr double recheck_seconds = 1.0;
    // Pictures decoded at the same time.
    static constexpr int max_decoding = 2;

    // A decoded picture, scaled to at most max_side, not yet uploaded.
    struct Decoded {
        Picture::State state = Picture::State::NotAPicture;
        int width = 0, height = 0; // of the file's picture
        int scaled_width = 0, scaled_height = 0;
        std::vector<unsigned char> rgba;
    };

private:
    // A decode under way, shared with the thread that does it.
    struct Decoding;
    struct Entry {
        Picture picture;
        FileStamp stamp; // of the file the picture was made from
        std::shared_ptr<Decoding> decoding;
    };
    void start_decoding(const std::string& path, Entry& entry);
    void finish_decoding(Entry& entry);

    struct CheckedStamp {
        FileStamp stamp;
        double checked = 0.0;
    };
    TextureUploader& uploader_;
    Clock clock_;
    std::unordered_map<std::string, Entry> entries_;
    std::unordered_map<std::string, CheckedStamp> stamps_;
    Picture not_file_;
    int in_flight_ = 0; // entries with a decoding under way
    int waiting_ = 0;   // entries Loading without one yet
};

// Enables pictures on `context`, using its texture uploader (set by the shell
// or the harness); files are checked again by the frames' time.
void install_image_loaders(Context& context);

// Whether `path` names a regular file, as the context's pictures last checked
// (at most once per Pictures::recheck_seconds); asked at once without them.
bool regular_file(const std::filesystem::path& path);

// Draws the picture at `address` scaled to fit `max_size` (aspect kept, never
// enlarged), or a placeholder box of at most `max_size` with a short note.
// Returns the drawn size.
ImVec2 image(std::string_view address, ImVec2 max_size);

} // namespace toolkit
