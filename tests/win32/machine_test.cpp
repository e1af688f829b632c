// The fixtures that leave a real machine as they found it: the save and
// restore of the keys shared with it, and the scratch HKLM for the probes.
// The copy's own edge cases run against a scratch HKLM, where a copy made
// wrong on purpose cannot touch the one that guards the real machine.
#include "tests/win32/harness.h"

#include <sddl.h>

#include <cstdlib>
#include <functional>
#include <sstream>

namespace {

constexpr char kDataAccess[] = "Software\\Microsoft\\DataAccess";
constexpr char kW3svc[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC";

using Machine = VtlTest;

TEST_F(Machine, EveryTestRunsInAScratchHklmOfItsOwnBelowTheTestsKey) {
    // The process's HKLM is a key below the tests' one: what the DLL writes
    // lands there, and the machine's own record is never seen.
    ASSERT_TRUE(machine_is_scratch());
    wchar_t name[512];
    const DWORD size = GetEnvironmentVariableW(L"VTL_SCRATCH_MACHINE", name, 512);
    ASSERT_GT(size, 0u);
    ASSERT_LT(size, 512u);
    const std::wstring scratch(name, size);
    const std::wstring tests = L"\\Software\\VTLSetup tests\\";
    EXPECT_NE(scratch.find(tests), std::wstring::npos);
    ASSERT_EQ(call_export("SetProductInfo", {0, 0, 0, arg("C:\\Scratch only"), 0}).result, 1);
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "C:\\Scratch only");

    // Seen from a process of its own, which the override does not reach.
    const std::wstring below = scratch.substr(scratch.find(L'\\') + 1) + L"\\Software\\Tavrosen\\Vantelio";
    HKEY root = scratch.compare(0, 4, L"HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr), ERROR_SUCCESS);
    HKEY record = nullptr;
    const LONG found = RegOpenKeyExW(root, below.c_str(), 0, KEY_READ | KEY_WOW64_32KEY, &record);
    if (record != nullptr) RegCloseKey(record);
    {
        ScratchMachine back;  // and the process's own scratch again when it goes
    }
    EXPECT_EQ(found, ERROR_SUCCESS) << "the record is not below the scratch key";
    EXPECT_EQ(read_value(kProductKey, "VTL_Install_Path"), "C:\\Scratch only");
}

TEST_F(Machine, AScratchMachineHidesTheMachinesKeysAndLeavesThemAlone) {
    put_text(kDataAccess, "FullInstallVer", "2.81.1117.0");
    {
        ScratchMachine scratch;
        ASSERT_TRUE(scratch.active);
        EXPECT_FALSE(key_exists(kDataAccess));
        put_text(kDataAccess, "FullInstallVer", "2.5");
        EXPECT_EQ(read_value(kDataAccess, "FullInstallVer"), "2.5");
        // The DLL sees the scratch key too: no IIS there.
        EXPECT_EQ(call_export("CheckEnvironment", {0, 0, 0, 0, 0}).result, 0);
        expect_one_box("IIS 5 or later cannot be found. Please install first!", nullptr);
    }
    EXPECT_EQ(read_value(kDataAccess, "FullInstallVer"), "2.81.1117.0");
}

// ---- the copy itself, in a scratch HKLM

// Whether key is volatile: a key below a volatile one must be volatile too.
bool volatile_key(HKEY key) {
    HKEY probe = nullptr;
    DWORD disposition = 0;
    const LONG status =
        RegCreateKeyExA(key, "volatility probe", 0, nullptr, 0, KEY_READ, nullptr, &probe, &disposition);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(probe);
        RegDeleteKeyA(key, "volatility probe");
    }
    return status == ERROR_CHILD_MUST_BE_VOLATILE;
}

// Everything a key holds, one line per key and value, in a form a diff
// shows: class, volatility, access list, values with their types and bytes.
void dump(HKEY key, const std::string& path, std::ostringstream* out) {
    char class_name[256] = "";
    DWORD class_size = sizeof class_name;
    RegQueryInfoKeyA(key, class_name, &class_size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr);
    std::string dacl = "?";
    BYTE sd[4096];
    DWORD sd_size = sizeof sd;
    if (RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, sd, &sd_size) == ERROR_SUCCESS) {
        char* text = nullptr;
        if (ConvertSecurityDescriptorToStringSecurityDescriptorA(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                                 &text, nullptr)) {
            dacl = text;
            LocalFree(text);
        }
    }
    *out << path << " class=" << class_name << (volatile_key(key) ? " volatile" : "") << " " << dacl << "\n";
    char name[256];
    BYTE data[1024];
    for (DWORD i = 0;; ++i) {
        DWORD name_size = sizeof name, data_size = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &name_size, nullptr, &type, data, &data_size) != ERROR_SUCCESS) break;
        *out << path << " : " << name << " type " << type << " =";
        for (DWORD b = 0; b < data_size; ++b) *out << " " << static_cast<int>(data[b]);
        *out << "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD name_size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExA(key, name, 0, KEY_READ | KEY_CREATE_SUB_KEY, &sub) != ERROR_SUCCESS &&
            RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) {
            *out << path << "\\" << name << " unreadable\n";
            continue;
        }
        dump(sub, path + "\\" + name, out);
        RegCloseKey(sub);
    }
}

