/*
 * Saves a fixed list of keys below HKEY_LOCAL_MACHINE, runs of tests may then change them, and
 * puts them back by difference. Saving reads each key's tree into Node objects, flattens them to
 * bytes and stores one binary value per key under a private "saved" key; a "complete" mark is
 * written last, and a copy without it counts as absent. Restoring decodes those bytes and walks
 * the live tree beside the saved one, deleting what was added and rewriting what differs. The
 * order is machine_save, then the changes, then machine_release, which restores and drops the copy
 * only if the restore succeeded. After an interrupted run, machine_save finds the finished copy
 * and restores from it instead of saving the changed state.
 */
#include "tools/machine/machine_keys.h"

#include <sddl.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The position in this table is the name of the value holding that key's copy, so reordering
// entries while a finished copy exists would restore trees to the wrong keys. The SYSTEM branch is
// not split by registry view, so its services appear once; the Software keys appear once for each
// view.
const SharedKey kSharedKeys[8] = {
    {"SYSTEM\\CurrentControlSet\\Services\\W3SVC", KEY_WOW64_32KEY},
    {"SYSTEM\\CurrentControlSet\\Services\\WMSVC", KEY_WOW64_32KEY},
    {"Software\\Microsoft\\.NETFramework", KEY_WOW64_32KEY},
    {"Software\\Microsoft\\DataAccess", KEY_WOW64_32KEY},
    {"Software\\Tavrosen", KEY_WOW64_32KEY},
    {"Software\\Microsoft\\.NETFramework", KEY_WOW64_64KEY},
    {"Software\\Microsoft\\DataAccess", KEY_WOW64_64KEY},
    {"Software\\Tavrosen", KEY_WOW64_64KEY},
};

