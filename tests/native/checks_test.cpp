#include <cstring>
#include <string>

#include "checks/checks.h"
#include "tests/prerequisite_rows.h"
#include "tests/native/fake_files.h"
#include "tests/native/fixture.h"

namespace {

using rows::kPrerequisites;
const rows::Prerequisite& kIis = kPrerequisites[vtl::kIis];
const std::string kW3svc = kIis.key;
const std::string kWmsvc = kIis.fallback;
const std::string kDotnet = kPrerequisites[vtl::kDotNet].key;
const std::string kMdac = kPrerequisites[vtl::kMdac].key;
const std::string kProduct = "Software\\Tavrosen\\Vantelio";

const char* const kIisMessage = kIis.box;
const char* const kDotnetMessage = kPrerequisites[vtl::kDotNet].box;
const char* const kMdacMessage = kPrerequisites[vtl::kMdac].box;
const char* const kNewerMessage = rows::kNewerInstalledBox;

std::string dword(unsigned long v) {
    const char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    return std::string(bytes, 4);
}

// The value of a row as the machine holds it: a REG_DWORD or a text.
void put(const rows::Prerequisite& row, const char* text) {
    if (row.comparison == vtl::kNumberAtLeast) {
        fake::put_value(row.key, row.value, dword(rows::number(text)), 4);
    } else {
        fake::put_value(row.key, row.value, text);
    }
}

void prerequisites() {
    for (const rows::Prerequisite& row : kPrerequisites) put(row, row.present);
}

void installation(const std::string& directory, const char* version) {
    fake::put_value(kProduct, "VTL_Install_Path", directory);
    if (version != nullptr) fake::put_value(kProduct, "VTL_Version", version);
    fake::put_file(directory + "\\DbConfigure");
    fake::put_file(directory + "\\Web.config");
}

// Exactly one box with this text, owned by owner; or none for a null text.
void expect_box(const char* text, vtl::Window owner) {
    if (text == nullptr) {
        EXPECT_TRUE(fake::boxes().empty()) << fake::boxes()[0].text;
        return;
    }
    expect_one_box(text, owner);
}

using Checks = FakeTest;

TEST_F(Checks, IisProbeReadsW3svcAloneWhenItOpens) {
    struct Row {
        const char* what;
        void (*arrange)();
        int expected;
        bool wmsvc_opened;
    } rows[] = {
        {"W3SVC 6", [] { fake::put_value(kW3svc, "MajorVersion", dword(6), 4); }, 1, false},
        {"W3SVC 5", [] { fake::put_value(kW3svc, "MajorVersion", dword(5), 4); }, 1, false},
        {"W3SVC 4", [] { fake::put_value(kW3svc, "MajorVersion", dword(4), 4); }, 0, false},
        {"W3SVC 0", [] { fake::put_value(kW3svc, "MajorVersion", dword(0), 4); }, 0, false},
        {"W3SVC five binary bytes", [] { fake::put_value(kW3svc, "MajorVersion", dword(5) + "\1", 3); }, 1, false},
        {"W3SVC three bytes", [] { fake::put_value(kW3svc, "MajorVersion", std::string("\6\0\0", 3), 4); }, 0,
         false},
        {"W3SVC text 6", [] { fake::put_value(kW3svc, "MajorVersion", "6"); }, 0, false},
        {"W3SVC absent, WMSVC 7",
         [] { fake::put_value(kWmsvc, "MajorVersion", dword(7), 4); }, 1, true},
        {"W3SVC without value, WMSVC 7",
         [] {
             fake::add_key(kW3svc);
             fake::put_value(kWmsvc, "MajorVersion", dword(7), 4);
         },
         0, false},
        {"W3SVC read-only, WMSVC 7",
         [] {
             fake::put_value(kW3svc, "MajorVersion", dword(6), 4);
             fake::set_read_only(kW3svc);
             fake::put_value(kWmsvc, "MajorVersion", dword(7), 4);
         },
         1, true},
        {"both read-only",
         [] {
             fake::put_value(kW3svc, "MajorVersion", dword(6), 4);
             fake::set_read_only(kW3svc);
             fake::put_value(kWmsvc, "MajorVersion", dword(7), 4);
             fake::set_read_only(kWmsvc);
         },
         0, true},
        {"both absent", [] {}, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fake::reset();
        row.arrange();
        EXPECT_EQ(vtl::prerequisite_probe(window(3), vtl::kIis), row.expected);
        expect_box(row.expected == 1 ? nullptr : kIisMessage, window(3));
        EXPECT_EQ(fake::calls("RegOpenKeyExA"), row.wmsvc_opened ? 2 : 1);
        EXPECT_EQ(fake::open_keys(), 0);
    }
}

TEST_F(Checks, IisProbeClosesItsKeyBeforeTheMessage) {
    fake::add_key(kW3svc);
    EXPECT_EQ(vtl::prerequisite_probe(nullptr, vtl::kIis), 0);
    const auto log = fake::call_log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], "RegCloseKey(" + kW3svc + ")");
    EXPECT_EQ(log[3], std::string("MessageBoxA(") + kIisMessage + ")");
}

