// SetDirAccess against Wine's real security calls. Wine keeps no access
// lists on files, so the list the DLL writes is caught on its way out: the
// test swaps the DLL's imports of GetNamedSecurityInfoA,
// SetNamedSecurityInfoA and LocalFree for spies that record what passes and
// forward to the real calls.
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tests/win32/harness.h"

namespace {

constexpr char kNotFound[] = "can not be found! Granting permissions on local folders Failed.";

struct AceSeen {
    BYTE type;
    BYTE flags;
    DWORD mask;
    std::string sid;
};
bool operator==(const AceSeen& a, const AceSeen& b) {
    return a.type == b.type && a.flags == b.flags && a.mask == b.mask && a.sid == b.sid;
}
std::ostream& operator<<(std::ostream& os, const AceSeen& a) {
    return os << "{type " << int(a.type) << ", flags " << int(a.flags) << ", mask 0x" << std::hex << a.mask
              << std::dec << ", " << a.sid << "}";
}

std::string sid_text(PSID sid) {
    char* text = nullptr;
    if (!ConvertSidToStringSidA(sid, &text)) return "?";
    std::string s = text;
    LocalFree(text);
    return s;
}

// The entries of a list, in order; none for a null list.
std::vector<AceSeen> entries(const ACL* acl) {
    std::vector<AceSeen> out;
    for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &ace)) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);  // deny entries share the layout
        out.push_back(AceSeen{allowed->Header.AceType, allowed->Header.AceFlags, allowed->Mask,
                              sid_text(&allowed->SidStart)});
    }
    return out;
}

std::vector<AceSeen> without_sid(std::vector<AceSeen> list, const std::string& sid) {
    list.erase(std::remove_if(list.begin(), list.end(), [&](const AceSeen& a) { return a.sid == sid; }), list.end());
    return list;
}

// The built-in Users group, as this system names it.
const std::wstring& users() {
    static const std::wstring name = account_name("S-1-5-32-545");
    return name;
}