// Entries for the 64-bit view count only when this is a 32-bit process on 64-bit Windows. Entries
// for the 32-bit view always count. A failed IsWow64Process call reads as no. Saving and restoring
// both ask this, so they skip the same entries within one kind of process.
bool shared_key_here(const SharedKey& key) {
    if (key.view != KEY_WOW64_64KEY) return true;
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

namespace {

using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, decltype(&RegCloseKey)>;
// The returned Key closes the handle when it goes out of scope, so the caller must not close it as
// well. A null handle is allowed: unique_ptr does not call its deleter for null.
Key owned(HKEY key) { return Key(key, &RegCloseKey); }

// This bit is stored in the saved bytes and handed down to subkeys while reading; apply_subkey
// turns it into a registry create option.
constexpr DWORD kVolatile = 1;
// The audit list is left out, since reading it needs a privilege that an ordinary administrator's
// process does not have enabled.
constexpr SECURITY_INFORMATION kSecurityParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// ---- the test-only faults

bool fault(const char* what, int count) {
    // Room for 63 characters and the terminator. For a longer value GetEnvironmentVariableA
    // returns the size it needs, which the check below treats as no fault at all.
    char text[64];
    const DWORD size = GetEnvironmentVariableA("VTL_MACHINE_FAULT", text, sizeof text);
    if (size == 0 || size >= sizeof text) return false;
    const size_t length = std::strlen(what);
    // The variable holds a fault name, alone or with a count. "die-save" matches at whatever count
    // comes first, while "die-save:3" matches only when count is 3. A longer word such as
    // "die-saves" passes this prefix test but fails both checks after it.
    if (std::strncmp(text, what, length) != 0) return false;
    if (text[length] == '\0') return true;
    return text[length] == ':' && std::atoi(text + length + 1) == count;
}
// TerminateProcess runs no destructors and no cleanup, so the registry stays exactly as the last
// finished call left it, as after a crash. The exit code 99 tells such an end from an ordinary
// failure.
void die_if(const char* what, int count) {
    if (fault(what, count)) TerminateProcess(GetCurrentProcess(), 99);
}

// ---- a key's whole tree in memory

struct Value {
    // An empty name is the key's default value.
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};
// One registry key with everything below it. Subkeys are held by value, so a Node owns its whole
// subtree, and copying one copies the tree.
struct Node {
    DWORD flags = 0;
    std::wstring class_name;
    std::vector<BYTE> security;  // self-relative: owner, group, access list
    std::vector<Value> values;
    std::vector<std::pair<std::wstring, Node>> subkeys;
};

// Registry names keep their case but compare without it, so a value or subkey made again as "PATH"
// still matches a saved "Path".
bool same_name(const std::wstring& a, const std::wstring& b) { return _wcsicmp(a.c_str(), b.c_str()) == 0; }

using NtQueryKeyFn = LONG(WINAPI*)(HANDLE, int, PVOID, ULONG, PULONG);

// Whether key is volatile. Windows tells through NtQueryKey's flags class;
// Wine does not, and there the one sign is that a key below a volatile one
// must be volatile too (a non-volatile probe is refused with 1021).
bool is_volatile(HKEY key, bool parent_volatile) {
    // Windows allows only volatile keys below a volatile one, so the answer is known without a
    // query or a probe.
    if (parent_volatile) return true;
    const auto query = reinterpret_cast<NtQueryKeyFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryKey")));
    ULONG flags[3] = {0, 0, 0};
    ULONG size = 0;
    constexpr int kKeyFlagsInformation = 5;
    // A zero status is success; bit 0 of the second word is then the volatile mark. A missing
    // function or any other status falls through to the probe.
    if (query != nullptr && query(key, kKeyFlagsInformation, flags, sizeof flags, &size) == 0) {
        return (flags[1] & 1) != 0;
    }
    HKEY creator = nullptr;
    // The probe needs the right to create subkeys. When that is refused, the key is taken as not
    // volatile.
    if (RegOpenKeyExW(key, nullptr, 0, KEY_CREATE_SUB_KEY, &creator) != ERROR_SUCCESS) return false;
    const Key held = owned(creator);
    HKEY probe = nullptr;
    DWORD disposition = 0;
    const LONG status = RegCreateKeyExW(creator, L"VTLSetup volatility probe", 0, nullptr, 0, KEY_READ, nullptr,
                                        &probe, &disposition);
    if (status == ERROR_CHILD_MUST_BE_VOLATILE) return true;
    if (status == ERROR_SUCCESS) {
        RegCloseKey(probe);
        // Only a probe created by this call is deleted; a key of that name that was there already
        // is left in place.
        if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyW(key, L"VTLSetup volatility probe");
    }
    return false;
}

// key's tree; with_flags: its volatility too (which may cost a probe).
LONG read_node(HKEY key, bool with_flags, bool parent_volatile, Node* node) {
    DWORD class_size = 0, subkeys = 0, max_subkey = 0, values = 0, max_name = 0, max_data = 0;
    LONG status = RegQueryInfoKeyW(key, nullptr, &class_size, nullptr, &subkeys, &max_subkey, nullptr, &values,
                                   &max_name, &max_data, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    // The reported length leaves out the terminator, so the buffer gets room for it. The second
    // call then sets class_size to the length actually copied.
    std::vector<wchar_t> class_name(class_size + 2);
    class_size = static_cast<DWORD>(class_name.size());
    status = RegQueryInfoKeyW(key, class_name.data(), &class_size, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    node->class_name.assign(class_name.data(), class_size);
    node->flags = with_flags && is_volatile(key, parent_volatile) ? kVolatile : 0;

    DWORD security_size = 0;
    // The first call only asks for the size, so the insufficient buffer status is the expected
    // answer here.
    status = RegGetKeySecurity(key, kSecurityParts, nullptr, &security_size);
    if (status != ERROR_INSUFFICIENT_BUFFER && status != ERROR_SUCCESS) return status;
    node->security.resize(security_size);
    if (security_size != 0) {
        status = RegGetKeySecurity(key, kSecurityParts, node->security.data(), &security_size);
        if (status != ERROR_SUCCESS) return status;
    }

    // One buffer serves both value names and subkey names, so it is sized for the sum of the two
    // longest plus a terminator. The extra bytes for data keep its pointer valid even when the
    // values are all empty.
    std::vector<wchar_t> name(max_name + max_subkey + 2);
    std::vector<BYTE> data(max_data + 2);
    for (DWORD i = 0; i < values; ++i) {
        DWORD name_size = static_cast<DWORD>(name.size()), data_size = static_cast<DWORD>(data.size()), type = 0;
        // If values vanish between the count and this loop, the call reports no more items and the
        // read fails, rather than giving a copy that is silently short.
        status = RegEnumValueW(key, i, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
        if (status != ERROR_SUCCESS) return status;
        node->values.push_back(Value{std::wstring(name.data(), name_size), type,
                                     std::vector<BYTE>(data.begin(), data.begin() + data_size)});
    }
    for (DWORD i = 0; i < subkeys; ++i) {
        DWORD name_size = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(key, i, name.data(), &name_size, nullptr, nullptr, nullptr, nullptr);
        if (status != ERROR_SUCCESS) return status;
        HKEY sub = nullptr;
        status = RegOpenKeyExW(key, name.data(), 0, KEY_READ, &sub);
        if (status != ERROR_SUCCESS) return status;
        const Key held = owned(sub);
        node->subkeys.emplace_back(std::wstring(name.data(), name_size), Node{});
        // The pointer to the last element stays good during the recursion, because the nested call
        // grows only the child's own list. A volatile parent spares the child its probe.
        status = read_node(sub, with_flags, node->flags & kVolatile, &node->subkeys.back().second);
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

// ---- the tree as one binary value

void put_dword(std::vector<BYTE>* out, DWORD value) {
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    out->insert(out->end(), p, p + sizeof value);
}
// Writes a four-byte length, then the bytes. The text "ab" becomes the length 4 and four bytes,
// eight in all, since wchar_t is two bytes on Windows. Empty data is just the length 0.
void put_bytes(std::vector<BYTE>* out, const void* data, size_t size) {
    put_dword(out, static_cast<DWORD>(size));
    out->insert(out->end(), static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
}
void put_text(std::vector<BYTE>* out, const std::wstring& text) {
    put_bytes(out, text.data(), text.size() * sizeof(wchar_t));
}
// The layout is flags, class name, security, value count, the values, subkey count, then each
// subkey's name and its own node. get_node reads in exactly this order and the bytes carry no
// layout version, so the two must change together, and a copy already stored would no longer
// decode properly.
void put_node(std::vector<BYTE>* out, const Node& node) {
    put_dword(out, node.flags);
    put_text(out, node.class_name);
    put_bytes(out, node.security.data(), node.security.size());
    put_dword(out, static_cast<DWORD>(node.values.size()));
    for (const Value& v : node.values) {
        put_text(out, v.name);
        put_dword(out, v.type);
        put_bytes(out, v.data.data(), v.data.size());
    }
    put_dword(out, static_cast<DWORD>(node.subkeys.size()));
    for (const auto& sub : node.subkeys) {
        put_text(out, sub.first);
        put_node(out, sub.second);
    }
}

// Reads through a buffer it does not own, so the buffer must outlive it. Once a read runs past the
// end, ok turns false and is never set again, which lets callers make several reads and check
// once.
struct Reader {
    const BYTE* at;
    const BYTE* end;
    bool ok = true;
    DWORD dword() {
        DWORD value = 0;
        if (end - at < static_cast<ptrdiff_t>(sizeof value)) {
            ok = false;
            return 0;
        }
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return value;
    }
    std::vector<BYTE> bytes() {
        const DWORD size = dword();
        // The length comes from the stored bytes, so it is compared with what remains before
        // anything is allocated or copied. With 10 bytes left, a length of 12 fails and yields an
        // empty result.
        if (!ok || static_cast<DWORD>(end - at) < size) {
            ok = false;
            return {};
        }
        std::vector<BYTE> data(at, at + size);
        at += size;
        return data;
    }
    std::wstring text() {
        const std::vector<BYTE> data = bytes();
        // The byte count is divided by the size of a character, so a trailing odd byte would be
        // dropped.
        std::wstring t(data.size() / sizeof(wchar_t), L'\0');
        if (!t.empty()) std::memcpy(&t[0], data.data(), t.size() * sizeof(wchar_t));
        return t;
    }
};

// Decodes one node and its subtree, appending to lists that must start empty. It returns false
// when the bytes run out or the nesting is too deep; node is then only partly filled and must not
// be applied.
bool get_node(Reader* in, Node* node, int depth) {
    if (depth > 512) return false;  // deeper than the registry allows: not a copy of ours
    node->flags = in->dword();
    node->class_name = in->text();
    node->security = in->bytes();
    const DWORD values = in->dword();
    // Testing ok on each turn stops the loop at the first failed read, so a damaged count of
    // millions does not run to its end.
    for (DWORD i = 0; in->ok && i < values; ++i) {
        Value v;
        v.name = in->text();
        v.type = in->dword();
        v.data = in->bytes();
        node->values.push_back(std::move(v));
    }
    const DWORD subkeys = in->dword();
    for (DWORD i = 0; in->ok && i < subkeys; ++i) {
        node->subkeys.emplace_back(in->text(), Node{});
        if (!get_node(in, &node->subkeys.back().second, depth + 1)) return false;
    }
    return in->ok;
}

// ---- deleting what a test added

// Gives key, opened with WRITE_DAC, an access list allowing everyone all:
// the owner may always do this, and a key about to be deleted keeps nothing.
LONG allow_all(HKEY key) {
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The string gives Everyone full key access, inherited by children, and the P keeps the
    // parent's entries from being merged in.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;KA;;;WD)", SDDL_REVISION_1, &sd, nullptr)) {
        return static_cast<LONG>(GetLastError());
    }
    // Only the access list is replaced; owner and group stay as they are.
    const LONG status = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
    return status;
}

// Opens parent\name for access; refused (5), gives itself the access
// first. Windows checks DELETE on every key a tree delete removes.
LONG open_forcing(HKEY parent, const wchar_t* name, REGSAM access, REGSAM view, HKEY* key) {
    *key = nullptr;
    LONG status = RegOpenKeyExW(parent, name, 0, access | view, key);
    if (status != ERROR_ACCESS_DENIED) return status;
    HKEY dac = nullptr;
    status = RegOpenKeyExW(parent, name, 0, WRITE_DAC | view, &dac);
    if (status != ERROR_SUCCESS) return status;
    status = allow_all(dac);
    RegCloseKey(dac);
    if (status != ERROR_SUCCESS) return status;
    return RegOpenKeyExW(parent, name, 0, access | view, key);
}

}  // namespace

// parent\name and everything below it, each key opened for DELETE first.
LONG delete_key_tree(HKEY parent, const wchar_t* name, REGSAM view) {
    HKEY key = nullptr;
    LONG status = open_forcing(parent, name, KEY_READ | DELETE, view, &key);
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    {
        // The inner block closes this handle before the key is deleted below; a deleted key
        // lingers until its last handle closes.
        const Key held = owned(key);
        // Key names are at most 255 characters, so 256 leaves room for the terminator.
        wchar_t sub[256];
        for (;;) {
            DWORD size = 256;
            // Index 0 is asked for each time, because deleting the first subkey moves the next one
            // into its place. Counting upwards would skip every second subkey.
            status = RegEnumKeyExW(key, 0, sub, &size, nullptr, nullptr, nullptr, nullptr);
            if (status == ERROR_NO_MORE_ITEMS) break;
            if (status != ERROR_SUCCESS) return status;
            status = delete_key_tree(key, sub, view);
            if (status != ERROR_SUCCESS) return status;
        }
    }
    status = RegDeleteKeyExW(parent, name, view, 0);
    return status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status;
}

namespace {
LONG delete_tree(HKEY parent, const wchar_t* name, REGSAM view) { return delete_key_tree(parent, name, view); }

// ---- putting a tree back by difference

const Value* find_value(const Node& node, const std::wstring& name) {
    for (const Value& v : node.values) {
        if (same_name(v.name, name)) return &v;
    }
    return nullptr;
}
const Node* find_subkey(const Node& node, const std::wstring& name) {
    for (const auto& sub : node.subkeys) {
        if (same_name(sub.first, name)) return &sub.second;
    }
    return nullptr;
}

// The access list inside a self-relative descriptor (empty: none).
std::vector<BYTE> dacl_of(const void* sd) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (sd == nullptr || !GetSecurityDescriptorDacl(const_cast<void*>(sd), &present, &acl, &defaulted)) return {};
    return present && acl != nullptr
               ? std::vector<BYTE>(reinterpret_cast<BYTE*>(acl), reinterpret_cast<BYTE*>(acl) + acl->AclSize)
               : std::vector<BYTE>();
}

// Whether live holds what saved holds: values, subkeys, access lists.
bool same_tree(const Node& live, const Node& saved) {
    // Names within a key are unique, so with equal counts it is enough to find each saved entry in
    // live; an extra live one would have to leave some saved one without a match.
    if (live.values.size() != saved.values.size() || live.subkeys.size() != saved.subkeys.size()) return false;
    // A node saved without a descriptor has nothing to compare, so the live access list is
    // accepted as it is.
    if (!saved.security.empty() && dacl_of(live.security.data()) != dacl_of(saved.security.data())) return false;
    for (const Value& v : saved.values) {
        const Value* now = find_value(live, v.name);
        if (now == nullptr || now->type != v.type || now->data != v.data) return false;
    }
    for (const auto& sub : saved.subkeys) {
        const Node* now = find_subkey(live, sub.first);
        if (now == nullptr || !same_tree(*now, sub.second)) return false;
    }
    return true;
}

// Enough for all that apply does through one handle: list, set and delete values, create subkeys,
// and read and replace the access list.
constexpr REGSAM kRestoreAccess = KEY_READ | KEY_WRITE | READ_CONTROL | WRITE_DAC;

// Declared early because apply and apply_subkey call each other, one level deeper each time.
LONG apply(HKEY key, const Node& node, REGSAM view);

// The access list as saved, when the key's own differs.
LONG put_security(HKEY key, const Node& node) {
    // Nothing was saved, so the key's present list stays.
    if (node.security.empty()) return ERROR_SUCCESS;
    DWORD size = 0;
    LONG status = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
    std::vector<BYTE> live(size);
    std::vector<BYTE> saved_dacl;
    if (status == ERROR_INSUFFICIENT_BUFFER) status = RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, live.data(), &size);
    if (status != ERROR_SUCCESS) return status;
    // Compare the access lists themselves: the descriptors' layouts vary.
    if (dacl_of(live.data()) == dacl_of(node.security.data())) return ERROR_SUCCESS;
    // The saved descriptor carries owner and group too, but the flag limits the write to the
    // access list.
    return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, const_cast<BYTE*>(node.security.data()));
}

// parent\name as node has it: opened (its access list put back first when
// a test locked it), or created with its class, volatility and security.
// A key that holds what it held is not opened for writing at all: the
// machine's own keys may refuse this account any write.
LONG apply_subkey(HKEY parent, const std::wstring& name, const Node& node, REGSAM view) {
    HKEY key = nullptr;
    LONG status = RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | view, &key);
    if (status == ERROR_SUCCESS) {
        Node live;
        // Read without flags, so the comparison never creates a probe key in a tree that may turn
        // out to need no change.
        status = read_node(key, false, false, &live);
        RegCloseKey(key);
        key = nullptr;
        // A failed read is not an error here: a subkey locked by a test lands on the write path,
        // which can unlock it.
        if (status == ERROR_SUCCESS && same_tree(live, node)) return ERROR_SUCCESS;
    }
    status = RegOpenKeyExW(parent, name.c_str(), 0, kRestoreAccess | view, &key);
    if (status == ERROR_ACCESS_DENIED) {
        HKEY dac = nullptr;
        // An account refused the full access may still be allowed WRITE_DAC, for example as the
        // key's owner. With the saved list in place, or an open one if none was saved, the full
        // access is asked for again.
        status = RegOpenKeyExW(parent, name.c_str(), 0, WRITE_DAC | READ_CONTROL | view, &dac);
        if (status != ERROR_SUCCESS) return status;
        status = node.security.empty() ? allow_all(dac)
                                       : RegSetKeySecurity(dac, DACL_SECURITY_INFORMATION,
                                                           const_cast<BYTE*>(node.security.data()));
        RegCloseKey(dac);
        if (status != ERROR_SUCCESS) return status;
        status = RegOpenKeyExW(parent, name.c_str(), 0, kRestoreAccess | view, &key);
    }
    if (status == ERROR_FILE_NOT_FOUND) {
        // Volatility can only be chosen when a key is created, so a key that still exists keeps
        // the kind it has.
        const DWORD options = (node.flags & kVolatile) ? REG_OPTION_VOLATILE : REG_OPTION_NON_VOLATILE;
        SECURITY_ATTRIBUTES security{sizeof security, const_cast<BYTE*>(node.security.data()), FALSE};
        // A copy, because RegCreateKeyExW takes the class as a pointer to non-const characters.
        std::wstring class_name = node.class_name;
        status = RegCreateKeyExW(parent, name.c_str(), 0, class_name.empty() ? nullptr : &class_name[0], options,
                                 kRestoreAccess | view, node.security.empty() ? nullptr : &security, &key, nullptr);
        // An owner this account may not set: the access list alone.
        if (status == ERROR_INVALID_OWNER) {
            // Without a descriptor the new key starts with default security; apply then writes the
            // saved access list through put_security.
            status = RegCreateKeyExW(parent, name.c_str(), 0, class_name.empty() ? nullptr : &class_name[0], options,
                                     kRestoreAccess | view, nullptr, &key, nullptr);
        }
    }
    if (status != ERROR_SUCCESS) return status;
    const Key held = owned(key);
    return apply(key, node, view);
}

// Makes an open key match node: access list, then values, then subkeys. Restoring the list first
// does not hinder the later writes through this handle, since its rights were fixed when it was
// opened. The first error ends the work with earlier changes kept; running it again carries on,
// because entries that already match are skipped.
LONG apply(HKEY key, const Node& node, REGSAM view) {
    LONG status = put_security(key, node);
    if (status != ERROR_SUCCESS) return status;
    Node live;
    DWORD subkeys = 0, values = 0, max_name = 0, max_subkey = 0, max_data = 0;
    status = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &max_subkey, nullptr, &values, &max_name,
                              &max_data, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return status;
    std::vector<wchar_t> name(max_name + max_subkey + 2);
    std::vector<BYTE> data(max_data + 2);
    // Values: the added ones go, the changed ones are written back.
    for (DWORD i = values; i-- > 0;) {
        DWORD name_size = static_cast<DWORD>(name.size()), data_size = static_cast<DWORD>(data.size()), type = 0;
        status = RegEnumValueW(key, i, name.data(), &name_size, nullptr, &type, data.data(), &data_size);
        if (status != ERROR_SUCCESS) return status;
        const std::wstring value_name(name.data(), name_size);
        const Value* saved = find_value(node, value_name);
        if (saved == nullptr) {
            status = RegDeleteValueW(key, value_name.c_str());
            if (status != ERROR_SUCCESS) return status;
        } else {
            // Only values that also exist in node are kept, for the comparison in the next loop.
            live.values.push_back(Value{value_name, type, std::vector<BYTE>(data.begin(), data.begin() + data_size)});
        }
    }
    for (const Value& v : node.values) {
        const Value* now = find_value(live, v.name);
        // Unchanged values are not written. A missing one, or one with another type or other data,
        // is set whole.
        if (now != nullptr && now->type == v.type && now->data == v.data) continue;
        status = RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.data(), static_cast<DWORD>(v.data.size()));
        if (status != ERROR_SUCCESS) return status;
    }
    // Subkeys: the added ones go whole, the others are put back in turn.
    for (DWORD i = subkeys; i-- > 0;) {
        DWORD name_size = static_cast<DWORD>(name.size());
        status = RegEnumKeyExW(key, i, name.data(), &name_size, nullptr, nullptr, nullptr, nullptr);
        // The count was taken earlier; an index past the present end is passed over and the loop
        // goes on to the lower ones.
        if (status == ERROR_NO_MORE_ITEMS) continue;
        if (status != ERROR_SUCCESS) return status;
        const std::wstring sub(name.data(), name_size);
        if (find_subkey(node, sub) == nullptr) {
            status = delete_tree(key, sub.c_str(), view);
            if (status != ERROR_SUCCESS) return status;
        }
    }
    for (const auto& sub : node.subkeys) {
        status = apply_subkey(key, sub.first, sub.second, view);
        if (status != ERROR_SUCCESS) return status;
    }
    return ERROR_SUCCESS;
}

// A shared key's path split at its last backslash: the parent, which is
// never one of ours to delete, and the key's own name.
std::pair<std::string, std::wstring> split(const char* path) {
    const std::string p(path);
    const size_t cut = p.rfind('\\');
    const std::string leaf = p.substr(cut + 1);
    return {p.substr(0, cut), std::wstring(leaf.begin(), leaf.end())};
}

// One shared key as saved: present with its tree, or absent.
LONG read_shared(const SharedKey& shared, std::vector<BYTE>* out) {
    out->clear();
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, shared.path, 0, KEY_READ | shared.view, &key);
    if (status == ERROR_FILE_NOT_FOUND) {
        // An absent key is stored as the four-byte number 0. That differs from a read that failed,
        // which stores nothing and returns its error.
        put_dword(out, 0);
        return ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) return status;
    const Key held = owned(key);
    Node node;
    status = read_node(key, true, false, &node);
    if (status != ERROR_SUCCESS) return status;
    put_dword(out, 1);
    put_node(out, node);
    return ERROR_SUCCESS;
}

// Returns ERROR_INVALID_DATA for bytes that do not decode; otherwise brings the live key to the
// saved state, which may mean deleting it.
LONG restore_shared(const SharedKey& shared, const std::vector<BYTE>& saved) {
    Reader in{saved.data(), saved.data() + saved.size()};
    const DWORD present = in.dword();
    Node node;
    // The whole copy is decoded before the registry is touched, so damaged bytes change nothing.
    // Bytes left over after the tree are refused too, as is a leading number other than 0 or 1.
    if (!in.ok || present > 1 || (present == 1 && !get_node(&in, &node, 0)) || in.at != in.end) {
        return ERROR_INVALID_DATA;
    }
    const auto parts = split(shared.path);
    HKEY parent = nullptr;
    // A saved key may have lost its parent, which is then created again. For a key that was absent
    // the parent is only opened, and a missing parent means there is nothing to delete.
    LONG status = present ? RegCreateKeyExA(HKEY_LOCAL_MACHINE, parts.first.c_str(), 0, nullptr, 0,
                                            KEY_READ | KEY_WRITE | shared.view, nullptr, &parent, nullptr)
                          : RegOpenKeyExA(HKEY_LOCAL_MACHINE, parts.first.c_str(), 0, KEY_READ | shared.view, &parent);
    if (!present && status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    const Key held = owned(parent);
    // Absent when saved: whatever a test created there goes.
    if (!present) return delete_tree(parent, parts.second.c_str(), shared.view);
    return apply_subkey(parent, parts.second, node, shared.view);
}

std::wstring value_name(int index) { return std::to_wstring(index); }

LONG read_saved(HKEY saved, int index, std::vector<BYTE>* data) {
    DWORD size = 0, type = 0;
    LONG status = RegQueryValueExW(saved, value_name(index).c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS) return status;
    // The copies are written as REG_BINARY, so another type did not come from machine_save.
    if (type != REG_BINARY) return ERROR_INVALID_DATA;
    data->resize(size);
    return RegQueryValueExW(saved, value_name(index).c_str(), nullptr, nullptr, data->data(), &size);
}

// The copy's own key: VTL_MACHINE_COPY names another below HKLM, for a
// script whose subject is the tests' own key (tests/release/tests_zip.sh).
std::string copy_key() {
    char name[256];
    const DWORD size = GetEnvironmentVariableA("VTL_MACHINE_COPY", name, sizeof name);
    // An unset, empty or too long value falls back to kTestsKey; a value that fits is used as it
    // stands.
    return size > 0 && size < sizeof name ? std::string(name, size) : std::string(kTestsKey);
}
std::string saved_key() { return copy_key() + "\\saved"; }

// On success the caller owns *saved. A missing key and an unfinished copy both return
// ERROR_FILE_NOT_FOUND, with *saved null.
LONG open_trusted_copy(HKEY* saved) {
    LONG status = open_machine_key(saved_key().c_str(), KEY_READ, saved);
    if (status != ERROR_SUCCESS) return status;
    DWORD done = 0, size = sizeof done, type = 0;
    status = RegQueryValueExA(*saved, "complete", nullptr, &type, reinterpret_cast<BYTE*>(&done), &size);
    // The type, the size and the number 1 are all required, so a mark of another shape does not
    // pass as finished.
    if (status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof done && done == 1) return ERROR_SUCCESS;
    RegCloseKey(*saved);
    *saved = nullptr;
    return ERROR_FILE_NOT_FOUND;  // a copy never finished is no copy
}

}  // namespace

// The 32-bit view is fixed here, so 32-bit and 64-bit processes find the same key under the same
// path. The caller must not pass the other view in access.
LONG open_machine_key(const char* path, REGSAM access, HKEY* key) {
    *key = nullptr;
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, access | KEY_WOW64_32KEY, key);
}

