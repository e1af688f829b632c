/*
 * Keeps folders and their access lists in memory and answers the security, code page and LocalFree
 * calls from them. The usual path is a read that hands out a descriptor, a merge that makes a new
 * list, and a write that puts that list into the folder. Calls that can fail record their
 * arguments before they ask fake::failing, so a planned failure still shows in the records. What
 * is handed out stays in two sets until local_free takes it.
 */
#include "tests/native/fake_access.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "tests/native/fake_platform.h"

namespace vtl {
struct AclTag {
    fake::AceList aces;
};
// The list is held by value, so a pointer handed out as the DACL is good only while the descriptor
// lives.
struct SecurityDescriptorTag {
    bool has_list;
    AclTag list;  // what the descriptor's DACL pointer points at
};
}  // namespace vtl

namespace {

// An empty aces with has_list true is a state of its own: a list without entries, read back as a
// non-null pointer.
struct Folder {
    bool has_list;
    fake::AceList aces;
};

std::map<std::string, Folder> g_folders;
std::set<std::string> g_accounts;
std::vector<fake::Conversion> g_conversions;
std::vector<fake::BackConversion> g_back_conversions;
std::vector<fake::SecurityCall> g_reads;
std::vector<fake::SecurityCall> g_writes;
std::vector<fake::Merge> g_merges;
// These two sets own the blocks handed out; finding an address here proves it live without
// following it.
std::set<vtl::SecurityDescriptor> g_descriptors;
std::set<vtl::Acl> g_new_lists;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string text_or_null(const char* text) { return text != nullptr ? text : "<null>"; }

// The default accounts come from here, not from the initializer of g_accounts, so before the first
// reset set_entries_in_acl knows no name. Leftover blocks are deleted so that one test's leak does
// not fail the next.
void reset_access() {
    g_folders.clear();
    g_accounts = {"users", "administrators", "system", "everyone"};
    g_conversions.clear();
    g_back_conversions.clear();
    g_reads.clear();
    g_writes.clear();
    g_merges.clear();
    for (auto* d : g_descriptors) delete d;
    g_descriptors.clear();
    for (auto* l : g_new_lists) delete l;
    g_new_lists.clear();
}

const bool g_registered = fake::add_reset_hook(reset_access);
const bool g_checked = fake::add_check_hook([]() -> const char* {
    return g_descriptors.empty() && g_new_lists.empty() ? nullptr : "a descriptor or access list was not released";
});

// The list inside a live descriptor, if p is one.
bool is_old_list(const void* p) {
    // Only addresses are compared, so p may be stale. A descriptor without a list handed out null,
    // hence the test of has_list.
    return std::any_of(g_descriptors.begin(), g_descriptors.end(),
                       [p](vtl::SecurityDescriptor d) { return d->has_list && &d->list == p; });
}

struct DoubleByte {
    char16_t ch;
    unsigned char lead, trail;
};
constexpr DoubleByte kDoubleBytes[] = {
    {u'\u3042', 0x82, 0xA0}, {u'\u30BD', 0x83, 0x5C}, {u'\u4E2D', 0x92, 0x86},
    {u'\uFF35', 0x82, 0x74}, {u'\uFF36', 0x82, 0x75},
};
constexpr char16_t kUndefined932 = u'\u30FB';

bool half_width_katakana(char16_t c) { return c >= 0xFF61 && c <= 0xFF9F; }
bool lead_byte_932(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Which of the fake's code pages a conversion's code page names.
bool is_932(unsigned code_page) {
    if (code_page == vtl::kCpThreadAcp) return fake::thread_code_page_932();
    if (code_page == vtl::kCpAcp) return fake::code_page_932();
    std::abort();
}

// One character in the code page: its bytes, or its look-alike, or '?'.
std::string encode(char16_t c, bool cp932) {
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (!cp932) {
        if (c <= 0xFF) return std::string(1, static_cast<char>(c));
        // Fullwidth forms lie 0xFEE0 above ASCII: U+FF35 becomes 0x55, 'U'. In 932 the table holds
        // that character, so it keeps two bytes.
        if (c >= 0xFF01 && c <= 0xFF5E) return std::string(1, static_cast<char>(c - 0xFEE0));
        return c == 0x0100 ? "A" : "?";
    }
    for (const DoubleByte& d : kDoubleBytes) {
        if (d.ch == c) return {static_cast<char>(d.lead), static_cast<char>(d.trail)};
    }
    if (half_width_katakana(c)) return std::string(1, static_cast<char>(c - 0xFF61 + 0xA1));
    if (c == 0x00A5) return "\\";
    return c == 0x203E ? "~" : "?";
}

// Goes by UTF-16 unit, so a surrogate pair comes out as two '?', one for each half.
std::string encode_text(const std::u16string& text, bool cp932) {
    std::string out;
    for (char16_t c : text) out += encode(c, cp932);
    return out;
}

std::u16string decode_text(const std::string& text, bool cp932) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (!cp932 || b < 0x80) {
            out += static_cast<char16_t>(b);
        } else if (b >= 0xA1 && b <= 0xDF) {
            out += static_cast<char16_t>(b - 0xA1 + 0xFF61);
        } else if (lead_byte_932(b) && i + 1 < text.size()) {
            // The trail byte is consumed even when the pair is unknown: 0x83 0x5C gives U+30BD and
            // no backslash, and an undefined pair gives a single U+30FB. A lead byte at the very
            // end falls to the last branch.
            const auto t = static_cast<unsigned char>(text[++i]);
            char16_t c = kUndefined932;
            for (const DoubleByte& d : kDoubleBytes) {
                if (d.lead == b && d.trail == t) c = d.ch;
            }
            out += c;
        } else {
            out += kUndefined932;
        }
    }
    return out;
}