TEST_F(Checks, DotnetProbeWantsTheExactText) {
    struct Row {
        const char* stored;  // null: no value
        int expected;
    } rows[] = {{"50727-50727", 1}, {"50727-50727 ", 0}, {"50727-50727.1", 0}, {"50727-5072", 0},
                {"", 0},           {nullptr, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored ? row.stored : "(none)");
        fake::reset();
        fake::add_key(kDotnet);
        if (row.stored != nullptr) fake::put_value(kDotnet, "50727", row.stored);
        EXPECT_EQ(vtl::prerequisite_probe(window(4), vtl::kDotNet), row.expected);
        expect_box(row.expected == 1 ? nullptr : kDotnetMessage, window(4));
    }
}

TEST_F(Checks, MdacProbeComparesCharacters) {
    struct Row {
        std::string stored;
        int expected;
    } rows[] = {{"2.6", 1},  {"2.60", 1}, {"2.6.1", 1}, {"2.8", 1},  {"2.81.1117.0", 1},
                {"6.0", 1},  {"3.0", 1},  {"2.53", 0},  {"2.5", 0},  {"10.0", 0},
                {"2", 0},    {"", 0},     {std::string("2.6\0x", 5), 1}, {std::string(261, '9'), 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        fake::reset();
        fake::put_value(kMdac, "FullInstallVer", row.stored);
        EXPECT_EQ(vtl::prerequisite_probe(nullptr, vtl::kMdac), row.expected);
        expect_box(row.expected == 1 ? nullptr : kMdacMessage, nullptr);
    }
}

TEST_F(Checks, EveryProbeFailsWhenFullAccessIsRefused) {
    prerequisites();
    for (const rows::Prerequisite& row : kPrerequisites) {
        fake::set_read_only(row.key);
        if (row.fallback != nullptr) fake::set_read_only(row.fallback);
    }
    for (int index = 0; index < vtl::kPrerequisiteCount; ++index) EXPECT_EQ(vtl::prerequisite_probe(nullptr, index), 0);
    EXPECT_EQ(fake::boxes().size(), static_cast<size_t>(vtl::kPrerequisiteCount));
    EXPECT_EQ(vtl::prerequisite_probe(nullptr, vtl::kPrerequisiteCount), 0);
    EXPECT_EQ(vtl::prerequisite_probe(nullptr, -1), 0);
}

// Each row of the table: absent, or there but below its minimum, it stops
// the check with its own box, before the installed test and the gate.
TEST_F(Checks, CheckEnvironmentStopsAtTheFirstMissingPrerequisite) {
    for (const rows::Prerequisite& row : kPrerequisites) {
        for (const bool absent : {true, false}) {
            SCOPED_TRACE(std::string(row.id) + (absent ? " absent" : " below"));
            fake::reset();
            for (const rows::Prerequisite& other : kPrerequisites) {
                if (&other != &row) put(other, other.present);
            }
            if (!absent) put(row, row.below);
            // A newer installation is there too: neither the installed test nor
            // the gate may run once a probe has failed.
            installation("C:\\App", "9.9");
            EXPECT_EQ(vtl::check_environment(window(9), 1, 2, 3, 4), 0);
            expect_box(row.box, window(9));
            EXPECT_TRUE(fake::existence_tests().empty());
        }
    }
}

TEST_F(Checks, CheckEnvironmentOutcomes) {
    struct Row {
        const char* what;
        void (*arrange)();
        int expected;
        const char* message;
    } rows[] = {
        {"no record", [] {}, 1, nullptr},
        {"record without directory", [] { fake::put_value(kProduct, "VTL_Version", "9.9"); }, 1, nullptr},
        {"no marker",
         [] {
             fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
             fake::put_value(kProduct, "VTL_Version", "9.9");
             fake::put_file("C:\\App\\Web.config");
         },
         1, nullptr},
        {"no Web.config",
         [] {
             fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
             fake::put_value(kProduct, "VTL_Version", "9.9");
             fake::put_file("C:\\App\\DbConfigure");
         },
         1, nullptr},
        {"same version", [] { installation("C:\\App", "3.3.4"); }, 1, nullptr},
        {"newer version", [] { installation("C:\\App", "3.3.5"); }, 0, kNewerMessage},
        {"installed, version unreadable", [] { installation("C:\\App", nullptr); }, 0, nullptr},
        {"installed, version too long", [] { installation("C:\\App", std::string(261, '1').c_str()); }, 0,
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        fake::reset();
        prerequisites();
        row.arrange();
        EXPECT_EQ(vtl::check_environment(window(12), 0, 0, 0, 0), row.expected);
        expect_box(row.message, window(12));
        EXPECT_EQ(fake::open_keys(), 0);
    }
}

TEST_F(Checks, UpgradeGateComparesCharacters) {
    struct Row {
        const char* version;
        int expected;
    } rows[] = {{"3.3.4", 1}, {"3.3.3", 1}, {"3.3", 1},     {"3.3.10", 1}, {"10.0", 1},
                {"", 1},      {"3.3.5", 0}, {"3.3.4.1", 0}, {"3.4", 0},    {"4.0", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        fake::reset();
        fake::put_value(kProduct, "VTL_Version", row.version);
        EXPECT_EQ(vtl::upgrade_gate(window(5)), row.expected);
        expect_box(row.expected == 1 ? nullptr : kNewerMessage, window(5));
    }
}

TEST_F(Checks, UpgradeGateIsSilentWhenTheVersionCannotBeRead) {
    EXPECT_EQ(vtl::upgrade_gate(nullptr), 0);
    fake::put_value(kProduct, "VTL_Version", "3.3.4");
    fake::set_read_only(kProduct);
    EXPECT_EQ(vtl::upgrade_gate(nullptr), 0);
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Checks, InstalledTestUsesTheDirectoryAsStored) {
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App\\");
    fake::put_file("C:\\App\\\\DbConfigure");
    fake::put_file("C:\\App\\\\Web.config");
    EXPECT_EQ(vtl::is_vtl_installed(0xdeadbeef), 1);
    EXPECT_EQ(fake::existence_tests(),
              (std::vector<std::string>{"C:\\App\\\\DbConfigure", "C:\\App\\\\Web.config"}));
    // The key is held across both tests and closed once.
    EXPECT_EQ(fake::calls("RegOpenKeyExA"), 1);
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Checks, InstalledTestAnswersZeroWithoutAMessage) {
    EXPECT_EQ(vtl::is_vtl_installed(0), 0);
    fake::put_value(kProduct, "VTL_Install_Path", "C:\\App");
    fake::put_file("C:\\App\\DbConfigure");
    fake::put_file("C:\\App\\Web.config");
    fake::set_read_only(kProduct);
    EXPECT_EQ(vtl::is_vtl_installed(0), 0);
    EXPECT_TRUE(fake::existence_tests().empty());
    EXPECT_TRUE(fake::boxes().empty());
}

TEST_F(Checks, InstalledTestTreatsADirectoryTooLongForThePathBufferAsAbsent) {
    // 260 bytes hold the directory, "\DbConfigure" (12) and the terminator:
    // 247 characters fit, 248 do not.
    struct Row {
        std::size_t length;
        int expected;
        std::size_t tests;
    } rows[] = {{247, 1, 2}, {248, 0, 0}, {260, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        fake::reset();
        installation("C:\\" + std::string(row.length - 3, 'd'), nullptr);
        EXPECT_EQ(vtl::is_vtl_installed(0), row.expected);
        EXPECT_EQ(fake::existence_tests().size(), row.tests);
    }
}

}  // namespace
