#include "toolkit/pictures.hpp"

#include "toolkit/context.hpp"

#include "file_bytes.hpp"
#include "picture_decoding.hpp"

#include <linecomb/path_utf8.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <exception>
#include <new>
#include <thread>
#include <vector>

namespace toolkit {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<std::filesystem::path> path_from_file_address(std::string_view address) {
    constexpr std::string_view scheme = "file://";
    if (address.size() <= scheme.size() || address.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view rest = address.substr(scheme.size());
    // "file://localhost/a" names the same file as "file:///a".
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    std::string path;
    path.reserve(rest.size());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size()) {
            const int hi = hex_value(rest[i + 1]), lo = hex_value(rest[i + 2]);
            if (hi >= 0 && lo >= 0) {
                const char c = static_cast<char>(hi * 16 + lo);
                if (c == '\0') return std::nullopt;
                path += c;
                i += 2;
                continue;
            }
        }
        path += rest[i];
    }
    if (path.empty()) return std::nullopt;
#ifdef _WIN32
    // "file:///C:/a" names C:/a.
    if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
        path.erase(0, 1);
#endif
    return linecomb::path_from_utf8(path);
}

namespace {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

FileStamp ask_file_system(const std::filesystem::path& path) {
    FileStamp stamp;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::is_regular_file(status)) return stamp;
    stamp.size = std::filesystem::file_size(path, error);
    if (!error) stamp.modified = std::filesystem::last_write_time(path, error);
    stamp.regular = !error;
    return stamp;
}

} // namespace

Pictures::Pictures(TextureUploader& uploader, Clock clock)
    : uploader_(uploader), clock_(clock ? std::move(clock) : Clock(steady_seconds)) {
    not_file_.state = Picture::State::NotAFileAddress;
}

const FileStamp& Pictures::stamp(const std::filesystem::path& path) {
    const double now = clock_();
    // Typing a path asks about every name on the way: forget stale ones.
    if (stamps_.size() >= 1024)
        std::erase_if(stamps_, [&](const auto& kept) { return now - kept.second.checked >= recheck_seconds; });
    auto [it, inserted] = stamps_.try_emplace(path.string());
    CheckedStamp& checked = it->second;
    // A clock that went back (another context, a test) asks again too.
    if (inserted || now - checked.checked >= recheck_seconds || now < checked.checked) {
        checked.stamp = ask_file_system(path);
        checked.checked = now;
    }
    return checked.stamp;
}

Pictures::~Pictures() {
    clear();
}

void Pictures::clear() {
    for (auto& [path, entry] : entries_)
        if (entry.picture.texture) uploader_.release(entry.picture.texture);
    // Decodes under way finish on their own, their results dropped.
    entries_.clear();
    stamps_.clear();
    in_flight_ = waiting_ = 0;
}

namespace {

// Runs beside the interface: touches nothing but the file and its own memory.
Pictures::Decoded decode(const std::string& path) {
    Pictures::Decoded out;
    try {
        const FileBytes file = read_file_bytes(path, Pictures::max_file_bytes);
        if (file.status == FileBytes::Status::Read) return decode_picture(file.bytes);
        // A pipe or a folder put at the path since it was checked, or a file
        // gone meanwhile, is not a picture until the path is checked again.
        if (file.status == FileBytes::Status::TooLarge) out.state = Picture::State::TooLarge;
    } catch (const std::bad_alloc&) {
        out.state = Picture::State::TooLarge;
    }
    return out;
}

} // namespace

struct Pictures::Decoding {
    std::atomic<bool> done{false};
    Decoded decoded; // written by the decoding thread before `done`
};

void Pictures::start_decoding(const std::string& path, Entry& entry) {
    entry.picture.state = Picture::State::Loading;
    auto decoding = std::make_shared<Decoding>();
    entry.decoding = decoding;
    ++in_flight_;
    try {
        // Left to run: nothing waits for it, not even quitting. It holds the
        // decoding, so its result has a place to go when no entry is left.
        std::thread([decoding, path] {
            decoding->decoded = decode(path);
            decoding->done.store(true, std::memory_order_release);
        }).detach();
    } catch (const std::exception&) {
        // No thread to be had: decoded here, as it would be there.
        decoding->decoded = decode(path);
        decoding->done.store(true, std::memory_order_release);
    }
}