// Both conversions answer alike: with out_size 0 the units needed, the
// terminator included; else the units written, or 0 when they do not fit.
template <class Char>
int hand_out(const std::basic_string<Char>& converted, Char* out, int out_size) {
    const int needed = static_cast<int>(converted.size()) + 1;
    if (out_size == 0) return needed;
    if (out_size < needed) {
        fake::set_last_error(122);  // ERROR_INSUFFICIENT_BUFFER
        return 0;
    }
    // Sizes are in units but memcpy wants bytes: for "ab" needed is 3, which is 6 bytes of
    // char16_t. The terminator comes from c_str.
    std::memcpy(out, converted.c_str(), (converted.size() + 1) * sizeof(Char));
    return needed;
}

}  // namespace

namespace fake {

bool operator==(const Ace& a, const Ace& b) {
    return a.trustee == b.trustee && a.allow == b.allow && a.mask == b.mask && a.flags == b.flags;
}

void add_folder(const std::string& path, std::optional<AceList> list) {
    g_folders[path] = Folder{list.has_value(), list.value_or(AceList{})};
}

// The path must have been added in this very spelling: at() throws for an unknown one.
std::optional<AceList> access_list(const std::string& path) {
    const Folder& f = g_folders.at(path);
    if (!f.has_list) return std::nullopt;
    return f.aces;
}

void add_account(const std::string& name) { g_accounts.insert(lower(name)); }

std::string to_code_page(const std::u16string& text) { return encode_text(text, thread_code_page_932()); }
std::u16string from_code_page(const std::string& text) { return decode_text(text, code_page_932()); }

const std::vector<Conversion>& conversions() { return g_conversions; }
const std::vector<BackConversion>& back_conversions() { return g_back_conversions; }
const std::vector<SecurityCall>& reads() { return g_reads; }
const std::vector<SecurityCall>& writes() { return g_writes; }
const std::vector<Merge>& merges() { return g_merges; }

int live_local_blocks() { return static_cast<int>(g_descriptors.size() + g_new_lists.size()); }

}  // namespace fake

namespace vtl {

// Like the platform's default: what the code page lacks is replaced.
int wide_to_multi_byte(unsigned code_page, unsigned long flags, const char16_t* wide, int wide_length, char* out,
                       int out_size) {
    if (wide == nullptr || wide_length != -1) std::abort();  // the logic converts whole texts only
    std::u16string text(wide);
    // Recorded once for each call, so asking for the size and then converting leaves two entries,
    // and a failure planned with nth 2 strikes the second.
    g_conversions.push_back(fake::Conversion{code_page, flags, text});
    long code = 0;
    if (fake::failing("WideCharToMultiByte", &code)) return 0;
    return hand_out(encode_text(text, is_932(code_page)), out, out_size);
}

int multi_byte_to_wide(unsigned code_page, unsigned long flags, const char* text, int length, char16_t* out,
                       int out_size) {
    if (text == nullptr || length != -1) std::abort();
    g_back_conversions.push_back(fake::BackConversion{code_page, flags, text});
    long code = 0;
    if (fake::failing("MultiByteToWideChar", &code)) return 0;
    return hand_out(decode_text(text, is_932(code_page)), out, out_size);
}

// Both outputs are set only when 0 is returned. The caller then owns *descriptor, while *dacl
// points into it.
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
    // The entries are copied, so a later write to the folder does not change a descriptor already
    // read.
    auto* d = new SecurityDescriptorTag{it->second.has_list, AclTag{it->second.aces}};
    g_descriptors.insert(d);
    *descriptor = d;
    *dacl = d->has_list ? &d->list : nullptr;
    // The record was added before the outcome was known; its list stays null if the call fails or
    // the folder has none.
    g_reads.back().list = *dacl;
    return 0;
}

unsigned long set_entries_in_acl(const ExplicitAccess& entry, Acl old_acl, Acl* new_acl) {
    const std::string trustee = text_or_null(entry.trustee_name);
    fake::log_call("SetEntriesInAclA(" + trustee + ")");
    g_merges.push_back(fake::Merge{entry, trustee, old_acl, nullptr});
    // The descriptor must be held until the merge is done. A null old_acl starts from no entries.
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
            // Merging "users" into entries for Users and SYSTEM drops the first, keeps the second
            // and puts the new entry last, in the caller's spelling.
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
    // The list must still be live, either merged by set_entries_in_acl or inside a held
    // descriptor; releasing it before the write aborts.
    if (dacl != nullptr && g_new_lists.count(dacl) == 0 && !is_old_list(dacl)) std::abort();
    long code = 0;
    if (fake::failing("SetNamedSecurityInfoA", &code)) return static_cast<unsigned long>(code);
    auto it = name != nullptr ? g_folders.find(name) : g_folders.end();
    if (it == g_folders.end()) return 2;
    // The whole list is replaced by a copy, so dacl may be released afterwards. A null dacl leaves
    // the folder without a list.
    it->second = Folder{dacl != nullptr, dacl != nullptr ? dacl->aces : fake::AceList{}};
    return 0;
}

// Blocks are recognised by address, so an unknown pointer, null included, is only logged. After
// "old list" the descriptor is still live and has to be released.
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
