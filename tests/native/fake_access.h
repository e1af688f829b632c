// The fake's folders, accounts and named-object security: access lists as
// plain entry lists, SetEntriesInAcl's merge for SET_ACCESS, and a count of
// what GetNamedSecurityInfo and SetEntriesInAcl hand out and LocalFree takes
// back. Calls are logged as "GetNamedSecurityInfoA(path)",
// "SetEntriesInAclA(name)", "SetNamedSecurityInfoA(path)" and
// "LocalFree(descriptor)", "LocalFree(new list)", "LocalFree(old list)" (the
// list inside a descriptor, never to be released by itself) or
// "LocalFree(unknown)".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace fake {

struct Ace {
    std::string trustee;
    bool allow;
    unsigned long mask;
    unsigned long flags;
};
bool operator==(const Ace& a, const Ace& b);
using AceList = std::vector<Ace>;

// A folder with an access list, or with none (a null list).
void add_folder(const std::string& path, std::optional<AceList> list);
std::optional<AceList> access_list(const std::string& path);
// Names SetEntriesInAcl knows, compared without case. Users, Administrators,
// SYSTEM and Everyone are there after a reset. Any other name gives 1332,
// also as the last error, the way Windows answers.
void add_account(const std::string& name);

// The ANSI code pages. The single-byte default holds U+0000-U+00FF as
// themselves; code page 932 (use_code_page_932) holds ASCII, the half-width
// katakana and a few double-byte characters: U+3042, U+30BD (trail byte
// 0x5C), U+4E2D and fullwidth U and V. What a code page lacks becomes a
// look-alike where Windows has one ("best fit": in the single-byte one
// fullwidth ASCII becomes ASCII and U+0100 'A'; in 932 the yen sign becomes
// a backslash and U+203E a tilde), else '?'. Bytes 932 does not define come
// back as U+30FB. The conversions take CP_THREAD_ACP and CP_ACP only.
//
// The text as the thread's code page converts it, and bytes as the
// process's code page reads them, the way the platform's ANSI calls do.
std::string to_code_page(const std::u16string& text);
std::u16string from_code_page(const std::string& text);

// What WideCharToMultiByte and MultiByteToWideChar were given, in order.
struct Conversion {
    unsigned code_page;
    unsigned long flags;
    std::u16string text;
};
const std::vector<Conversion>& conversions();
struct BackConversion {
    unsigned code_page;
    unsigned long flags;
    std::string text;
};
const std::vector<BackConversion>& back_conversions();

struct SecurityCall {
    std::string name;  // "<null>" when a null pointer came
    vtl::ObjectType type;
    unsigned long info;
    vtl::Acl list;  // the list handed out (read) or written
};
const std::vector<SecurityCall>& reads();
const std::vector<SecurityCall>& writes();

struct Merge {
    vtl::ExplicitAccess entry;
    std::string trustee;  // "<null>" when a null pointer came
    vtl::Acl old_list;
    vtl::Acl new_list;
};
const std::vector<Merge>& merges();

// Descriptors and new lists handed out and not yet given back.
int live_local_blocks();

}  // namespace fake