// The name with its first letter in fullwidth form (U+FF21...), which a
// best-fit conversion turns back into the letter; empty when it starts with
// no Latin letter.
std::wstring fullwidth_first(std::wstring name) {
    if (name.empty()) return L"";
    const wchar_t c = name[0];
    if (!((c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'))) return L"";
    name[0] = static_cast<wchar_t>(c + 0xFEE0);
    return name;
}

AceSeen full_access_for(const std::string& sid) {
    return AceSeen{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL, sid};
}

// ---- the spies

struct Spy {
    int reads = 0;
    std::string read_name;
    SE_OBJECT_TYPE read_type = SE_UNKNOWN_OBJECT_TYPE;
    SECURITY_INFORMATION read_info = 0;
    bool read_asked_more = false;  // owner, group or system list
    DWORD read_result = 0;
    DWORD read_last_error = 0;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const char* substitute = nullptr;  // SDDL handed out instead of the folder's own

    int writes = 0;
    std::string write_name;
    SE_OBJECT_TYPE write_type = SE_UNKNOWN_OBJECT_TYPE;
    SECURITY_INFORMATION write_info = 0;
    bool write_gave_more = false;
    PACL written_list = nullptr;
    std::vector<AceSeen> written;

    std::vector<HLOCAL> freed;
};
Spy g_spy;

using GetNamedFn = DWORD(WINAPI*)(LPCSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID*, PSID*, PACL*, PACL*,
                                  PSECURITY_DESCRIPTOR*);
using SetNamedFn = DWORD(WINAPI*)(LPSTR, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
using LocalFreeFn = HLOCAL(WINAPI*)(HLOCAL);
GetNamedFn g_real_get = nullptr;
SetNamedFn g_real_set = nullptr;
LocalFreeFn g_real_free = nullptr;

// Each spy records first, then calls the real function, and hands the last
// error it left back unchanged: that is what the DLL's messages must carry.
DWORD WINAPI spy_get(LPCSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID* owner, PSID* group,
                     PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor) {
    ++g_spy.reads;
    g_spy.read_name = name != nullptr ? name : "<null>";
    g_spy.read_type = type;
    g_spy.read_info = info;
    g_spy.read_asked_more = owner != nullptr || group != nullptr || sacl != nullptr;
    DWORD result = 0;
    if (g_spy.substitute != nullptr) {
        ConvertStringSecurityDescriptorToSecurityDescriptorA(g_spy.substitute, SDDL_REVISION_1, descriptor, nullptr);
        BOOL present = FALSE, defaulted = FALSE;
        GetSecurityDescriptorDacl(*descriptor, &present, dacl, &defaulted);
        if (!present) *dacl = nullptr;
        SetLastError(0);
    } else {
        result = g_real_get(name, type, info, owner, group, dacl, sacl, descriptor);
    }
    const DWORD error = GetLastError();
    g_spy.read_result = result;
    g_spy.read_last_error = error;
    if (result == 0) g_spy.descriptor = *descriptor;
    SetLastError(error);
    return result;
}

DWORD WINAPI spy_set(LPSTR name, SE_OBJECT_TYPE type, SECURITY_INFORMATION info, PSID owner, PSID group, PACL dacl,
                     PACL sacl) {
    ++g_spy.writes;
    g_spy.write_name = name != nullptr ? name : "<null>";
    g_spy.write_type = type;
    g_spy.write_info = info;
    g_spy.write_gave_more = owner != nullptr || group != nullptr || sacl != nullptr;
    g_spy.written_list = dacl;
    g_spy.written = entries(dacl);
    return g_real_set(name, type, info, owner, group, dacl, sacl);
}

HLOCAL WINAPI spy_free(HLOCAL block) {
    g_spy.freed.push_back(block);
    return g_real_free(block);
}

// ---- the fixture: a real folder with a file and a subfolder, and the spies

class Access : public VtlTest {
protected:
    bool needs_machine() const override { return false; }
    void SetUp() override {
        VtlTest::SetUp();
        char temp[MAX_PATH];
        ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
        folder_ = std::string(temp) + "vtl-access-" + std::to_string(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        ASSERT_TRUE(CreateDirectoryA((folder_ + "\\bin").c_str(), nullptr));
        for (const std::string& file : {folder_ + "\\Web.config", folder_ + "\\bin\\App.dll"}) {
            HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE) << file;
            CloseHandle(h);
        }
        g_spy = Spy{};
        g_real_get = watch_call<GetNamedFn>("ADVAPI32.dll", "GetNamedSecurityInfoA", spy_get);
        g_real_set = watch_call<SetNamedFn>("ADVAPI32.dll", "SetNamedSecurityInfoA", spy_set);
        g_real_free = watch_call<LocalFreeFn>("KERNEL32.dll", "LocalFree", spy_free);
        ASSERT_TRUE(g_real_get != nullptr && g_real_set != nullptr && g_real_free != nullptr);
    }
    void TearDown() override {
        if (g_real_get != nullptr) watch_call("ADVAPI32.dll", "GetNamedSecurityInfoA", g_real_get);
        if (g_real_set != nullptr) watch_call("ADVAPI32.dll", "SetNamedSecurityInfoA", g_real_set);
        if (g_real_free != nullptr) watch_call("KERNEL32.dll", "LocalFree", g_real_free);
        g_real_get = nullptr;
        g_real_set = nullptr;
        g_real_free = nullptr;
        DeleteFileA((folder_ + "\\bin\\App.dll").c_str());
        RemoveDirectoryA((folder_ + "\\bin").c_str());
        DeleteFileA((folder_ + "\\Web.config").c_str());
        RemoveDirectoryA(folder_.c_str());
        VtlTest::TearDown();
    }

    // The folder's list as this Wine makes it up, read by the test itself.
    std::vector<AceSeen> folder_entries() {
        PACL dacl = nullptr;
        PSECURITY_DESCRIPTOR sd = nullptr;
        EXPECT_EQ(GetNamedSecurityInfoA(folder_.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                        nullptr, &dacl, nullptr, &sd),
                  0u);
        std::vector<AceSeen> list = entries(dacl);
        LocalFree(sd);
        return list;
    }

    // Through the stack-counting thunk: cdecl leaves both arguments.
    int set_dir_access(const wchar_t* folder, const wchar_t* account) {
        const Called c = call_export("SetDirAccess", {arg(folder), arg(account)});
        EXPECT_EQ(c.left, 8) << "SetDirAccess must leave its two arguments to the caller";
        return c.result;
    }

    void expect_read_of(const std::string& name) {
        EXPECT_EQ(g_spy.reads, 1);
        EXPECT_EQ(g_spy.read_name, name);
        EXPECT_EQ(g_spy.read_type, SE_FILE_OBJECT);
        EXPECT_EQ(g_spy.read_info, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
        EXPECT_FALSE(g_spy.read_asked_more);
    }

    std::string folder_;
};

TEST_F(Access, GrantWritesOneInheritedFullAccessEntryAndKeepsTheOthers) {
    // The names as this system spells them: "Users", "BUILTIN\\Users", ...
    // in English, others elsewhere.
    struct Case {
        const char* sid;
        bool qualified;
    };
    const Case cases[] = {
        {"S-1-5-32-545", false},
        {"S-1-5-32-545", true},
        {"S-1-5-18", true},
        {"S-1-1-0", false},
    };
    const std::vector<AceSeen> before = folder_entries();
    ASSERT_FALSE(before.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sid) + (c.qualified ? " with its domain" : ""));
        g_spy = Spy{};
        EXPECT_EQ(set_dir_access(widen(folder_).c_str(), account_name(c.sid, c.qualified).c_str()), 0);
        EXPECT_TRUE(boxes().empty());
        expect_read_of(folder_);
        ASSERT_EQ(g_spy.writes, 1);
        EXPECT_EQ(g_spy.write_name, folder_);
        EXPECT_EQ(g_spy.write_type, SE_FILE_OBJECT);
        EXPECT_EQ(g_spy.write_info, static_cast<SECURITY_INFORMATION>(DACL_SECURITY_INFORMATION));
        EXPECT_FALSE(g_spy.write_gave_more);
        ASSERT_NE(g_spy.written_list, nullptr);
        std::vector<AceSeen> mine;
        std::copy_if(g_spy.written.begin(), g_spy.written.end(), std::back_inserter(mine),
                     [&](const AceSeen& a) { return a.sid == c.sid; });
        EXPECT_EQ(mine, std::vector<AceSeen>{full_access_for(c.sid)});
        EXPECT_EQ(without_sid(g_spy.written, c.sid), without_sid(before, c.sid));
        // The descriptor, then the new list; never the old list inside the descriptor.
        EXPECT_EQ(g_spy.freed, (std::vector<HLOCAL>{g_spy.descriptor, g_spy.written_list}));
    }
    EXPECT_NE(GetFileAttributesA((folder_ + "\\bin\\App.dll").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Access, TheAccountsOwnEntriesMakeWayAndANullListGetsJustTheNewOne) {
    // Handed out instead of the folder's list: Wine cannot store these.
    struct Case {
        const char* sddl;
        std::vector<AceSeen> expected;
        std::vector<AceSeen> wine_also_keeps;  // Wine's merge leaves the account's deny entries in place
    };
    const AceSeen system_full{ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                              "S-1-5-18"};
    const AceSeen everyone_read{ACCESS_ALLOWED_ACE_TYPE, 0, FILE_GENERIC_READ, "S-1-1-0"};
    const AceSeen users_denied{ACCESS_DENIED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, FILE_ALL_ACCESS,
                               "S-1-5-32-545"};
    const Case cases[] = {
        {"D:(D;OICI;FA;;;BU)(A;;FR;;;BU)(A;OICI;FA;;;SY)(A;;FR;;;WD)",
         {system_full, everyone_read, full_access_for("S-1-5-32-545")},
         {users_denied}},
        {"O:SY", {full_access_for("S-1-5-32-545")}, {}},  // no list at all
    };
    auto sorted = [](std::vector<AceSeen> list) {
        std::sort(list.begin(), list.end(), [](const AceSeen& a, const AceSeen& b) {
            return std::make_tuple(a.sid, a.type, a.flags, a.mask) < std::make_tuple(b.sid, b.type, b.flags, b.mask);
        });
        return list;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sddl);
        g_spy = Spy{};
        g_spy.substitute = c.sddl;
        EXPECT_EQ(set_dir_access(widen(folder_).c_str(), users().c_str()), 0);
        EXPECT_TRUE(boxes().empty());
        std::vector<AceSeen> expected = c.expected;
        if (on_wine()) expected.insert(expected.end(), c.wine_also_keeps.begin(), c.wine_also_keeps.end());
        EXPECT_EQ(sorted(g_spy.written), sorted(expected));
        EXPECT_EQ(g_spy.freed, (std::vector<HLOCAL>{g_spy.descriptor, g_spy.written_list}));
    }
}

TEST_F(Access, AnUnknownAccountIsNamedVerbatimAndNothingIsWritten) {
    // The merge's own answer for a name it cannot map; the last error is 1332 on both.
    const OnEach<DWORD> code{ERROR_INVALID_PARAMETER, ERROR_NONE_MAPPED};
    for (const char* name : {"NoSuchAccount-vtl", "%s%n%s%n%x%n%s%n"}) {
        SCOPED_TRACE(name);
        g_spy = Spy{};
        // What the platform's merge answers for this name, asked directly.
        EXPLICIT_ACCESS_A entry{};
        entry.grfAccessPermissions = GENERIC_ALL;
        entry.grfAccessMode = SET_ACCESS;
        entry.grfInheritance = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
        BuildTrusteeWithNameA(&entry.Trustee, const_cast<char*>(name));
        PACL unused = nullptr;
        const DWORD expected = SetEntriesInAclA(1, &entry, nullptr, &unused);
        ASSERT_EQ(expected, code.here());
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NONE_MAPPED));

        EXPECT_EQ(set_dir_access(widen(folder_).c_str(), widen(name).c_str()), static_cast<int>(expected));
        expect_one_box(std::string(name) + kNotFound, nullptr);
        EXPECT_EQ(g_spy.writes, 0);
        EXPECT_EQ(g_spy.freed, std::vector<HLOCAL>{g_spy.descriptor});
    }
}

TEST_F(Access, AFolderThatCannotBeReadGivesTheReadMessageAndItsCode) {
    struct Case {
        std::wstring folder;
        bool null;
        std::string reaches;
    };
    const Case cases[] = {
        {widen(folder_ + "\\missing"), false, folder_ + "\\missing"},
        {L"", false, ""},
        {L"", true, ""},  // a null pointer reaches the platform as the empty text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reaches + (c.null ? " (null)" : ""));
        g_spy = Spy{};
        SetLastError(0xdeadbeef);  // Wine's read fails without setting the last error
        const int result = set_dir_access(c.null ? nullptr : c.folder.c_str(), users().c_str());
        expect_read_of(c.reaches);
        EXPECT_NE(g_spy.read_result, 0u);
        EXPECT_EQ(result, static_cast<int>(g_spy.read_result));
        char code[16];
        wsprintfA(code, "%d", static_cast<int>(g_spy.read_last_error));
        expect_one_box(std::string("Error calling GetNamedSecurityInfo.\nSystem error code: ") + code + ".", nullptr);
        EXPECT_EQ(g_spy.writes, 0);
        EXPECT_TRUE(g_spy.freed.empty());
    }
}

// Converted the platform's default way, each would name an existing account
// or folder: the fullwidth U becomes Users, the dotless i (not in code page
// 1252) an i, and bın the subfolder bin.
TEST_F(Access, ATextTheCodePageCannotHoldExactlyIsRefusedBeforeAnySecurityCall) {
    if (GetACP() != 1252) GTEST_SKIP() << "needs the ANSI code page 1252, not " << GetACP();
    struct Case {
        std::wstring folder;
        const wchar_t* account;
    };
    const std::wstring lookalike = fullwidth_first(users());
    if (lookalike.empty()) GTEST_SKIP() << "the Users group's name here does not start with a Latin letter";
    const Case cases[] = {
        {widen(folder_), lookalike.c_str()},
        {widen(folder_) + L"\\b\x0131n", users().c_str()},
    };
    for (const Case& c : cases) {
        g_spy = Spy{};
        SetLastError(0xdeadbeef);
        EXPECT_EQ(set_dir_access(c.folder.c_str(), c.account), ERROR_NO_UNICODE_TRANSLATION);
        EXPECT_TRUE(boxes().empty());
        EXPECT_EQ(g_spy.reads, 0);
        EXPECT_EQ(g_spy.writes, 0);
        EXPECT_TRUE(g_spy.freed.empty());
    }
}

// The thread's code page follows the user's formats locale, or
// SetThreadLocale, and may differ from the process's, which the DLL's ANSI
// calls read with. Under a Japanese thread locale katakana SO converts
// exactly to 83 5C, which code page 1252 reads as the subfolder "\x83\\"
// (f with hook): a folder nobody named.
TEST_F(Access, ATextOnlyTheThreadsCodePageHoldsIsRefused) {
    if (GetACP() != 1252) GTEST_SKIP() << "needs the ANSI code page 1252, not " << GetACP();
    const std::string decoy = folder_ + "\\\x83";
    ASSERT_TRUE(CreateDirectoryA(decoy.c_str(), nullptr));
    const LCID saved = GetThreadLocale();
    ASSERT_TRUE(SetThreadLocale(MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT)));
    const int result = set_dir_access((widen(folder_) + L"\\\x30BD").c_str(), users().c_str());
    SetThreadLocale(saved);
    RemoveDirectoryA(decoy.c_str());
    EXPECT_EQ(result, ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(g_spy.reads, 0) << g_spy.read_name;
    EXPECT_EQ(g_spy.writes, 0);
}

// ---- what only Windows can show: it keeps access lists on files

constexpr char kNoAclsOnWine[] = "Wine keeps no access lists on files: only Windows shows the grant on the disk";
constexpr char kUsersSid[] = "S-1-5-32-545";

struct FolderList {
    DWORD result;
    bool is_protected;
    std::vector<AceSeen> entries;
};

// The list as the disk holds it, read by the test itself.
FolderList read_list(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    FolderList list{GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                          &dacl, nullptr, &sd),
                    false, {}};
    if (list.result != ERROR_SUCCESS) return list;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    list.is_protected = (control & SE_DACL_PROTECTED) != 0;
    list.entries = entries(dacl);
    LocalFree(sd);
    return list;
}

bool inherited(const AceSeen& a) { return (a.flags & INHERITED_ACE) != 0; }

// Explicit entries first, then the inherited ones: the order Windows keeps.
void expect_explicit_before_inherited(const std::vector<AceSeen>& list) {
    const auto first_inherited = std::find_if(list.begin(), list.end(), inherited);
    EXPECT_TRUE(std::none_of(first_inherited, list.end(), [](const AceSeen& a) { return !inherited(a); }))
        << "an explicit entry after an inherited one";
}

// What a list's allow entries for Users, explicit or inherited ones, give:
// on the object itself (generic rights mapped, inherit-only entries left
// out) and to what is made below it. Windows may keep one entry or split it
// into an effective and an inherit-only one.
struct UsersGrant {
    ACCESS_MASK on_itself = 0;
    BYTE inherits = 0;  // OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE
    bool operator==(const UsersGrant& o) const { return on_itself == o.on_itself && inherits == o.inherits; }
};
std::ostream& operator<<(std::ostream& os, const UsersGrant& g) {
    return os << "{0x" << std::hex << g.on_itself << ", inherits " << int(g.inherits) << std::dec << "}";
}
UsersGrant users_grant(const std::vector<AceSeen>& list, bool want_inherited) {
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    UsersGrant grant;
    for (const AceSeen& a : list) {
        if (a.type != ACCESS_ALLOWED_ACE_TYPE || a.sid != kUsersSid || inherited(a) != want_inherited) continue;
        grant.inherits |= a.flags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
        if ((a.flags & INHERIT_ONLY_ACE) != 0) continue;
        DWORD mask = a.mask;
        MapGenericMask(&mask, &mapping);
        grant.on_itself |= mask;
    }
    return grant;
}
const UsersGrant kFullAndInherited{FILE_ALL_ACCESS, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE};

// What the folder's entries for Users alone give a member of Users.
ACCESS_MASK granted_to_users(const std::string& path) {
    PSID owner = nullptr, group = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, &group, &dacl, nullptr, &sd) != ERROR_SUCCESS) {
        return 0;
    }
    PSID users_sid = nullptr;
    ConvertStringSidToSidA(kUsersSid, &users_sid);
    std::vector<BYTE> buffer(1024);
    auto* only_users = reinterpret_cast<ACL*>(buffer.data());
    InitializeAcl(only_users, static_cast<DWORD>(buffer.size()), ACL_REVISION);
    for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) break;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (EqualSid(&allowed->SidStart, users_sid)) {
            AddAce(only_users, ACL_REVISION, MAXDWORD, ace, allowed->Header.AceSize);
        }
    }
    SECURITY_DESCRIPTOR alone;
    InitializeSecurityDescriptor(&alone, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorOwner(&alone, owner, FALSE);
    SetSecurityDescriptorGroup(&alone, group, FALSE);
    SetSecurityDescriptorDacl(&alone, TRUE, only_users, FALSE);

    ACCESS_MASK granted = 0;
    HANDLE token = nullptr, impersonation = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &token) &&
        DuplicateToken(token, SecurityImpersonation, &impersonation)) {
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
        PRIVILEGE_SET privileges{};
        DWORD privileges_size = sizeof privileges;
        BOOL allowed = FALSE;
        if (!AccessCheck(&alone, impersonation, MAXIMUM_ALLOWED, &mapping, &privileges, &privileges_size, &granted,
                         &allowed) ||
            !allowed) {
            granted = 0;
        }
    }
    if (impersonation != nullptr) CloseHandle(impersonation);
    if (token != nullptr) CloseHandle(token);
    LocalFree(users_sid);
    LocalFree(sd);
    return granted;
}

