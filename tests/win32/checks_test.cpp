// CheckEnvironment and IsVTLInstalled against Wine's real registry, file
// system and message boxes.
#include <optional>
#include <string>

#include "tests/win32/harness.h"
#include "tests/prerequisite_rows.h"

namespace {

using rows::kPrerequisites;
const char* const kW3svc = kPrerequisites[vtl::kIis].key;
const char* const kWmsvc = kPrerequisites[vtl::kIis].fallback;
const char* const kDotnet = kPrerequisites[vtl::kDotNet].key;
const char* const kMdac = kPrerequisites[vtl::kMdac].key;

const char* const kIisMessage = kPrerequisites[vtl::kIis].box;
const char* const kDotnetMessage = kPrerequisites[vtl::kDotNet].box;
const char* const kMdacMessage = kPrerequisites[vtl::kMdac].box;
const char* const kNewerMessage = rows::kNewerInstalledBox;

std::string make_dir(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// The probes and the record only, and no child process: HKLM is a scratch
// key here, so the machine's own IIS, .NET and MDAC keys are never touched
// and an unelevated run can take these tests too.
class Checks : public VtlTest {
protected:
    bool needs_machine() const override { return false; }
    void SetUp() override {
        VtlTest::SetUp();
        scratch_.emplace();
        ASSERT_TRUE(scratch_->active);
        delete_prerequisites();
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        dir_ = make_dir(std::string(temp) + "Vantelio checks");
    }
    void TearDown() override {
        DeleteFileA((dir_ + "\\DbConfigure").c_str());
        DeleteFileA((dir_ + "\\Web.config").c_str());
        RemoveDirectoryA(dir_.c_str());
        scratch_.reset();
        VtlTest::TearDown();
    }
    void install(const char* version) {
        make_file(dir_ + "\\DbConfigure");
        make_file(dir_ + "\\Web.config");
        put_text(kProductKey, "VTL_Install_Path", dir_ + "\\");
        if (version != nullptr) put_text(kProductKey, "VTL_Version", version);
    }
    int check(HWND owner) {
        const Called c = call_export("CheckEnvironment", {arg(owner), 0xdeadbeef, 1, 2, 3});
        EXPECT_EQ(c.left, 0) << "CheckEnvironment must remove its 20 bytes";
        return c.result;
    }
    int installed(unsigned value) {
        const Called c = call_export("IsVTLInstalled", {value});
        EXPECT_EQ(c.left, 0) << "IsVTLInstalled must remove its 4 bytes";
        return c.result;
    }
    std::string dir_;
    std::optional<ScratchMachine> scratch_;
};

TEST_F(Checks, AMachineWithEveryPrerequisiteMayInstall) {
    put_prerequisites();
    EXPECT_EQ(check(test_window()), 1);
    EXPECT_EQ(check(nullptr), 1);
    delete_tree("SYSTEM\\CurrentControlSet\\Services\\W3SVC");
    put_dword(kWmsvc, "MajorVersion", 7);
    EXPECT_EQ(check(test_window()), 1);
}

TEST_F(Checks, EachMissingPrerequisiteShowsItsOneMessage) {
    struct Row {
        const char* what;
        void (*remove)();
        const char* message;
    } rows[] = {
        {"no IIS", [] { delete_tree("SYSTEM\\CurrentControlSet\\Services\\W3SVC"); }, kIisMessage},
        {"IIS 4", [] { put_dword(kW3svc, "MajorVersion", 4); }, kIisMessage},
        {"no full access to IIS", [] { set_key_read_only(kW3svc, true); }, kIisMessage},
        {"no .NET 2.0", [] { put_text(kDotnet, "50727", "50727-50727 SP1"); }, kDotnetMessage},
        {"MDAC 2.5", [] { put_text(kMdac, "FullInstallVer", "2.5"); }, kMdacMessage},
        {"MDAC 10.0", [] { put_text(kMdac, "FullInstallVer", "10.0"); }, kMdacMessage},
    };
    for (const Row& row : rows) {
        for (HWND owner : {test_window(), static_cast<HWND>(nullptr)}) {
            SCOPED_TRACE(std::string(row.what) + (owner ? ", owned" : ", no owner"));
            put_prerequisites();
            row.remove();
            EXPECT_EQ(check(owner), 0);
            expect_one_box(row.message, owner);
            if (key_exists(kW3svc)) set_key_read_only(kW3svc, false);
            delete_prerequisites();
        }
    }
}

// Every row of the table, absent or below its minimum, with the real DLL.
TEST_F(Checks, EveryPrerequisiteOfTheTableRefusesWithItsBox) {
    for (const rows::Prerequisite& row : kPrerequisites) {
        for (const bool absent : {true, false}) {
            SCOPED_TRACE(std::string(row.id) + (absent ? " absent" : " below"));
            put_prerequisites();
            if (absent) {
                delete_tree(row.key);
            } else if (row.comparison == vtl::kNumberAtLeast) {
                put_dword(row.key, row.value, rows::number(row.below));
            } else {
                put_text(row.key, row.value, row.below);
            }
            EXPECT_EQ(check(test_window()), 0);
            expect_one_box(row.box, test_window());
            delete_prerequisites();
        }
    }
}

TEST_F(Checks, InstalledTestFindsTheMarkerAndWebConfigUnderTheStoredDirectory) {
    EXPECT_EQ(installed(0), 0);
    install(nullptr);  // stored with a trailing backslash
    EXPECT_EQ(installed(0), 1);
    EXPECT_EQ(installed(0xffffffff), 1);
    DeleteFileA((dir_ + "\\Web.config").c_str());
    EXPECT_EQ(installed(0), 0);
    install(nullptr);
    DeleteFileA((dir_ + "\\DbConfigure").c_str());
    EXPECT_EQ(installed(0), 0);
}

TEST_F(Checks, TheGateRefusesANewerVersionAndSilentlyAnUnreadableOne) {
    put_prerequisites();
    struct Row {
        const char* version;  // null: no VTL_Version
        int expected;
        const char* message;
    } rows[] = {{"3.3.4", 1, nullptr}, {"3.3.10", 1, nullptr}, {"3.4", 0, kNewerMessage},
                {"3.3.4.1", 0, kNewerMessage}, {nullptr, 0, nullptr}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version ? row.version : "(none)");
        delete_tree(kVendorKey);
        install(row.version);
        EXPECT_EQ(check(test_window()), row.expected);
        if (row.message != nullptr) {
            expect_one_box(row.message, test_window());
        } else {
            EXPECT_TRUE(boxes().empty());
        }
    }
}

}  // namespace