LONG create_machine_key(const char* path, HKEY* key) {
    *key = nullptr;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, key,
                           nullptr);
}

// Opens or creates the key with full access for the local system and the administrators group
// alone, inheriting nothing from the parent. On success the caller owns *key; on failure it is
// null.
LONG create_private_key(const char* path, HKEY* key) {
    *key = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;KA;;;SY)(A;OICI;KA;;;BA)", SDDL_REVISION_1,
                                                              &sd, nullptr)) {
        return static_cast<LONG>(GetLastError());
    }
    SECURITY_ATTRIBUTES security{sizeof security, sd, FALSE};
    DWORD disposition = 0;
    LONG status = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS | KEY_WOW64_32KEY, &security,
                                  key, &disposition);
    // One there before keeps its list only when it is this one.
    if (status == ERROR_SUCCESS && disposition == REG_OPENED_EXISTING_KEY) {
        // RegCreateKeyExA ignores the security argument when the key already exists, so the list
        // has to be set separately.
        status = RegSetKeySecurity(*key, DACL_SECURITY_INFORMATION, sd);
    }
    LocalFree(sd);
    if (status != ERROR_SUCCESS && *key != nullptr) {
        RegCloseKey(*key);
        *key = nullptr;
    }
    return status;
}

// Deletes path, which is relative to HKEY_LOCAL_MACHINE, with everything below it. A missing key
// or a missing parent counts as success.
LONG delete_machine_key(const char* path, REGSAM view) {
    const std::string p(path);
    const size_t cut = p.rfind('\\');
    HKEY parent = HKEY_LOCAL_MACHINE;
    // Stays empty when the path has no backslash, because the parent is then the predefined root,
    // which is not ours to close.
    Key held = owned(nullptr);
    if (cut != std::string::npos) {
        const LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, p.substr(0, cut).c_str(), 0, KEY_READ | view, &parent);
        if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS) return status;
        held.reset(parent);
    }
    const std::string leaf = cut == std::string::npos ? p : p.substr(cut + 1);
    // The length of -1 makes the count include the terminator, so "abc" gives 4.
    const int n = MultiByteToWideChar(CP_ACP, 0, leaf.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, leaf.c_str(), -1, &wide[0], n);
    return delete_tree(parent, wide.c_str(), view);
}