bool member_of_users() {
    PSID sid = nullptr;
    BOOL member = FALSE;
    if (ConvertStringSidToSidA(kUsersSid, &sid)) {
        CheckTokenMembership(nullptr, sid, &member);
        LocalFree(sid);
    }
    return member != FALSE;
}

TEST_F(Access, OnWindowsTheGrantIsOnTheFolderAndEverythingMadeBelowItInherits) {
    if (on_wine()) GTEST_SKIP() << kNoAclsOnWine;
    ASSERT_EQ(set_dir_access(widen(folder_).c_str(), users().c_str()), 0);
    EXPECT_TRUE(boxes().empty());

    const FolderList folder = read_list(folder_);
    ASSERT_EQ(folder.result, 0u);
    EXPECT_FALSE(folder.is_protected) << "the folder must go on inheriting from its parent";
    EXPECT_EQ(users_grant(folder.entries, false), kFullAndInherited);
    expect_explicit_before_inherited(folder.entries);

    // Made after the grant: each inherits it, a file without the inherit flags.
    const std::string file = folder_ + "\\new.txt", sub = folder_ + "\\new";
    make_file(file);
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), nullptr));
    EXPECT_EQ(users_grant(read_list(file).entries, true), (UsersGrant{FILE_ALL_ACCESS, 0}));
    EXPECT_EQ(users_grant(read_list(sub).entries, true), kFullAndInherited);
    DeleteFileA(file.c_str());
    RemoveDirectoryA(sub.c_str());

    if (!member_of_users()) GTEST_SKIP() << "this account is no member of Users: no access check";
    EXPECT_EQ(granted_to_users(folder_), static_cast<ACCESS_MASK>(FILE_ALL_ACCESS));
}