void Pictures::finish_decoding(Entry& entry) {
    Decoded decoded = std::move(entry.decoding->decoded);
    entry.decoding.reset();
    --in_flight_;
    entry.picture = Picture{};
    entry.picture.state = decoded.state;
    if (decoded.state != Picture::State::Ready) return;
    // Textures belong to the interface thread: uploaded here.
    entry.picture.texture = uploader_.upload(decoded.scaled_width, decoded.scaled_height, decoded.rgba.data());
    entry.picture.size = ImVec2(static_cast<float>(decoded.width), static_cast<float>(decoded.height));
    if (!entry.picture.texture) entry.picture.state = Picture::State::NotAPicture;
}

const Picture& Pictures::load(std::string_view address) {
    const auto path = path_from_file_address(address);
    if (!path) return not_file_;
    const std::string key = path->string();

    const FileStamp stamp = this->stamp(*path);

    auto [it, inserted] = entries_.try_emplace(key);
    Entry& entry = it->second;
    if (!inserted && entry.picture.state == Picture::State::Loading) {
        // A decoding under way is let finish; should the file have changed
        // meanwhile, the next call sees it and decodes it again.
        if (entry.decoding) {
            if (entry.decoding->done.load(std::memory_order_acquire)) finish_decoding(entry);
            return entry.picture;
        }
        if (in_flight_ >= max_decoding) return entry.picture;
        --waiting_;
        entry.stamp = stamp;
        if (!stamp.regular)
            entry.picture.state = Picture::State::Missing;
        else
            start_decoding(key, entry);
        return entry.picture;
    }
    if (!inserted) {
        const bool unchanged = stamp.regular && entry.picture.state != Picture::State::Missing &&
                               entry.stamp.size == stamp.size && entry.stamp.modified == stamp.modified;
        const bool still_missing = !stamp.regular && entry.picture.state == Picture::State::Missing;
        if (unchanged || still_missing) return entry.picture;
        if (entry.picture.texture) uploader_.release(entry.picture.texture);
        entry.picture = Picture{};
    }

    entry.stamp = stamp;
    if (!stamp.regular) {
        entry.picture.state = Picture::State::Missing;
        return entry.picture;
    }
    if (in_flight_ < max_decoding) {
        start_decoding(key, entry);
    } else {
        entry.picture.state = Picture::State::Loading;
        ++waiting_;
    }
    return entry.picture;
}

void install_image_loaders(Context& context) {
    if (context.pictures()) return;
    if (TextureUploader* uploader = context.texture_uploader())
        context.set_pictures(std::make_unique<Pictures>(*uploader, [] { return ImGui::GetTime(); }));
}

bool regular_file(const std::filesystem::path& path) {
    if (Pictures* pictures = context().pictures()) return pictures->stamp(path).regular;
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

namespace {

ImVec2 placeholder(const char* note, ImVec2 max_size) {
    const ImVec2 size(std::clamp(max_size.x, 16.0f, 96.0f), std::clamp(max_size.y, 16.0f, 64.0f));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    const ImVec2 max(min.x + size.x, min.y + size.y);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImU32 colour = ImGui::GetColorU32(ImGuiCol_TextDisabled);
    draw->AddRect(min, max, colour, 3.0f, 0, 1.0f);
    draw->AddLine(ImVec2(min.x + 4, min.y + 4), ImVec2(max.x - 4, max.y - 4), colour);
    draw->AddLine(ImVec2(max.x - 4, min.y + 4), ImVec2(min.x + 4, max.y - 4), colour);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", note);
    return size;
}

} // namespace

ImVec2 image(std::string_view address, ImVec2 max_size) {
    Pictures* pictures = context().pictures();
    if (!pictures) return placeholder("Pictures are not available", max_size);
    const Picture& picture = pictures->load(address);
    switch (picture.state) {
    case Picture::State::Ready: break;
    case Picture::State::Missing: return placeholder("File not found", max_size);
    case Picture::State::NotAPicture: return placeholder("Not a picture", max_size);
    case Picture::State::NotAFileAddress: return placeholder("Not a file address", max_size);
    case Picture::State::TooLarge: return placeholder("Picture too large to show", max_size);
    case Picture::State::Loading:
        // Looked at again shortly, so the picture shows once decoded.
        request_repaint_after(0.05);
        return placeholder("Loading picture", max_size);
    }
    float f = 1.0f;
    if (max_size.x > 0 && picture.size.x > max_size.x) f = std::min(f, max_size.x / picture.size.x);
    if (max_size.y > 0 && picture.size.y > max_size.y) f = std::min(f, max_size.y / picture.size.y);
    const ImVec2 size(std::max(1.0f, picture.size.x * f), std::max(1.0f, picture.size.y * f));
    ImGui::Image(picture.texture, size);
    return size;
}

} // namespace toolkit