// Every shared key of this machine, as dump writes it ("absent" for none).
std::string shared_state() {
    std::ostringstream out;
    for (const SharedKey& shared : kSharedKeys) {
        if (!shared_key_here(shared)) continue;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, shared.path, 0, KEY_READ | KEY_CREATE_SUB_KEY | shared.view, &key) !=
            ERROR_SUCCESS) {
            out << shared.path << " absent\n";
            continue;
        }
        dump(key, shared.path, &out);
        RegCloseKey(key);
    }
    return out.str();
}

FILETIME written_at(const char* path) {
    FILETIME at{};
    HKEY key = nullptr;
    if (open_machine_key(path, KEY_READ, &key) == ERROR_SUCCESS) {
        RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &at);
        RegCloseKey(key);
    }
    return at;
}

void set_dacl(const char* path, const char* sddl) {
    HKEY key = nullptr;
    ASSERT_EQ(open_machine_key(path, WRITE_DAC, &key), ERROR_SUCCESS) << path;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl, SDDL_REVISION_1, &sd, nullptr));
    EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, sd), ERROR_SUCCESS);
    LocalFree(sd);
    RegCloseKey(key);
}

HKEY create_with(const char* path, const char* class_name, DWORD options) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char*>(class_name), options,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << path;
    return key;
}

// A scratch HKLM holding a vendor key as a machine may have it: values of
// every common type, two subkeys (one with a class, one nested two deep), a
// volatile subkey, one with an access list of its own, one with a subkey
// that refuses this account any write; IIS's key present, MDAC's absent.
class MachineCopy : public VtlTest {
protected:
    bool needs_machine() const override { return false; }
    void SetUp() override {
        VtlTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        scratch_.emplace();
        ASSERT_TRUE(scratch_->active);
        SetEnvironmentVariableA("VTL_MACHINE_COPY", nullptr);  // the copy where these rows look for it
        put_text(kVendorKey, "Vendor", "Tavrosen");
        put_dword(kVendorKey, "Seats", 12);
        HKEY vendor = create_with(kVendorKey, nullptr, 0);
        const BYTE binary[] = {0, 1, 2, 0xff};
        RegSetValueExA(vendor, "Blob", 0, REG_BINARY, binary, sizeof binary);
        RegSetValueExA(vendor, "List", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>("a\0b\0"), 5);
        RegSetValueExA(vendor, "", 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8);
        RegSetValueExA(vendor, "None", 0, REG_NONE, nullptr, 0);
        RegCloseKey(vendor);
        RegCloseKey(create_with("Software\\Tavrosen\\Classed", "VTL class", 0));
        put_text("Software\\Tavrosen\\Other\\Nested\\Deeper", "Kept", "yes");
        RegCloseKey(create_with("Software\\Tavrosen\\Volatile", nullptr, REG_OPTION_VOLATILE));
        put_text("Software\\Tavrosen\\Locked", "Kept", "yes");
        set_dacl("Software\\Tavrosen\\Locked", "D:P(A;OICI;KA;;;WD)(A;OICI;KR;;;BU)");
        // Left as it was, it must never be opened for writing.
        put_text("Software\\Tavrosen\\ReadOnly\\Inner", "Kept", "yes");
        set_dacl("Software\\Tavrosen\\ReadOnly", "D:P(A;OICI;KR;;;WD)");
        put_dword("SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters", "MajorVersion", 6);
        before_ = shared_state();
    }
    void TearDown() override {
        scratch_.reset();
        VtlTest::TearDown();
    }
    std::string before_;
    std::optional<ScratchMachine> scratch_;
};