TEST_F(Access, OnWindowsAListThatStartsWithAnInheritedDenyGetsTheGrantBeforeIt) {
    if (on_wine()) GTEST_SKIP() << kNoAclsOnWine;
    // A parent whose own list, protected, denies Guests writing and is
    // inherited: the site's list then starts with that deny.
    const std::string parent = folder_ + "\\denying", site = parent + "\\site";
    ASSERT_TRUE(CreateDirectoryA(parent.c_str(), nullptr));
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(D;OICI;FW;;;BG)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;CO)", SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    EXPECT_EQ(SetNamedSecurityInfoA(const_cast<char*>(parent.c_str()), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                    nullptr, dacl, nullptr),
              0u);
    LocalFree(sd);
    ASSERT_TRUE(CreateDirectoryA(site.c_str(), nullptr));
    const std::vector<AceSeen> before = read_list(site).entries;
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before[0].type, ACCESS_DENIED_ACE_TYPE);
    ASSERT_TRUE(inherited(before[0]));

    EXPECT_EQ(set_dir_access(widen(site).c_str(), users().c_str()), 0);
    const std::vector<AceSeen> after = read_list(site).entries;
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(users_grant(after, false), kFullAndInherited);
    EXPECT_FALSE(inherited(after[0])) << "the grant must come before the inherited deny";
    expect_explicit_before_inherited(after);
    // The inherited entries follow, the deny first, as they were.
    std::vector<AceSeen> inherited_after;
    std::copy_if(after.begin(), after.end(), std::back_inserter(inherited_after), inherited);
    EXPECT_EQ(inherited_after, before);
    EXPECT_TRUE(boxes().empty());
    RemoveDirectoryA(site.c_str());
    RemoveDirectoryA(parent.c_str());
}

