// The fixtures that leave a real machine as they found it: the save and
// restore of the keys shared with it, and the scratch HKLM for the probes.
#include "tests/win32/harness.h"

namespace {

constexpr char kDataAccess[] = "Software\\Microsoft\\DataAccess";
constexpr char kW3svc[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC";

using Machine = VtlTest;

TEST_F(Machine, RestorePutsBackValuesAndSubkeysAndRemovesWhatWasAbsent) {
    // The guard saved the machine before the first test; every test restores
    // it. What a test adds goes, what it deletes or changes comes back.
    const std::optional<std::string> before = read_value(kDataAccess, "FullInstallVer");
    const bool w3svc_before = key_exists(kW3svc);
    put_text(kDataAccess, "FullInstallVer", "0.1");
    put_text("Software\\Microsoft\\DataAccess\\Added by a test", "x", "y");
    put_dword("SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters", "MajorVersion", 4);
    put_text("Software\\Tavrosen\\Added by a test", "VTL_Version", "9.9");
    ASSERT_EQ(machine_restore(), ERROR_SUCCESS);
    EXPECT_EQ(read_value(kDataAccess, "FullInstallVer"), before);
    EXPECT_FALSE(key_exists("Software\\Microsoft\\DataAccess\\Added by a test"));
    EXPECT_EQ(key_exists(kW3svc), w3svc_before);
    EXPECT_FALSE(key_exists("Software\\Tavrosen\\Added by a test"));
}

TEST_F(Machine, ACopyLeftByARunThatDiedIsPutBackBeforeTheNextSave) {
    // The state of the machine when the run began is in the copy; a machine
    // changed since (a run that died) gets it back from machine_save.
    put_text("Software\\Tavrosen\\Left by a dead run", "x", "y");
    ASSERT_EQ(machine_save(), ERROR_SUCCESS);
    EXPECT_FALSE(key_exists("Software\\Tavrosen\\Left by a dead run"));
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

}  // namespace
