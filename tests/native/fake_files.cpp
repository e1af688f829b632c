/*
 * Answers the file calls from one map that goes from lower-case path to attributes. A test fills
 * it with put_file, the logic's calls look up the same keys, and file_attributes reads back what
 * they changed. Each platform call logs itself first, then lets fake::failing end it before the
 * map is touched.
 */
#include "tests/native/fake_files.h"

#include <cctype>
#include <map>

#include "tests/native/fake_platform.h"

namespace {

std::map<std::string, unsigned long> g_files;  // by lower-case path
std::vector<std::string> g_tested;

const bool g_registered = fake::add_reset_hook([] {
    g_files.clear();
    g_tested.clear();
});

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

namespace fake {

void put_file(const std::string& path, unsigned long attributes) { g_files[lower(path)] = attributes; }

std::optional<unsigned long> file_attributes(const std::string& path) {
    auto it = g_files.find(lower(path));
    if (it == g_files.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> existence_tests() { return g_tested; }

}  // namespace fake

namespace vtl {

bool path_exists(const char* path) {
    fake::log_call(std::string("GetFileAttributesA(") + path + ")");
    // Kept in the caller's own spelling, unlike the map's keys, and also when the call is about to
    // fail.
    g_tested.push_back(path);
    long code = 0;
    if (fake::failing("GetFileAttributesA", &code)) return false;
    return g_files.count(lower(path)) != 0;
}

bool set_file_attributes(const char* path, unsigned long attributes) {
    fake::log_call(std::string("SetFileAttributesA(") + path + ")");
    long code = 0;
    if (fake::failing("SetFileAttributesA", &code)) return false;
    auto it = g_files.find(lower(path));
    if (it == g_files.end()) {
        fake::set_last_error(2);
        return false;
    }
    it->second = attributes;
    return true;
}

bool delete_file(const char* path) {
    fake::log_call(std::string("DeleteFileA(") + path + ")");
    long code = 0;
    if (fake::failing("DeleteFileA", &code)) return false;
    auto it = g_files.find(lower(path));
    if (it == g_files.end()) {
        fake::set_last_error(2);
        return false;
    }
    // Only this bit counts: attributes 0x21 are refused, 0x20 are not. The logic has to clear it
    // with set_file_attributes before the delete can succeed.
    if (it->second & fake::kReadOnly) {
        fake::set_last_error(5);  // as Windows refuses a read-only file
        return false;
    }
    g_files.erase(it);
    return true;
}

}  // namespace vtl
