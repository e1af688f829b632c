/*
 * Holds the registry, heap, message boxes, last error and code page switches in globals that tests
 * reach through fake and the logic through vtl. Keys are flat entries in g_keys by full lower-case
 * path, and an open key is a Handle that names its path. The calls that can fail pass through
 * fake::failing, which counts them and can end them before they change anything. Other fakes join
 * in through hooks that reset and check_call run.
 */
#include "tests/native/fake_platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace {

struct Value {
    std::string data;
    unsigned long type;
};

// Both maps have the same lower-case keys and must be changed together: values holds the data,
// names the spelling last used to write it.
struct KeyNode {
    std::map<std::string, Value> values;  // by lower-case name
    std::map<std::string, std::string> names;
    bool read_only = false;
};

// Keeps the path rather than a node pointer, so the key can be deleted while open without leaving
// the handle dangling.
struct Handle {
    std::string path;
    unsigned long access;
};

struct Failure {
    std::string call;
    long code;
    unsigned long last_error;
    int remaining;
};

// A static inside the function is built on first use. Hooks are added from static initializers of
// other files, which may run before this file's globals exist.
std::vector<void (*)()>& reset_hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}

std::vector<const char* (*)()>& check_hooks() {
    static std::vector<const char* (*)()> hooks;
    return hooks;
}

std::map<std::string, KeyNode> g_keys;  // by lower-case path
std::set<Handle*> g_handles;
std::vector<Failure> g_failures;
std::map<std::string, int> g_calls;
std::vector<std::string> g_log;
std::vector<fake::Box> g_boxes;
std::set<void*> g_blocks;
unsigned long g_last_error = 0;
bool g_cp932 = false;
bool g_thread_cp932 = false;

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

Handle* handle(vtl::Key key) { return reinterpret_cast<Handle*>(key); }

KeyNode* node_of(vtl::Key key) {
    Handle* h = handle(key);
    if (g_handles.count(h) == 0) std::abort();  // a key used after its close
    // Null means the key was deleted while open; the callers turn that into 1018.
    auto it = g_keys.find(lower(h->path));
    return it == g_keys.end() ? nullptr : &it->second;
}

vtl::Key new_handle(const std::string& path, unsigned long access) {
    auto* h = new Handle{path, access};
    g_handles.insert(h);
    return reinterpret_cast<vtl::Key>(h);
}