bool machine_copy_trusted() {
    HKEY saved = nullptr;
    if (open_trusted_copy(&saved) != ERROR_SUCCESS) return false;
    RegCloseKey(saved);
    return true;
}

// Any finished copy is from a run that did not release it, and the machine may still hold that
// run's changes. Saving now would overwrite the good state with the changed one, so it restores
// and keeps the copy.
LONG machine_save() {
    if (machine_copy_trusted()) return machine_restore();

    // Everything read first: a read that fails leaves the machine untouched.
    std::vector<std::vector<BYTE>> copies(kSharedKeyCount);
    for (int i = 0; i < kSharedKeyCount; ++i) {
        if (!shared_key_here(kSharedKeys[i])) continue;
        const LONG status = read_shared(kSharedKeys[i], &copies[i]);
        if (status != ERROR_SUCCESS) return status;
    }
    // A copy left half written is dropped, then the mark stays cleared until
    // the last key is in.
    LONG status = delete_machine_key(saved_key().c_str());
    if (status != ERROR_SUCCESS) return status;
    HKEY saved = nullptr;
    status = create_private_key(saved_key().c_str(), &saved);
    if (status != ERROR_SUCCESS) return status;
    const Key held = owned(saved);
    status = RegDeleteValueA(saved, "complete");
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
    int written = 0;
    for (int i = 0; i < kSharedKeyCount; ++i) {
        if (!shared_key_here(kSharedKeys[i])) continue;
        status = RegSetValueExW(saved, value_name(i).c_str(), 0, REG_BINARY, copies[i].data(),
                                static_cast<DWORD>(copies[i].size()));
        if (status != ERROR_SUCCESS) return status;
        // With "die-save:3" the process ends after the third copy is stored. The mark is not yet
        // written, so the next machine_save drops that copy and starts afresh.
        die_if("die-save", ++written);
    }
    // The copies are forced to disk before the mark is set, so a mark that survives a power loss
    // has its data behind it. The second flush does the same for the mark.
    status = RegFlushKey(saved);
    if (status != ERROR_SUCCESS) return status;
    const DWORD done = 1;
    status = RegSetValueExA(saved, "complete", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&done), sizeof done);
    return status == ERROR_SUCCESS ? RegFlushKey(saved) : status;
}

