/*
 * Gives each test its own folder under the system temporary directory, created with a unique name
 * and removed with its contents when the TempFolder is destroyed, plus helpers that list, write,
 * read and inspect files. TempFolder hands out paths through operator/ and lists itself through
 * folderNames.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards, and small file helpers.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantaro_test {

// Names of the entries in a folder, sorted.
inline std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> out;
    // Only each entry's filename is kept; the iterator gives no order, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

class TempFolder {
public:
    TempFolder()
    {
        // mkdtemp replaces the XXXXXX in place and creates the folder, so pattern becomes the real
        // path.
        std::string pattern = (std::filesystem::temp_directory_path() / "vantaro-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    // Errors go into an error_code, so the destructor never throws.
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& path() const { return path_; }

    // Names of the entries in the folder, sorted.
    std::vector<std::string> names() const { return folderNames(path_); }

private:
    std::filesystem::path path_;
};

inline std::u16string widePath(const std::filesystem::path& path) { return path.u16string(); }

inline void writeFileBytes(const std::filesystem::path& path, const std::string& content)
{
    // Binary mode keeps every octet as given; trunc replaces earlier content.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

inline std::string readFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline unsigned permissionBits(const std::filesystem::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // 07777 keeps permission, setuid, setgid and sticky bits and drops the file type: 0100644
    // gives 0644.
    return info.st_mode & 07777;
}

inline unsigned currentUmask()
{
    // The mask can only be read by setting one, so 0 is set and the old mask restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Octets 0, 1, ... 255, 0, 1, ... of the given length.
inline std::string countingOctets(std::size_t length)
{
    std::string out(length, '\0');
    // Octet i is (7i + i/256) mod 256: i = 37 gives 3, i = 256 gives 1.
    for (std::size_t i = 0; i < length; ++i) out[i] = static_cast<char>(i * 7 + (i >> 8));
    return out;
}

}  // namespace vantaro_test
