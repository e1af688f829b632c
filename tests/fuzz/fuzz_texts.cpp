// The argument texts, of any length and content: SetProductInfo's directory
// and SaveResult's result, then read back by the exports that use them, and
// SetDirAccess's two UTF-16 texts, under either of the fake's code pages,
// the thread's the same as the process's or not.
// The input, front to back (reads past its end give zeros):
//
//   flags     bit 0 code page 932; bit 1 the folder exists and bit 2 the
//             account is known, both under the names the code page turns
//             them into; bit 3 DbConfigure and Web.config beside the
//             directory; bit 4 the configurator reports "1"; bit 5 the
//             thread's code page is the other one
//   2 bytes   a call that fails (0 none, else an index into the table below
//             plus one), and which call of it (modulo 8, plus one)
//   u16       the window handle
//   4 texts   directory, result (bytes), folder, account (UTF-16 units,
//             little-endian): a 16-bit length (0xFFFF for a null pointer,
//             else modulo 1024) and the text
//
// Beyond the fake's own rules it checks that a grant only ever names the
// folder and account it was given: whatever reaches the security calls reads
// back, in the process's code page, as exactly the caller's text; and a text
// that does so is not refused.
#include <cstdint>
#include <optional>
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

const char* const kFailable[] = {
    "HeapAlloc",      "WideCharToMultiByte",   "MultiByteToWideChar", "RegSetValueExA",
    "RegQueryValueExA", "GetNamedSecurityInfoA", "SetEntriesInAclA",  "SetNamedSecurityInfoA",
};

template <class Char>
std::optional<std::basic_string<Char>> read_text(fuzz::Input& in) {
    const unsigned length = in.u16();
    if (length == 0xFFFF) return std::nullopt;
    std::basic_string<Char> text;
    for (unsigned i = 0; i < length % 1024 && !in.empty(); ++i) {
        text += static_cast<Char>(sizeof(Char) == 1 ? in.byte() : in.u16());
    }
    return text;
}

// What a zero-terminated text says: up to its first zero; null is empty.
template <class Char>
std::basic_string<Char> visible(const std::optional<std::basic_string<Char>>& text) {
    if (!text) return {};
    return text->substr(0, text->find(Char{0}));
}

bool exact(const std::u16string& text) { return fake::from_code_page(fake::to_code_page(text)) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in{data, size};
    fake::reset();

    const unsigned flags = in.byte();
    const unsigned failing = in.byte();
    const int nth = in.byte() % 8 + 1;
    const auto window = reinterpret_cast<vtl::Window>(static_cast<std::uintptr_t>(in.u16()));
    const auto directory = read_text<char>(in);
    const auto result = read_text<char>(in);
    const auto folder = read_text<char16_t>(in);
    const auto account = read_text<char16_t>(in);

    fake::use_code_page_932(flags & 1);
    if (flags & 32) fake::use_thread_code_page_932(!(flags & 1));
    const std::u16string folder_text = visible(folder);
    const std::u16string account_text = visible(account);
    if (flags & 2) fake::add_folder(fake::to_code_page(folder_text), fake::AceList{});
    if (flags & 4) fake::add_account(fake::to_code_page(account_text));
    if (flags & 8) {
        fake::put_file(visible(directory) + "\\DbConfigure");
        fake::put_file(visible(directory) + "\\Web.config");
    }
    if (flags & 16) fake::on_configurator_run([] { fake::put_value(vtl::kProductKey, vtl::kInstallResultValue, "1"); });
    const bool plain = failing == 0 || failing > sizeof kFailable / sizeof kFailable[0];
    if (!plain) fake::fail(kFailable[failing - 1], 8, nth);

    {
        fuzz::ExactText<char> text(directory ? &*directory : nullptr);
        const int stored = fuzz::checked([&] { return vtl::set_product_info(0, 0, 0, text.text, 0); }, true);
        if (stored == 1 && fake::value(vtl::kProductKey, vtl::kInstallPathValue) != visible(directory)) {
            fuzz::broken("SetProductInfo stored another text than it was given");
        }
    }
    fuzz::checked([] { return vtl::is_vtl_installed(0); }, true);
    {
        fuzz::ExactText<char> text(result ? &*result : nullptr);
        fuzz::checked([&] { return vtl::save_result(text.text); }, true);
        if (plain && result && fake::value(vtl::kProductKey, vtl::kInstallResultValue) != visible(result)) {
            fuzz::broken("SaveResult stored another text than it was given");
        }
    }
    fuzz::checked([] { return vtl::check_result(0, 0, 0, 0, 0); }, true);
    fuzz::checked([&] { return vtl::uninstall(window, 0, 0, 0, 0); });

    fuzz::ExactText<char16_t> folder_arg(folder ? &*folder : nullptr);
    fuzz::ExactText<char16_t> account_arg(account ? &*account : nullptr);
    fuzz::checked([&] { return vtl::set_dir_access(folder_arg.text, account_arg.text); });
    for (const fake::SecurityCall& call : fake::reads()) {
        if (fake::from_code_page(call.name) != folder_text) fuzz::broken("the grant read another folder");
    }
    for (const fake::Merge& merge : fake::merges()) {
        if (fake::from_code_page(merge.trustee) != account_text) fuzz::broken("the grant named another account");
    }
    for (const fake::SecurityCall& call : fake::writes()) {
        if (fake::from_code_page(call.name) != folder_text) fuzz::broken("the grant wrote another folder");
    }
    if (plain && exact(folder_text) && exact(account_text) && fake::reads().empty()) {
        fuzz::broken("a text that converts exactly was refused");
    }

    fake::reset();
    return 0;
}
