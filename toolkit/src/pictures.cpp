#include "toolkit/pictures.hpp"

#include "toolkit/context.hpp"

#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace toolkit {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct StbFree {
    void operator()(unsigned char* p) const { stbi_image_free(p); }
};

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
    return std::filesystem::path(path);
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
    entries_.clear();
    stamps_.clear();
}

const Picture& Pictures::load(std::string_view address) {
    const auto path = path_from_file_address(address);
    if (!path) return not_file_;
    const std::string key = path->string();

    const FileStamp stamp = this->stamp(*path);

    auto [it, inserted] = entries_.try_emplace(key);
    Entry& entry = it->second;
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

    int width = 0, height = 0, channels = 0;
    if (stbi_info(key.c_str(), &width, &height, &channels) &&
        std::int64_t{width} * std::int64_t{height} > max_pixels) {
        entry.picture.state = Picture::State::TooLarge;
        return entry.picture;
    }
    std::unique_ptr<unsigned char, StbFree> pixels(stbi_load(key.c_str(), &width, &height, &channels, 4));
    if (!pixels || width <= 0 || height <= 0) {
        entry.picture.state = Picture::State::NotAPicture;
        return entry.picture;
    }

    std::vector<unsigned char> scaled;
    const unsigned char* data = pixels.get();
    int w = width, h = height;
    if (std::max(width, height) > max_side) {
        const double f = static_cast<double>(max_side) / std::max(width, height);
        w = std::max(1, static_cast<int>(std::lround(width * f)));
        h = std::max(1, static_cast<int>(std::lround(height * f)));
        scaled.resize(static_cast<std::size_t>(w) * h * 4);
        if (!stbir_resize_uint8(pixels.get(), width, height, 0, scaled.data(), w, h, 0, 4)) {
            entry.picture.state = Picture::State::NotAPicture;
            return entry.picture;
        }
        data = scaled.data();
    }
    entry.picture.texture = uploader_.upload(w, h, data);
    entry.picture.size = ImVec2(static_cast<float>(width), static_cast<float>(height));
    entry.picture.state = entry.picture.texture ? Picture::State::Ready : Picture::State::NotAPicture;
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
    }
    float f = 1.0f;
    if (max_size.x > 0 && picture.size.x > max_size.x) f = std::min(f, max_size.x / picture.size.x);
    if (max_size.y > 0 && picture.size.y > max_size.y) f = std::min(f, max_size.y / picture.size.y);
    const ImVec2 size(std::max(1.0f, picture.size.x * f), std::max(1.0f, picture.size.y * f));
    ImGui::Image(picture.texture, size);
    return size;
}

} // namespace toolkit