TEST_F(Access, OnWindowsAUncFolderIsGranted) {
    if (on_wine()) GTEST_SKIP() << "Wine has no shares to name a folder by: only Windows reaches \\\\host\\share";
    ASSERT_GT(folder_.size(), 3u);
    ASSERT_EQ(folder_.compare(1, 2, ":\\"), 0) << folder_;
    // The same folder through the drive's administrative share.
    const std::string unc = std::string("\\\\localhost\\") + folder_[0] + "$" + folder_.substr(2);
    if (GetFileAttributesA(unc.c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << unc << " cannot be reached (no administrative share here)";
    }
    EXPECT_EQ(set_dir_access(widen(unc).c_str(), users().c_str()), 0);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(users_grant(read_list(folder_).entries, false), kFullAndInherited);
}

TEST(AccessExport, SetDirAccessIsOrdinalNineUnderItsPlainNameOnly) {
    FARPROC by_name = GetProcAddress(vtl_module(), "SetDirAccess");
    ASSERT_NE(by_name, nullptr);
    EXPECT_EQ(by_name, GetProcAddress(vtl_module(), MAKEINTRESOURCEA(9)));
    for (const char* name : {"_SetDirAccess", "SetDirAccess@8", "_SetDirAccess@8"}) {
        EXPECT_EQ(GetProcAddress(vtl_module(), name), nullptr) << name;
    }
}

}  // namespace
