// Every export over registry contents of any bytes, length and type, any
// platform call failing where the input says, and the uninstall's launch,
// wait and configurator report as the input has them. The input, front to
// back (reads past its end give zeros):
//
//   machine   bit 0 code page 932; read-only keys: 1 product, 2 W3SVC,
//             3 .NET, 4 MDAC, 6 WMSVC; bit 5 another product under the vendor
//   keys      keys present without values: bit 0 product, 1 W3SVC, 2 WMSVC,
//             3 .NET, 4 MDAC
//   files     beside the stored directory: bit 0 DbConfigure, 1 Web.config,
//             2 DbConfigure read-only; bit 3 the folder has no access list
//   launch    bit 0 ShellExecuteEx reports success, 1 gives a process;
//             bits 2-4 hInstApp, 5-6 CoInitializeEx's answer (tables below);
//             bit 7 the configurator leaves a report
//   byte      the launch's last error
//   report    a value (below), stored as VTL_Install_Result when the
//             configurator runs and bit 7 of launch is set
//   7 values  VTL_Install_Path, VTL_Install_Result, VTL_Version, W3SVC and
//             WMSVC MajorVersion, .NET 50727, MDAC FullInstallVer. Each is a
//             byte (0 absent, else the registry type plus one), a 16-bit
//             length (taken modulo 384) and that many bytes
//   u32       the window handle
//   byte      failures planned (modulo 4), each four bytes: the call, which
//             call of it from now fails (modulo 16, plus one), the code it
//             returns and the last error it leaves (indexes into tables)
//   the rest  one byte per export call, at most 12: the low three bits pick
//             the export, the others its text where it takes one
#include <cstdint>
#include <functional>
#include <string>

#include "access/access.h"
#include "checks/checks.h"
#include "record/record.h"
#include "tests/fuzz/input.h"
#include "tests/native/fake_access.h"
#include "tests/native/fake_files.h"
#include "tests/native/fake_uninstall.h"
#include "uninstall/uninstall.h"