TEST_F(MachineCopy, EachChangeIsPutBackByDifferenceAndAKeyTheMachineHadIsNeverRecreated) {
    struct Row {
        const char* what;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"a value changed", [] { put_text(kVendorKey, "Vendor", "Someone else"); }},
        {"a value's type changed", [] { put_text(kVendorKey, "Seats", "12"); }},
        {"a value deleted", [] { delete_tree("Software\\Tavrosen\\Other\\Nested\\Deeper"); }},
        {"a value added", [] { put_text(kVendorKey, "VTL_Install_Result", "1"); }},
        {"a value added to a key without subkeys", [] { put_text("Software\\Tavrosen\\Other\\Nested\\Deeper", "Added", "x"); }},
        {"a read-only subkey added",
         [] {
             put_text("Software\\Tavrosen\\Vantelio", "VTL_Install_Path", "C:\\x\\");
             set_key_read_only("Software\\Tavrosen\\Vantelio", true);
         }},
        {"a subkey added beside one whose value changed",
         [] {
             put_text("Software\\Tavrosen\\Added", "x", "y");
             put_text("Software\\Tavrosen\\Other\\Nested\\Deeper", "Kept", "no");
         }},
        {"the nested subkey deleted", [] { delete_tree("Software\\Tavrosen\\Other\\Nested"); }},
        {"a locked key's access list changed", [] { set_dacl("Software\\Tavrosen\\Locked", "D:P(A;OICI;KR;;;WD)"); }},
        {"a locked key's values changed",
         [] {
             put_text("Software\\Tavrosen\\Locked", "Kept", "no");
             put_text("Software\\Tavrosen\\Locked", "Added", "x");
             set_dacl("Software\\Tavrosen\\Locked", "D:P(A;OICI;KR;;;WD)");
         }},
        {"the whole vendor key deleted", [] { delete_tree(kVendorKey); }},
        {"MDAC, absent when saved, created", [] { put_text(kDataAccess, "FullInstallVer", "2.81.1117.0"); }},
    };
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        ASSERT_NE(shared_state(), before_) << "the change changed nothing";
        const FILETIME iis = written_at(kW3svc);
        ASSERT_EQ(machine_restore(), ERROR_SUCCESS);
        // A key no row touches is not written at all.
        const FILETIME iis_after = written_at(kW3svc);
        EXPECT_EQ(CompareFileTime(&iis, &iis_after), 0) << "IIS's key was rewritten";
        EXPECT_EQ(shared_state(), before_);
    }
    EXPECT_FALSE(key_exists(kDataAccess));
    EXPECT_EQ(machine_release(), ERROR_SUCCESS);
    EXPECT_FALSE(key_exists(kTestsKey)) << "the tests' own key is left";
    EXPECT_EQ(shared_state(), before_);
}

