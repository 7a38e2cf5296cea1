#pragma once
// A fresh folder under the system temporary directory, removed with its
// contents when the value goes away.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        // create_directory tells a name already taken: try another.
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::string name = "quillary-test-";
            for (int i = 0; i < 10; ++i) name += letters[random() % (sizeof letters - 1)];
            std::error_code error;
            if (std::filesystem::create_directory(base / name, error)) path_ = base / name;
        }
#ifndef _WIN32
        // Private, as mkdtemp makes them: tests put files there that others must not reach.
        if (!path_.empty())
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
#endif
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets a file's permission bits; on Windows only "read-only" follows them
// (no write bit). False when they could not be set.
inline bool set_mode(const std::filesystem::path& path, unsigned mode) {
    std::error_code error;
    std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode), std::filesystem::perm_options::replace,
                                 error);
    return !error;
}

// Whether this process can open the file for reading.
inline bool can_read(const std::filesystem::path& path) {
    return static_cast<bool>(std::ifstream(path, std::ios::binary));
}

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testsupport