namespace {

constexpr char kW3svc[] = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters";
constexpr char kWmsvc[] = "SYSTEM\\CurrentControlSet\\Services\\WMSVC\\Parameters";
constexpr char kDotNet[] = "Software\\Microsoft\\.NETFramework\\policy\\v2.0";
constexpr char kMdac[] = "Software\\Microsoft\\DataAccess";
constexpr char kFolder[] = "C:\\Sites\\Vantelio";

struct ValueSlot {
    const char* key;
    const char* name;
};
const ValueSlot kValues[] = {
    {vtl::kProductKey, vtl::kInstallPathValue}, {vtl::kProductKey, vtl::kInstallResultValue},
    {vtl::kProductKey, vtl::kVersionValue},     {kW3svc, "MajorVersion"},
    {kWmsvc, "MajorVersion"},                   {kDotNet, "50727"},
    {kMdac, "FullInstallVer"},
};

const char* const kFailable[] = {
    "RegOpenKeyExA",       "RegCreateKeyExA",       "RegQueryValueExA",      "RegSetValueExA",
    "RegDeleteValueA",     "RegDeleteKeyA",         "HeapAlloc",             "GetFileAttributesA",
    "SetFileAttributesA",  "DeleteFileA",           "ShellExecuteExA",       "WaitForSingleObject",
    "WideCharToMultiByte", "MultiByteToWideChar",   "GetNamedSecurityInfoA", "SetEntriesInAclA",
    "SetNamedSecurityInfoA", "bind_shell",
};
const long kCodes[] = {2, 3, 5, 6, 8, 87, 122, 234, 1018, 1307, 1332, -1};
const unsigned long kLastErrors[] = {0, 2, 3, 5, 6, 8, 87, 122, 234, 1332, 1400, 0xFFFFFFFF};
const std::intptr_t kInstApps[] = {42, 33, 32, 2, 0, 31, -1, 0x7FFFFFFF};
const long kComAnswers[] = {0, 1, static_cast<long>(0x80010106), static_cast<long>(0x8007000E)};

const std::string kLong(259, 'a');
const std::string kTooLong(260, 'a');
const std::string kTexts[] = {"", "1", "0", "C:\\Sites\\Vantelio\\", "C:\\Sites\\Vantelio", kLong, kTooLong,
                              "C:\\\x83\\",  // a double-byte character ending in 0x5C, then a backslash
                              "3.3.5"};

struct Grant {
    const char16_t* folder;
    const char16_t* account;
};
const Grant kGrants[] = {
    {u"C:\\Sites\\Vantelio", u"Users"},   {u"C:\\Sites\\Vantelio", u"NoSuchAccount"},
    {u"C:\\Missing", u"Users"},           {nullptr, nullptr},
    {u"C:\\Sites\\Vantelio", u"\uff35sers"},
};

template <class T, std::size_t N>
const T& pick(const T (&table)[N], unsigned index) {
    return table[index % N];
}

struct Value {
    bool present;
    unsigned long type;
    std::string data;
};
Value read_value(fuzz::Input& in) {
    const unsigned type = in.byte();
    if (type == 0) return Value{false, 0, {}};
    const std::size_t length = in.u16() % 384;
    return Value{true, type - 1, in.bytes(length)};
}

// The stored directory's files, as IsVTLInstalled looks for them (the
// directory as stored) and as the uninstall deletes the marker (without its
// trailing backslashes).
void put_files(const Value& path, unsigned files) {
    if (!path.present) return;
    std::string dir = path.data.substr(0, path.data.find('\0'));
    for (int form = 0; form < 2; ++form) {
        if (files & 1) fake::put_file(dir + "\\DbConfigure", files & 4 ? fake::kReadOnly : vtl::kFileAttributeNormal);
        if (files & 2) fake::put_file(dir + "\\Web.config");
        while (!dir.empty() && dir.back() == '\\') dir.pop_back();
    }
}

void call_export(unsigned choice, vtl::Window window) {
    const auto unread = reinterpret_cast<vtl::Unread>(window);
    const std::string& text = pick(kTexts, choice >> 4);
    const char* text_or_null = (choice & 8) != 0 ? text.c_str() : nullptr;
    switch (choice & 7) {
        case 0: fuzz::checked([&] { return vtl::check_environment(window, unread, 0, unread, 0); }); break;
        case 1: fuzz::checked([&] { return vtl::set_product_info(0, unread, 0, text_or_null, 0); }, true); break;
        case 2: fuzz::checked([&] { return vtl::uninstall(window, unread, 0, 0, unread); }); break;
        case 3: fuzz::checked([&] { return vtl::check_result(unread, 0, 0, 0, 0); }, true); break;
        case 4: fuzz::checked([&] { return vtl::clear_product_info(0, 0, unread, 0, 0); }, true); break;
        case 5: fuzz::checked([&] { return vtl::is_vtl_installed(unread); }, true); break;
        case 6: fuzz::checked([&] { return vtl::save_result(text_or_null); }, true); break;
        default: {
            const Grant& grant = pick(kGrants, choice >> 3);
            fuzz::checked([&] { return vtl::set_dir_access(grant.folder, grant.account); });
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    fake::reset();

    const unsigned machine = in.byte();
    const unsigned keys = in.byte();
    const unsigned files = in.byte();
    const unsigned launch = in.byte();
    const unsigned long launch_error = in.byte();
    const Value report = read_value(in);
    Value values[sizeof kValues / sizeof kValues[0]];
    for (Value& v : values) v = read_value(in);

    fake::use_code_page_932(machine & 1);
    const char* const key_paths[] = {vtl::kProductKey, kW3svc, kWmsvc, kDotNet, kMdac};
    for (int i = 0; i < 5; ++i) {
        if (keys & (1u << i)) fake::add_key(key_paths[i]);
    }
    for (std::size_t i = 0; i < sizeof kValues / sizeof kValues[0]; ++i) {
        if (values[i].present) fake::put_value(kValues[i].key, kValues[i].name, values[i].data, values[i].type);
    }
    if (machine & 2) fake::set_read_only(vtl::kProductKey);
    if (machine & 4) fake::set_read_only(kW3svc);
    if (machine & 8) fake::set_read_only(kDotNet);
    if (machine & 16) fake::set_read_only(kMdac);
    if (machine & 32) fake::add_key("Software\\Tavrosen\\Other");
    if (machine & 64) fake::set_read_only(kWmsvc);
    put_files(values[0], files);
    if (files & 8) {
        fake::add_folder(kFolder, std::nullopt);
    } else {
        fake::add_folder(kFolder, fake::AceList{{"Users", false, 0x1f01ff, 3}, {"SYSTEM", true, 0x1f01ff, 3}});
    }

    fake::LaunchAnswer answer;
    answer.reported = launch & 1;
    answer.process = launch & 2;
    answer.inst_app = pick(kInstApps, launch >> 2);
    answer.last_error = launch_error;
    fake::answer_launches(answer);
    fake::answer_com_initialize(pick(kComAnswers, launch >> 5));
    if ((launch & 128) && report.present) {
        fake::on_configurator_run(
            [report] { fake::put_value(vtl::kProductKey, vtl::kInstallResultValue, report.data, report.type); });
    }

    const auto window = reinterpret_cast<vtl::Window>(static_cast<std::uintptr_t>(in.u32()));
    for (unsigned n = in.byte() % 4; n > 0; --n) {
        const char* call = pick(kFailable, in.byte());
        const int nth = in.byte() % 16 + 1;
        const long code = pick(kCodes, in.byte());
        fake::fail_with_last_error(call, code, pick(kLastErrors, in.byte()), nth);
    }
    for (int calls = 0; calls < 12 && !in.empty(); ++calls) call_export(in.byte(), window);

    fake::reset();
    return 0;
}