TEST_F(MachineCopy, ACopyWithoutItsCompleteMarkIsNeverTrusted) {
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    HKEY saved = nullptr;
    ASSERT_EQ(open_machine_key(kSavedKey, KEY_ALL_ACCESS, &saved), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(saved, "complete"), ERROR_SUCCESS);  // as a save killed before its end leaves it
    RegCloseKey(saved);
    put_text(kVendorKey, "Vendor", "changed after the copy");

    EXPECT_FALSE(machine_copy_trusted());
    EXPECT_EQ(machine_restore(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read_value(kVendorKey, "Vendor"), "changed after the copy") << "an untrusted copy was put back";
    // The next save takes the machine as it is now.
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    EXPECT_TRUE(machine_copy_trusted());
    put_text(kVendorKey, "Vendor", "Tavrosen");
    ASSERT_EQ(machine_release(), ERROR_SUCCESS);
    EXPECT_EQ(read_value(kVendorKey, "Vendor"), "changed after the copy");
}

TEST_F(MachineCopy, AKeyThatCannotBeReadStopsTheSaveBeforeAnythingIsWritten) {
    // Neither read nor list: an access list that lets only its owner change it.
    set_dacl("Software\\Tavrosen\\Other\\Nested", "D:P(A;;WD;;;WD)");
    EXPECT_EQ(machine_save(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(key_exists(kTestsKey)) << "a copy was begun";
    set_dacl("Software\\Tavrosen\\Other\\Nested", "D:P(A;OICI;KA;;;WD)");
}

TEST_F(MachineCopy, ARestoreOrFinalDeleteThatFailsIsReportedAndTheCopyKept) {
    struct Row {
        const char* what;
        std::function<void()> fault;
        LONG restore;  // what machine_restore gives
        LONG release;  // what machine_release gives
    };
    const Row rows[] = {
        {"the vendor key's copy cut short",
         [] {
             HKEY saved = nullptr;
             ASSERT_EQ(open_machine_key(kSavedKey, KEY_ALL_ACCESS, &saved), ERROR_SUCCESS);
             const BYTE cut[] = {1, 0, 0, 0, 0};
             RegSetValueExA(saved, "4", 0, REG_BINARY, cut, sizeof cut);
             RegCloseKey(saved);
         },
         ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {"a length in the vendor key's copy past its end",
         [] {
             // The class name's length runs past the end; what follows would
             // read as an empty key, which would wipe the vendor key.
             HKEY saved = nullptr;
             ASSERT_EQ(open_machine_key(kSavedKey, KEY_ALL_ACCESS, &saved), ERROR_SUCCESS);
             const BYTE cut[] = {1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
             RegSetValueExA(saved, "4", 0, REG_BINARY, cut, sizeof cut);
             RegCloseKey(saved);
         },
         ERROR_INVALID_DATA, ERROR_INVALID_DATA},
        {"the vendor key's copy gone",
         [] {
             HKEY saved = nullptr;
             ASSERT_EQ(open_machine_key(kSavedKey, KEY_ALL_ACCESS, &saved), ERROR_SUCCESS);
             RegDeleteValueA(saved, "4");
             RegCloseKey(saved);
         },
         ERROR_FILE_NOT_FOUND, ERROR_FILE_NOT_FOUND},
        {"the final delete refused", [] { SetEnvironmentVariableA("VTL_MACHINE_FAULT", "fail-delete"); },
         ERROR_SUCCESS, ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(machine_save(), ERROR_SUCCESS);
        row.fault();
        put_text(kDataAccess, "FullInstallVer", "2.5");
        EXPECT_EQ(machine_restore(), row.restore);
        // The other keys are put back all the same.
        EXPECT_FALSE(key_exists(kDataAccess));
        EXPECT_EQ(machine_release(), row.release);
        SetEnvironmentVariableA("VTL_MACHINE_FAULT", nullptr);
        EXPECT_TRUE(machine_copy_trusted()) << "the copy went with the failure";
        EXPECT_EQ(delete_machine_key(kTestsKey), ERROR_SUCCESS);
    }
}

TEST_F(MachineCopy, SaveRestoreAndReleaseLeakNoHandle) {
    // Keys that refuse the restore: an added one that refuses its delete, a
    // locked one that refuses its write.
    const auto lock_out = [] {
        put_text("Software\\Tavrosen\\Vantelio", "VTL_Install_Path", "C:\\x\\");
        set_key_read_only("Software\\Tavrosen\\Vantelio", true);
        set_dacl("Software\\Tavrosen\\Locked", "D:P(A;OICI;KR;;;WD)");
    };
    // Once first: Wine opens what the registry calls need on first use.
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    lock_out();
    ASSERT_EQ(machine_release(), ERROR_SUCCESS);
    const long before = process_handle_count();
    ASSERT_GT(before, 0);
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    delete_tree(kVendorKey);
    put_text(kDataAccess, "FullInstallVer", "2.5");
    ASSERT_EQ(machine_restore(), ERROR_SUCCESS);
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);  // the trusted copy put back
    put_text("Software\\Tavrosen\\Other\\Added", "x", "y");
    lock_out();
    ASSERT_EQ(machine_release(), ERROR_SUCCESS);
    EXPECT_EQ(process_handle_count(), before);
    EXPECT_EQ(shared_state(), before_);
}

}  // namespace

// ---- the machine's sentinels (placed and checked by tests/machine.sh)

namespace {
constexpr char kSentinel[] = "VTL machine sentinel";
constexpr char kSentinelClass[] = "VTL sentinel class";

const char* view_name(REGSAM view) { return view == KEY_WOW64_64KEY ? "64-bit" : "32-bit"; }
}  // namespace

int place_sentinels() {
    int status = 0;
    for (const SharedKey& shared : kSharedKeys) {
        if (!shared_key_here(shared)) continue;
        const std::string path = std::string(shared.path) + "\\" + kSentinel;
        HKEY key = nullptr, volatile_sub = nullptr;
        LONG result = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, const_cast<char*>(kSentinelClass), 0,
                                      KEY_ALL_ACCESS | shared.view, nullptr, &key, nullptr);
        if (result == ERROR_SUCCESS) {
            result = RegCreateKeyExA(key, "volatile", 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                     &volatile_sub, nullptr);
            if (result == ERROR_SUCCESS) {
                result = RegSetValueExA(volatile_sub, "Kept", 0, REG_SZ, reinterpret_cast<const BYTE*>("yes"), 4);
                RegCloseKey(volatile_sub);
            }
            RegCloseKey(key);
        }
        if (result != ERROR_SUCCESS) {
            std::printf("cannot place the sentinel in %s (%s view): %ld\n", shared.path, view_name(shared.view),
                        result);
            status = 1;
        }
    }
    if (status == 0) std::printf("sentinels with a class and a volatile subkey placed in every shared key\n");
    return status;
}

int check_sentinels() {
    int status = 0;
    for (const SharedKey& shared : kSharedKeys) {
        if (!shared_key_here(shared)) continue;
        const std::string path = std::string(shared.path) + "\\" + kSentinel;
        const char* wrong = nullptr;
        HKEY key = nullptr, volatile_sub = nullptr;
        char class_name[64] = "";
        DWORD class_size = sizeof class_name;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | shared.view, &key) != ERROR_SUCCESS) {
            wrong = "gone";
        } else {
            RegQueryInfoKeyA(key, class_name, &class_size, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr);
            if (std::string(class_name) != kSentinelClass) {
                wrong = "its class name lost (the key was deleted and made again)";
            } else if (RegOpenKeyExA(key, "volatile", 0, KEY_ALL_ACCESS, &volatile_sub) != ERROR_SUCCESS) {
                wrong = "its volatile subkey gone";
            } else {
                if (!volatile_key(volatile_sub)) wrong = "its volatile subkey no longer volatile";
                RegCloseKey(volatile_sub);
            }
            RegCloseKey(key);
        }
        if (wrong != nullptr) {
            std::printf("the sentinel in %s (%s view): %s\n", shared.path, view_name(shared.view), wrong);
            status = 1;
        }
    }
    if (status == 0) std::printf("every sentinel kept its class and its volatile subkey\n");
    return status;
}

namespace {
void print_tree(HKEY key, const std::string& path) {
    wchar_t class_name[256] = L"";
    DWORD class_size = 256;
    FILETIME written{};
    DWORD subkeys = 0;
    if (RegQueryInfoKeyW(key, class_name, &class_size, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, &written) != ERROR_SUCCESS) {
        std::printf("%s: cannot be read\n", path.c_str());
        return;
    }
    std::printf("%s %08lx%08lx [%ls]\n", path.c_str(), written.dwHighDateTime, written.dwLowDateTime, class_name);
    for (DWORD i = 0; i < subkeys; ++i) {
        wchar_t name[256];
        DWORD size = 256;
        if (RegEnumKeyExW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        HKEY sub = nullptr;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) {
            std::printf("%s\\%ls: cannot be opened\n", path.c_str(), name);
            continue;
        }
        char utf8[1024];
        const int n = WideCharToMultiByte(CP_UTF8, 0, name, -1, utf8, sizeof utf8, nullptr, nullptr);
        print_tree(sub, path + "\\" + (n > 0 ? utf8 : "?"));
        RegCloseKey(sub);
    }
}
}  // namespace

int print_key_times() {
    for (const SharedKey& shared : kSharedKeys) {
        if (!shared_key_here(shared)) continue;
        HKEY key = nullptr;
        const std::string path = std::string(view_name(shared.view)) + " " + shared.path;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, shared.path, 0, KEY_READ | shared.view, &key) != ERROR_SUCCESS) {
            std::printf("%s: absent\n", path.c_str());
            continue;
        }
        print_tree(key, path);
        RegCloseKey(key);
    }
    return 0;
}