// Needs a finished copy and returns ERROR_FILE_NOT_FOUND without one. The copy is left in place,
// so the call can be repeated.
LONG machine_restore() {
    HKEY saved = nullptr;
    LONG status = open_trusted_copy(&saved);
    if (status != ERROR_SUCCESS) return status;
    const Key held = owned(saved);
    LONG first = ERROR_SUCCESS;
    int restored = 0;
    for (int i = 0; i < kSharedKeyCount; ++i) {
        if (!shared_key_here(kSharedKeys[i])) continue;
        std::vector<BYTE> data;
        status = read_saved(saved, i, &data);
        if (status == ERROR_SUCCESS) status = restore_shared(kSharedKeys[i], data);
        // A key that fails does not stop the others from being restored; the first error is kept
        // and returned at the end.
        if (first == ERROR_SUCCESS) first = status;
        die_if("die-restore", ++restored);
    }
    // What was put back on disk before the copy may go: SYSTEM and SOFTWARE
    // are hives of their own and flush apart.
    for (const char* hive : {"SYSTEM", "Software"}) {
        HKEY key = nullptr;
        if (open_machine_key(hive, KEY_READ, &key) == ERROR_SUCCESS) {
            const LONG flushed = RegFlushKey(key);
            // A failed flush counts as a failed restore, which makes machine_release keep the
            // copy.
            if (first == ERROR_SUCCESS) first = flushed;
            RegCloseKey(key);
        }
    }
    return first;
}

// Restores and then deletes the copy. Without a finished copy it returns the restore's error and
// deletes nothing.
LONG machine_release() {
    const LONG status = machine_restore();
    if (status != ERROR_SUCCESS) return status;  // the copy stays for the next run
    if (fault("fail-delete", 0)) return ERROR_ACCESS_DENIED;
    // This removes the whole key that holds "saved", along with anything else stored below it, not
    // just the copy.
    return delete_machine_key(copy_key().c_str());
}
