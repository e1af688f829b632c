#include "tests/native/fake_files.h"

#include <set>

#include "tests/native/fake_platform.h"

namespace {

std::set<std::string> g_paths;
std::vector<std::string> g_tested;

const bool g_registered = fake::add_reset_hook([] {
    g_paths.clear();
    g_tested.clear();
});

}  // namespace

namespace fake {

void add_path(const std::string& path) { g_paths.insert(path); }

std::vector<std::string> existence_tests() { return g_tested; }

}  // namespace fake

namespace vtl {

bool path_exists(const char* path) {
    fake::log_call(std::string("GetFileAttributesA(") + path + ")");
    g_tested.push_back(path);
    long code = 0;
    if (fake::failing("GetFileAttributesA", &code)) return false;
    return g_paths.count(path) != 0;
}

}  // namespace vtl
