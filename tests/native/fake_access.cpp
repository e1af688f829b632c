#include "tests/native/fake_access.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <set>

#include "tests/native/fake_platform.h"

namespace vtl {
struct AclTag {
    fake::AceList aces;
};
struct SecurityDescriptorTag {
    bool has_list;
    AclTag list;  // what the descriptor's DACL pointer points at
};
}  // namespace vtl

namespace {

struct Folder {
    bool has_list;
    fake::AceList aces;
};

std::map<std::string, Folder> g_folders;
std::set<std::string> g_accounts;
std::vector<fake::Conversion> g_conversions;
std::vector<fake::SecurityCall> g_reads;
std::vector<fake::SecurityCall> g_writes;
std::vector<fake::Merge> g_merges;
std::set<vtl::SecurityDescriptor> g_descriptors;
std::set<vtl::Acl> g_new_lists;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string text_or_null(const char* text) { return text != nullptr ? text : "<null>"; }

void reset_access() {
    g_folders.clear();
    g_accounts = {"users", "administrators", "system", "everyone"};
    g_conversions.clear();
    g_reads.clear();
    g_writes.clear();
    g_merges.clear();
    for (auto* d : g_descriptors) delete d;
    g_descriptors.clear();
    for (auto* l : g_new_lists) delete l;
    g_new_lists.clear();
}

const bool g_registered = fake::add_reset_hook(reset_access);

// The list inside a live descriptor, if p is one.
bool is_old_list(const void* p) {
    return std::any_of(g_descriptors.begin(), g_descriptors.end(),
                       [p](vtl::SecurityDescriptor d) { return d->has_list && &d->list == p; });
}

}  // namespace

namespace fake {

bool operator==(const Ace& a, const Ace& b) {
    return a.trustee == b.trustee && a.allow == b.allow && a.mask == b.mask && a.flags == b.flags;
}

void add_folder(const std::string& path, std::optional<AceList> list) {
    g_folders[path] = Folder{list.has_value(), list.value_or(AceList{})};
}

std::optional<AceList> access_list(const std::string& path) {
    const Folder& f = g_folders.at(path);
    if (!f.has_list) return std::nullopt;
    return f.aces;
}

void add_account(const std::string& name) { g_accounts.insert(lower(name)); }

const std::vector<Conversion>& conversions() { return g_conversions; }
const std::vector<SecurityCall>& reads() { return g_reads; }
const std::vector<SecurityCall>& writes() { return g_writes; }
const std::vector<Merge>& merges() { return g_merges; }

int live_local_blocks() { return static_cast<int>(g_descriptors.size() + g_new_lists.size()); }

}  // namespace fake

namespace vtl {

// Like the platform's default: what the code page lacks (here, everything
// beyond ASCII) becomes '?'.
int wide_to_multi_byte(unsigned code_page, unsigned long flags, const char16_t* wide, int wide_length, char* out,
                       int out_size) {
    if (wide == nullptr || wide_length != -1) std::abort();  // the logic converts whole texts only
    std::u16string text(wide);
    g_conversions.push_back(fake::Conversion{code_page, flags, text});
    long code = 0;
    if (fake::failing("WideCharToMultiByte", &code)) return 0;
    const int needed = static_cast<int>(text.size()) + 1;
    if (out_size == 0) return needed;
    if (out_size < needed) {
        fake::set_last_error(122);  // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    out[text.size()] = '\0';
    return needed;
}

unsigned long get_named_security_info(const char* name, ObjectType type, unsigned long info, Acl* dacl,
                                      SecurityDescriptor* descriptor) {
    fake::log_call("GetNamedSecurityInfoA(" + text_or_null(name) + ")");
    g_reads.push_back(fake::SecurityCall{text_or_null(name), type, info, nullptr});
    long code = 0;
    if (fake::failing("GetNamedSecurityInfoA", &code)) return static_cast<unsigned long>(code);
    // A missing path, the empty one included, gives 3 without touching the
    // last error, as on Wine.
    auto it = name != nullptr ? g_folders.find(name) : g_folders.end();
    if (it == g_folders.end()) return 3;
    auto* d = new SecurityDescriptorTag{it->second.has_list, AclTag{it->second.aces}};
    g_descriptors.insert(d);
    *descriptor = d;
    *dacl = d->has_list ? &d->list : nullptr;
    g_reads.back().list = *dacl;
    return 0;
}

unsigned long set_entries_in_acl(const ExplicitAccess& entry, Acl old_acl, Acl* new_acl) {
    const std::string trustee = text_or_null(entry.trustee_name);
    fake::log_call("SetEntriesInAclA(" + trustee + ")");
    g_merges.push_back(fake::Merge{entry, trustee, old_acl, nullptr});
    if (old_acl != nullptr && !is_old_list(old_acl)) std::abort();  // a list already released
    long code = 0;
    if (fake::failing("SetEntriesInAclA", &code)) return static_cast<unsigned long>(code);
    if (entry.trustee_name == nullptr || entry.access_mode != kSetAccess || entry.trustee_form != kTrusteeIsName)
        return 87;
    if (g_accounts.count(lower(trustee)) == 0) {
        fake::set_last_error(1332);
        return 1332;
    }
    // SET_ACCESS: the account's explicit entries, allowing or denying, make
    // way for the one new allowing entry; the others stay.
    auto* list = new AclTag{};
    if (old_acl != nullptr) {
        for (const fake::Ace& a : old_acl->aces) {
            if (lower(a.trustee) != lower(trustee)) list->aces.push_back(a);
        }
    }
    list->aces.push_back(fake::Ace{trustee, true, entry.access_permissions, entry.inheritance});
    g_new_lists.insert(list);
    *new_acl = list;
    g_merges.back().new_list = list;
    return 0;
}

unsigned long set_named_security_info(const char* name, ObjectType type, unsigned long info, Acl dacl) {
    fake::log_call("SetNamedSecurityInfoA(" + text_or_null(name) + ")");
    g_writes.push_back(fake::SecurityCall{text_or_null(name), type, info, dacl});
    if (dacl != nullptr && g_new_lists.count(dacl) == 0 && !is_old_list(dacl)) std::abort();
    long code = 0;
    if (fake::failing("SetNamedSecurityInfoA", &code)) return static_cast<unsigned long>(code);
    auto it = name != nullptr ? g_folders.find(name) : g_folders.end();
    if (it == g_folders.end()) return 2;
    it->second = Folder{dacl != nullptr, dacl != nullptr ? dacl->aces : fake::AceList{}};
    return 0;
}

void local_free(void* block) {
    if (auto d = g_descriptors.find(static_cast<SecurityDescriptor>(block)); d != g_descriptors.end()) {
        fake::log_call("LocalFree(descriptor)");
        delete *d;
        g_descriptors.erase(d);
    } else if (auto l = g_new_lists.find(static_cast<Acl>(block)); l != g_new_lists.end()) {
        fake::log_call("LocalFree(new list)");
        delete *l;
        g_new_lists.erase(l);
    } else if (is_old_list(block)) {
        fake::log_call("LocalFree(old list)");
    } else {
        fake::log_call("LocalFree(unknown)");
    }
}

}  // namespace vtl
