/*
 * Drives the whole uninstall against the fakes: look up the folder, bind the shell, discard a
 * stale result, initialise COM, launch the configurator, wait, read its report, and on success
 * remove marker file and record. A test plants the path, the marker and a report or failure, then
 * calls the run helper, which also checks that COM is paired with the launch. The expectations
 * then cover the result, the boxes shown and what is left on the fake machine. Table tests reset
 * the fake for each row, because the fixture does so only once per test.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/native/fake_uninstall.h"
#include "tests/native/fixture.h"
#include "uninstall/uninstall.h"

namespace {

const std::string kProduct = "Software\\Tavrosen\\Vantelio";
const std::string kVendor = "Software\\Tavrosen";
constexpr char kLookupMessage[] = "Installation directory cannot be found, the uninstall will be canceled.";
// The two heads differ in their spaces: this one has a blank before the colon and another before
// the line break, the wait's has neither. The tests compare the full text, so the heads cannot be
// merged.
const std::string kLaunchHead = "Error :calling VTLDBConfig.exe failed. \nSystem error code: ";
const std::string kWaitHead = "Error:calling VTLDBConfig.exe failed.\nSystem error code: ";

class Uninstall : public FakeTest {
protected:
    // The count must be read before the base TearDown, whose reset frees leaked handles and would
    // bring it to zero.
    void TearDown() override {
        EXPECT_EQ(fake::open_processes(), 0) << "a process handle was left open";
        FakeTest::TearDown();
    }
};

// One VTLUnInstall. Whatever the path, COM is initialised right before a
// launch and, when that took, uninitialised once as the call's last step.
int run(std::intptr_t hwnd = 657) {
    // The log and the counters grow over a test, so their starting points are noted and only this
    // call's share is judged. That lets a test call run twice.
    const std::size_t from = fake::call_log().size();
    const std::size_t launches = fake::launches().size();
    const int uninits = fake::com_uninitializes();
    const int result = vtl::uninstall(window(hwnd), 0xdeadbeef, 0, 1, 2);
    const std::vector<std::string> all = fake::call_log();
    const std::vector<std::string> log(all.begin() + static_cast<long>(from), all.end());

    const bool launched = fake::launches().size() > launches;
    const long hr = fake::com_initialize_answer();
    // S_OK and S_FALSE both mean that COM must be uninitialised once; any other answer means it
    // must not be.
    const bool took = hr == 0 || hr == 1;
    int inits = 0;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] != "CoInitializeEx") continue;
        ++inits;
        // rfind with position 0 tests for a prefix. The bound is checked first, because an
        // initialisation as the last entry would have no successor to look at.
        EXPECT_TRUE(i + 1 < log.size() && log[i + 1].rfind("ShellExecuteExA(", 0) == 0) << "init not before the launch";
    }
    // A path that ends before the launch must leave COM untouched.
    EXPECT_EQ(inits, launched ? 1 : 0);
    EXPECT_EQ(fake::com_uninitializes() - uninits, launched && took ? 1 : 0);
    if (launched && took) {
        // Message boxes are logged as well, so an error box has to come before this entry.
        EXPECT_EQ(log.back(), "CoUninitialize");
    }
    return result;
}

void install(const std::string& stored) { fake::put_value(kProduct, "VTL_Install_Path", stored); }

// The configurator stores this report before its process ends.
void reports(const std::string& text) {
    // The text is captured by value because the callback runs later, during the wait, when the
    // argument may be gone.
    fake::on_configurator_run([text] { fake::put_value(kProduct, "VTL_Install_Result", text); });
}

// Builds the expected parameter text, with the folder four times: "657" and "D:" give
// "uninstall;;657;;D:;;D:;;D:;;D:".
std::string joined(const std::string& hwnd, const std::string& dir) {
    return "uninstall;;" + hwnd + ";;" + dir + ";;" + dir + ";;" + dir + ";;" + dir;
}

TEST_F(Uninstall, LaunchesTheConfiguratorWithItsParameterTextAndCleansUp) {
    // 3 + 257 = 260 characters. The program path adds 16 more for "\VTLDBConfig.exe", which makes
    // 276, and the parameters repeat the folder four times, so neither fits a buffer sized for one
    // path.
    const std::string longest = "C:\\" + std::string(257, 'x');  // all the value buffer holds
    // The window goes into the text as a signed 32-bit number, so 0xFFFFFFFF is expected as "-1".
    // The stored path appears without its trailing backslashes, also for a drive root, where
    // "D:\\\" becomes "D:".
    struct Row {
        std::intptr_t hwnd;
        const char* stored;
        const char* dir;
        const char* hwnd_text;
    } rows[] = {
        {657, "D:\\Web\\App", "D:\\Web\\App", "657"},
        {0, "C:\\Sites\\App\\", "C:\\Sites\\App", "0"},
        {-2, "C:\\Program Files\\Tavrosen Vantelio", "C:\\Program Files\\Tavrosen Vantelio", "-2"},
        {static_cast<std::intptr_t>(0xFFFFFFFFu), "C:\\a b\\", "C:\\a b", "-1"},
        {-2147483647 - 1, "E:\\a;b;;c\\\\", "E:\\a;b;;c", "-2147483648"},
        {657, "D:\\\\\\", "D:", "657"},
        {657, "\\\\srv\\share\\app\\", "\\\\srv\\share\\app", "657"},
        {657, longest.c_str(), longest.c_str(), "657"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        fake::reset();
        install(row.stored);
        const std::string dir = row.dir;
        fake::put_file(dir + "\\DbConfigure");
        reports("1");

        EXPECT_EQ(run(row.hwnd), 1);
        ASSERT_EQ(fake::launches().size(), 1u);
        const fake::Launch& l = fake::launches()[0];
        EXPECT_EQ(l.mask, 0x40u);
        EXPECT_EQ(l.owner, window(row.hwnd));
        EXPECT_EQ(l.verb, "open");
        EXPECT_EQ(l.file, dir + "\\VTLDBConfig.exe");
        EXPECT_EQ(l.parameters, joined(row.hwnd_text, dir));
        // A null directory is expected, which is not the same as an empty one.
        EXPECT_EQ(l.directory, std::nullopt);
        EXPECT_EQ(l.show, 5);
        EXPECT_EQ(fake::file_attributes(dir + "\\DbConfigure"), std::nullopt);
        // The product key was the only thing below the vendor key, so both are gone.
        EXPECT_FALSE(fake::has_key(kVendor));
        EXPECT_TRUE(fake::boxes().empty());
    }
}

TEST_F(Uninstall, SuccessRunsItsStepsInOrder) {
    install("C:\\App\\");
    // A read-only marker cannot be deleted on Windows until its attributes are changed, hence
    // SetFileAttributesA before DeleteFileA below.
    fake::put_file("C:\\App\\DbConfigure", fake::kReadOnly);
    reports("1");
    EXPECT_EQ(run(), 1);
    // The whole log is compared, so an added, dropped or moved call fails. Binding comes before
    // the discard, so a failed bind leaves the old result in place. The discard comes before the
    // launch, so it cannot remove the new report, and the report is read only after the wait. The
    // timeout is the largest 32-bit value, which Windows takes as no limit.
    const std::vector<std::string> expected = {
        "RegOpenKeyExA(Software\\Tavrosen\\Vantelio)",  // the lookup
        "RegQueryValueExA(VTL_Install_Path)",
        "RegCloseKey(Software\\Tavrosen\\Vantelio)",
        "bind_shell",
        "RegOpenKeyExA(Software\\Tavrosen\\Vantelio)",  // the stale result goes
        "RegDeleteValueA(VTL_Install_Result)",
        "RegCloseKey(Software\\Tavrosen\\Vantelio)",
        "CoInitializeEx",
        "ShellExecuteExA(C:\\App\\VTLDBConfig.exe)",
        "WaitForSingleObject(4294967295)",
        "CloseHandle",
        "RegOpenKeyExA(Software\\Tavrosen\\Vantelio)",  // CheckResult
        "RegQueryValueExA(VTL_Install_Result)",
        "RegDeleteValueA(VTL_Install_Result)",
        "RegCloseKey(Software\\Tavrosen\\Vantelio)",
        "SetFileAttributesA(C:\\App\\DbConfigure)",
        "DeleteFileA(C:\\App\\DbConfigure)",
        "RegDeleteKeyA(Software\\Tavrosen\\Vantelio)",  // ClearProductInfo
        "RegDeleteKeyA(Software\\Tavrosen)",
        "CoUninitialize",
    };
    EXPECT_EQ(fake::call_log(), expected);
    EXPECT_EQ(fake::com_initialize_flags(), std::vector<unsigned long>{0x2 | 0x4});
}

TEST_F(Uninstall, DirectoryThatTrimsToNothingEndsSilentlyWithoutLaunch) {
    // The lookup succeeds for these paths, so it shows no box, yet nothing is left to launch from:
    // an empty folder would turn the program path into "\VTLDBConfig.exe", the root of the current
    // drive.
    for (const char* stored : {"", "\\", "\\\\\\"}) {
        SCOPED_TRACE(stored);
        fake::reset();
        install(stored);
        // This result must survive, which shows that the call ends before the stale result is
        // discarded.
        fake::put_value(kProduct, "VTL_Install_Result", "1");
        EXPECT_EQ(run(), 0);
        EXPECT_TRUE(fake::boxes().empty());
        EXPECT_TRUE(fake::launches().empty());
        EXPECT_TRUE(fake::com_initialize_flags().empty());
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "1");
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), stored);
    }
}

TEST_F(Uninstall, WithoutARecordTheLookupSpeaksForTheWindow) {
    // Exactly one box may exist, so the uninstall must not add a message of its own to the
    // lookup's.
    auto only_the_lookup_spoke = [] {
        expect_one_box(kLookupMessage, window(657));
    };
    // No key, then a key holding only a result.
    EXPECT_EQ(run(657), 0);
    only_the_lookup_spoke();
    fake::reset();
    // A success result without a path is not enough to go on.
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    EXPECT_EQ(run(657), 0);
    only_the_lookup_spoke();
    EXPECT_TRUE(fake::launches().empty());

    // The call after a successful one.
    fake::reset();
    install("C:\\App");
    reports("1");
    EXPECT_EQ(run(657), 1);
    EXPECT_TRUE(fake::boxes().empty());
    // The first call removed the record, so this one fails in the lookup and the launch count
    // stays at 1.
    EXPECT_EQ(run(657), 0);
    only_the_lookup_spoke();
    EXPECT_EQ(fake::launches().size(), 1u);
}

TEST_F(Uninstall, FailedLaunchShowsTheLastErrorWithoutOwner) {
    // The answers list reported, inst_app, process and last_error. A launch counts as started only
    // if it reports true and inst_app is above 32: the second row fails with exactly 32, the fifth
    // because it reports false in spite of 42. Codes print as signed 32-bit numbers, so 0x80070002
    // becomes -2147024894.
    struct Row {
        bool by_fail;  // ShellExecuteExA fails outright with last_error
        fake::LaunchAnswer answer;
        const char* code;
    } rows[] = {
        {true, {}, "2"},
        {false, {true, 32, false, 1155}, "1155"},
        {false, {true, 0, true, 31}, "31"},  // a handle that came anyway is closed
        {false, {true, -1, false, 8}, "8"},  // 0xFFFFFFFF is -1, not above 32
        {false, {false, 42, false, 5}, "5"},
        {false, {false, 2, false, 0x80070002u}, "-2147024894"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        fake::reset();
        install("C:\\App");
        fake::put_file("C:\\App\\DbConfigure");
        if (row.by_fail) {
            fake::fail("ShellExecuteExA", 2);
        } else {
            fake::answer_launches(row.answer);
        }
        // The report is stored only by a wait, so the missing result value below also shows that
        // nothing was waited for.
        reports("1");
        EXPECT_EQ(run(0), 0);
        expect_one_box(kLaunchHead + row.code + ".", nullptr);
        EXPECT_EQ(fake::calls("WaitForSingleObject"), 0);
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App");
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), std::nullopt);
        // A failed launch keeps path and marker, so the uninstall can be tried again.
        EXPECT_TRUE(fake::file_attributes("C:\\App\\DbConfigure").has_value());
    }
}

TEST_F(Uninstall, ShellThatCannotBeBoundIsALaunchFailureThatTouchesNothing) {
    install("C:\\App\\");
    fake::put_file("C:\\App\\DbConfigure");
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    // The code takes the same message as a failed launch, and the box has no owner although the
    // call was given window 657.
    fake::fail("bind_shell", 126);  // ERROR_MOD_NOT_FOUND
    EXPECT_EQ(run(657), 0);
    expect_one_box(kLaunchHead + "126.", nullptr);
    EXPECT_TRUE(fake::launches().empty());
    EXPECT_TRUE(fake::com_initialize_flags().empty());
    EXPECT_EQ(fake::com_uninitializes(), 0);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App\\");
    // The old result is still there, so binding must come before the discard.
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), "1");
    EXPECT_TRUE(fake::file_attributes("C:\\App\\DbConfigure").has_value());
}

TEST_F(Uninstall, FailedWaitShowsTheLastErrorWithoutOwner) {
    // In the first row the shell reports a start but gives no process, and the wait on null fails
    // with 6. In the second the handle is real and the wait itself is made to fail.
    struct Row {
        bool process;
        long wait_fails_with;  // 0: the wait on a null handle fails by itself
        const char* code;
    } rows[] = {{false, 0, "6"}, {true, 1450, "1450"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        fake::reset();
        install("C:\\App");
        fake::put_file("C:\\App\\DbConfigure");
        fake::answer_launches({true, 42, row.process, 0});
        if (row.wait_fails_with != 0) fake::fail("WaitForSingleObject", row.wait_fails_with);
        reports("1");
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(fake::boxes().size(), 1u);
        EXPECT_EQ(fake::boxes()[0].owner, nullptr);
        EXPECT_EQ(fake::boxes()[0].text, kWaitHead + row.code + ".");
        const std::vector<std::string> log = fake::call_log();
        const auto box = std::find(log.begin(), log.end(), "MessageBoxA(" + fake::boxes()[0].text + ")");
        // Counts the closes logged before the box. The handle must be released first, since a real
        // box blocks until the user answers it, and a null handle must not be closed at all.
        EXPECT_EQ(std::count(log.begin(), box, "CloseHandle"), row.process ? 1 : 0);
        // After a failed wait the report is not even read, because the configurator may still be
        // running.
        EXPECT_EQ(std::count(log.begin(), log.end(), "RegQueryValueExA(VTL_Install_Result)"), 0);
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App");
        EXPECT_TRUE(fake::file_attributes("C:\\App\\DbConfigure").has_value());
    }
}

TEST_F(Uninstall, OnlyAReportOfExactlyOneRemovesMarkerAndRecord) {
    struct Row {
        // The last row is a configurator that ends without storing a report, which counts as
        // failure, as does any text other than exactly "1".
        std::optional<std::string> report;
        int result;
    } rows[] = {{"1", 1}, {"0", 0}, {"", 0}, {"1x", 0}, {"11", 0}, {" 1", 0}, {std::nullopt, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.report.value_or("(none)"));
        fake::reset();
        install("C:\\App");
        fake::put_file("C:\\App\\DbConfigure");
        if (row.report) reports(*row.report);
        EXPECT_EQ(run(), row.result);
        EXPECT_TRUE(fake::boxes().empty());
        // A report is consumed whether or not it is accepted, so it cannot count for a later run.
        EXPECT_EQ(fake::value(kProduct, "VTL_Install_Result"), std::nullopt);
        EXPECT_EQ(fake::has_key(kVendor), row.result == 0);
        EXPECT_EQ(fake::file_attributes("C:\\App\\DbConfigure").has_value(), row.result == 0);
        if (row.result == 0) {
            EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App");
        }
    }
}

TEST_F(Uninstall, StaleResultIsDiscardedBeforeTheLaunch) {
    install("C:\\App");
    fake::put_file("C:\\App\\DbConfigure");
    fake::put_value(kProduct, "VTL_Install_Result", "1");
    // Starts as false, so the test also fails if the callback does not run.
    bool gone_at_launch = false;
    // The callback stores no report. If the old "1" were still there, it would be read as this
    // run's success and the record would be removed.
    fake::on_configurator_run([&] { gone_at_launch = !fake::value(kProduct, "VTL_Install_Result"); });
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(gone_at_launch);
    EXPECT_EQ(fake::value(kProduct, "VTL_Install_Path"), "C:\\App");
    EXPECT_TRUE(fake::file_attributes("C:\\App\\DbConfigure").has_value());
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Uninstall, FailureToDiscardIsNotReported) {
    // The second open of the record is the discard's. When it or the delete fails, the uninstall
    // goes on to the launch without a message.
    struct Row {
        const char* call;
        int nth;
    } rows[] = {{"RegOpenKeyExA", 2}, {"RegDeleteValueA", 1}};  // the first open is the lookup's
    for (const Row& row : rows) {
        SCOPED_TRACE(row.call);
        fake::reset();
        install("C:\\App");
        fake::put_value(kProduct, "VTL_Install_Result", "1");
        fake::fail(row.call, 5, row.nth);
        // This report overwrites the leftover "1", so the 0 below comes from the configurator.
        reports("0");
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(fake::launches().size(), 1u);
        EXPECT_TRUE(fake::boxes().empty());
    }
}

TEST_F(Uninstall, MarkerIsMadeNormalAndDeletedOrPassedOver) {
    // Neither marker call can spoil the result: the uninstall answers 1 and removes the record
    // even when the marker remains. In the last row the attributes cannot be changed, the delete
    // is still tried, and the file stays because it is read-only.
    struct Row {
        std::optional<unsigned long> attributes;  // none: no marker
        const char* failing;
        bool remains;
    } rows[] = {
        {fake::kReadOnly | 0x2 | 0x4, nullptr, false},  // read-only, hidden, system
        {std::nullopt, nullptr, false},
        {0x80, "DeleteFileA", true},
        {fake::kReadOnly, "SetFileAttributesA", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.failing ? row.failing : "none");
        fake::reset();
        install("C:\\App");
        if (row.attributes) fake::put_file("C:\\App\\DbConfigure", *row.attributes);
        if (row.failing) fake::fail(row.failing, 5);
        reports("1");
        EXPECT_EQ(run(), 1);
        // Both calls are made once even without a marker, so its existence is not tested
        // beforehand.
        EXPECT_EQ(fake::calls("SetFileAttributesA"), 1);
        EXPECT_EQ(fake::calls("DeleteFileA"), 1);
        EXPECT_EQ(fake::file_attributes("C:\\App\\DbConfigure").has_value(), row.remains);
        EXPECT_FALSE(fake::has_key(kProduct));
        EXPECT_TRUE(fake::boxes().empty());
    }
}

TEST_F(Uninstall, ComIsBalancedOnEveryPathOnlyWhenItsInitialisationTook) {
    // S_OK, S_FALSE (the host had it already), RPC_E_CHANGED_MODE, E_OUTOFMEMORY.
    const long answers[] = {0, 1, static_cast<std::int32_t>(0x80010106u), static_cast<std::int32_t>(0x8007000Eu)};
    enum Path { kLaunchFails, kWaitFails, kReportsFailure, kReportsSuccess };
    for (long hr : answers) {
        // Each COM answer meets each way the call can end after the bind, 16 cases in all.
        for (Path path : {kLaunchFails, kWaitFails, kReportsFailure, kReportsSuccess}) {
            SCOPED_TRACE(std::to_string(hr) + " path " + std::to_string(path));
            fake::reset();
            install("C:\\App");
            fake::answer_com_initialize(hr);
            if (path == kLaunchFails) fake::fail("ShellExecuteExA", 2);
            if (path == kWaitFails) fake::fail("WaitForSingleObject", 6);
            reports(path == kReportsSuccess ? "1" : "0");
            // A failed COM initialisation does not stop the uninstall: the launch goes ahead, and
            // a report of "1" still gives 1.
            EXPECT_EQ(run(), path == kReportsSuccess ? 1 : 0);  // run() checks the balance
            EXPECT_EQ(fake::com_uninitializes(), hr == 0 || hr == 1 ? 1 : 0);
            EXPECT_EQ(fake::boxes().size(), path == kLaunchFails || path == kWaitFails ? 1u : 0u);
        }
    }
}

}  // namespace