bool has_subkey(const std::string& path) {
    // The backslash ends the prefix, so Software\AB does not count as a subkey of Software\A.
    const std::string prefix = lower(path) + "\\";
    for (const auto& entry : g_keys) {
        if (entry.first.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace

namespace fake {

void reset() {
    g_keys.clear();
    for (Handle* h : g_handles) delete h;
    g_handles.clear();
    g_failures.clear();
    g_calls.clear();
    g_log.clear();
    g_boxes.clear();
    for (void* b : g_blocks) std::free(b);
    g_blocks.clear();
    g_last_error = 0;
    g_cp932 = false;
    g_thread_cp932 = false;
    // Only the state goes; the hooks stay registered and run again at the next reset.
    for (auto hook : reset_hooks()) hook();
}

bool add_reset_hook(void (*hook)()) {
    reset_hooks().push_back(hook);
    return true;
}

void check_call(std::size_t boxes_before) {
    const char* broken = nullptr;
    if (!g_handles.empty()) broken = "a registry key was left open";
    if (!g_blocks.empty()) broken = "heap memory was not given back";
    // Boxes pile up until reset, so the limit is relative: with 2 boxes before the call, 3 are
    // accepted and 4 abort.
    if (g_boxes.size() > boxes_before + 1) broken = "more than one message box in one call";
    for (auto hook : check_hooks()) {
        if (broken == nullptr) broken = hook();
    }
    if (broken == nullptr) return;
    std::fprintf(stderr, "fake platform: %s\n", broken);
    std::abort();
}

bool add_check_hook(const char* (*hook)()) {
    check_hooks().push_back(hook);
    return true;
}

void add_key(const std::string& path) {
    std::string sofar;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('\\', start);
        // For A\B\C this makes A, then A\B, then the whole path, since substr with npos takes
        // everything. An existing node keeps its values and read_only, because operator[] adds
        // only what is absent.
        sofar = path.substr(0, slash);
        g_keys[lower(sofar)];
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
}

void set_read_only(const std::string& path, bool read_only) {
    add_key(path);
    g_keys[lower(path)].read_only = read_only;
}

// Acts for the test, not the logic: read_only is not looked at, and missing parents are made.
void put_value(const std::string& path, const std::string& name, const std::string& data, unsigned long type) {
    add_key(path);
    KeyNode& node = g_keys[lower(path)];
    node.values[lower(name)] = Value{data, type};
    node.names[lower(name)] = name;
}

bool has_key(const std::string& path) { return g_keys.count(lower(path)) != 0; }

std::optional<std::string> value(const std::string& path, const std::string& name) {
    auto it = g_keys.find(lower(path));
    if (it == g_keys.end()) return std::nullopt;
    auto v = it->second.values.find(lower(name));
    if (v == it->second.values.end()) return std::nullopt;
    return v->second.data;
}

std::vector<std::string> value_names(const std::string& path) {
    std::vector<std::string> names;
    auto it = g_keys.find(lower(path));
    if (it != g_keys.end()) {
        for (const auto& n : it->second.names) names.push_back(n.second);
    }
    return names;
}

int open_keys() { return static_cast<int>(g_handles.size()); }

void fail(const std::string& call, long code, int nth) {
    g_failures.push_back(Failure{call, code, static_cast<unsigned long>(code), nth});
}

void fail_with_last_error(const std::string& call, long code, unsigned long last_error, int nth) {
    g_failures.push_back(Failure{call, code, last_error, nth});
}

bool failing(const char* call, long* code) {
    ++g_calls[call];
    for (auto it = g_failures.begin(); it != g_failures.end(); ++it) {
        // With nth 2 the first matching call leaves 1, the second reaches 0 and fails. The name is
        // tested first, so other calls do not count the entry down; once used, it is erased.
        if (it->call == call && --it->remaining == 0) {
            *code = it->code;
            g_last_error = it->last_error;
            g_failures.erase(it);
            return true;
        }
    }
    return false;
}

int calls(const std::string& call) {
    auto it = g_calls.find(call);
    return it == g_calls.end() ? 0 : it->second;
}

std::vector<std::string> call_log() { return g_log; }
void log_call(const std::string& entry) { g_log.push_back(entry); }

void set_last_error(unsigned long code) { g_last_error = code; }

// Sets both, so to let the thread differ from the process, call use_thread_code_page_932 after
// this.
void use_code_page_932(bool on) { g_cp932 = g_thread_cp932 = on; }
bool code_page_932() { return g_cp932; }
void use_thread_code_page_932(bool on) { g_thread_cp932 = on; }
bool thread_code_page_932() { return g_thread_cp932; }

int live_allocations() { return static_cast<int>(g_blocks.size()); }

const std::vector<Box>& boxes() { return g_boxes; }

}  // namespace fake

namespace vtl {

long reg_open_key(const char* path, unsigned long access, Key* key) {
    fake::log_call(std::string("RegOpenKeyExA(") + path + ")");
    long code = 0;
    if (fake::failing("RegOpenKeyExA", &code)) return code;
    auto it = g_keys.find(lower(path));
    if (it == g_keys.end()) return 2;  // ERROR_FILE_NOT_FOUND
    // Rights are settled at the open: a handle got before set_read_only keeps its access, since
    // later writes look at the handle and not at the node.
    if (it->second.read_only && access != kKeyRead) return 5;  // ERROR_ACCESS_DENIED
    *key = new_handle(path, access);
    return 0;
}

// An existing key is opened with its values intact, as add_key keeps nodes that are there.
long reg_create_key(const char* path, Key* key) {
    fake::log_call(std::string("RegCreateKeyExA(") + path + ")");
    long code = 0;
    if (fake::failing("RegCreateKeyExA", &code)) return code;
    auto it = g_keys.find(lower(path));
    if (it != g_keys.end() && it->second.read_only) return 5;
    fake::add_key(path);
    *key = new_handle(path, kKeyAllAccess);
    return 0;
}

long reg_query_value(Key key, const char* name, unsigned char* data, unsigned long* size) {
    fake::log_call(std::string("RegQueryValueExA(") + name + ")");
    // Looked up before the failure test, so using a closed key aborts even when a failure is
    // planned.
    KeyNode* node = node_of(key);
    long code = 0;
    if (fake::failing("RegQueryValueExA", &code)) return code;
    if (node == nullptr) return 1018;  // ERROR_KEY_DELETED
    auto it = node->values.find(lower(name));
    if (it == node->values.end()) return 2;
    const std::string& d = it->second.data;
    if (d.size() > *size) {
        *size = static_cast<unsigned long>(d.size());
        return 234;  // ERROR_MORE_DATA, buffer untouched
    }
    // Unlike Wine, no terminator is added after the data: the logic must
    // never count on one. The rest of the buffer is made non-zero, so that
    // a read for a terminator runs off its end where ASan sees it.
    std::memcpy(data, d.data(), d.size());
    // The buffer must really have *size bytes, as the unused part is written too: 3 bytes of data
    // in a buffer of 8 give 3 copied, 5 of 0xA5, and 3 in *size.
    std::memset(data + d.size(), 0xA5, *size - d.size());
    *size = static_cast<unsigned long>(d.size());
    return 0;
}

long reg_set_value(Key key, const char* name, unsigned long type, const unsigned char* data, unsigned long size) {
    fake::log_call(std::string("RegSetValueExA(") + name + ")");
    KeyNode* node = node_of(key);
    long code = 0;
    if (fake::failing("RegSetValueExA", &code)) return code;
    if (node == nullptr) return 1018;
    if (handle(key)->access != kKeyAllAccess) return 5;
    // Exactly size bytes are stored, so a terminator is part of the value only if the caller
    // counted it.
    node->values[lower(name)] = Value{std::string(reinterpret_cast<const char*>(data), size), type};
    node->names[lower(name)] = name;
    return 0;
}

long reg_delete_value(Key key, const char* name) {
    fake::log_call(std::string("RegDeleteValueA(") + name + ")");
    KeyNode* node = node_of(key);
    long code = 0;
    if (fake::failing("RegDeleteValueA", &code)) return code;
    if (node == nullptr) return 1018;
    if (handle(key)->access != kKeyAllAccess) return 5;
    if (node->values.erase(lower(name)) == 0) return 2;
    node->names.erase(lower(name));
    return 0;
}

long reg_delete_key(const char* path) {
    fake::log_call(std::string("RegDeleteKeyA(") + path + ")");
    long code = 0;
    if (fake::failing("RegDeleteKeyA", &code)) return code;
    auto it = g_keys.find(lower(path));
    if (it == g_keys.end()) return 2;
    if (it->second.read_only) return 5;
    // Children have to go first; removing the parent alone would leave their entries orphaned in
    // the flat map.
    if (has_subkey(path)) return 5;
    g_keys.erase(it);
    return 0;
}

void reg_close_key(Key key) {
    fake::log_call("RegCloseKey(" + handle(key)->path + ")");
    Handle* h = handle(key);
    if (g_handles.erase(h) == 0) std::abort();  // closed twice
    delete h;
}

void message_box(Window owner, const char* text, const char* caption, unsigned long type) {
    fake::log_call(std::string("MessageBoxA(") + text + ")");
    g_boxes.push_back(fake::Box{owner, text, caption, type});
}

unsigned long last_error() { return g_last_error; }

bool is_lead_byte(unsigned char byte) {
    // Follows the process's code page; the thread's has no say.
    return g_cp932 && ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

void* mem_alloc(std::size_t size) {
    long code = 0;
    if (fake::failing("HeapAlloc", &code)) return nullptr;
    // malloc(0) may return null, which a caller would take for failure, so one byte is asked for.
    // The block is not zeroed.
    void* block = std::malloc(size == 0 ? 1 : size);
    g_blocks.insert(block);
    return block;
}

void mem_free(void* block) {
    if (g_blocks.erase(block) == 0) std::abort();  // not ours, or freed twice
    std::free(block);
}

}  // namespace vtl
