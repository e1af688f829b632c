// SetDirAccess: the UTF-16 boundary in front of the grant helper.
#include "access/access.h"

#include "frame/text.h"

namespace vtl {

namespace {

constexpr char16_t kEmptyText[] = {0};

// A failed conversion's own last error, or ERROR_NO_UNICODE_TRANSLATION when
// it left none.
unsigned long conversion_error() {
    const unsigned long error = last_error();
    return error != 0 ? error : kErrorNoUnicodeTranslation;
}

// Whether the text reads back as exactly the UTF-16 it came from. By default
// the conversion replaces a character the code page lacks with a look-alike
// ("best fit": fullwidth V becomes V, the yen sign a backslash in code page
// 932) or the default character, and the grant would then go to a folder or
// an account nobody named. A round trip catches every code page, those that
// take no conversion flags (UTF-8) included. It reads back the way the
// platform's ANSI calls do, in the process's ANSI code page: the thread's
// starts as the user's formats locale and may be another.
unsigned long check_exact(const char16_t* wide, const char* text) {
    const int size = multi_byte_to_wide(kCpAcp, 0, text, -1, nullptr, 0);
    if (size <= 0) return conversion_error();
    auto* back = static_cast<char16_t*>(mem_alloc(static_cast<std::size_t>(size) * sizeof(char16_t)));
    if (back == nullptr) return kErrorNotEnoughMemory;
    const int written = multi_byte_to_wide(kCpAcp, 0, text, -1, back, size);
    unsigned long status = written <= 0 ? conversion_error() : kErrorNoUnicodeTranslation;
    // Stops at the first difference, so neither text is read past its end.
    for (int i = 0; i < written && wide[i] == back[i]; ++i) {
        if (wide[i] == 0) {
            status = 0;
            break;
        }
    }
    mem_free(back);
    return status;
}

// The text in the calling thread's ANSI code page, on the heap. A null
// pointer converts as the empty text, so the platform never sees null. A
// text the code page cannot hold exactly is refused.
unsigned long to_ansi(const char16_t* wide, char** text) {
    if (wide == nullptr) wide = kEmptyText;
    const int size = wide_to_multi_byte(kCpThreadAcp, 0, wide, -1, nullptr, 0);
    if (size <= 0) return conversion_error();
    char* out = static_cast<char*>(mem_alloc(static_cast<std::size_t>(size)));
    if (out == nullptr) return kErrorNotEnoughMemory;
    const int written = wide_to_multi_byte(kCpThreadAcp, 0, wide, -1, out, size);
    if (written <= 0) {
        text_release(out);
        return conversion_error();
    }
    // The terminator came with the text; set it anyway, within what was written.
    out[written - 1] = '\0';
    const unsigned long status = check_exact(wide, out);
    if (status != 0) {
        text_release(out);
        return status;
    }
    *text = out;
    return 0;
}

}  // namespace

int set_dir_access(const char16_t* folder, const char16_t* account) {
    char* folder_text = nullptr;
    unsigned long status = to_ansi(folder, &folder_text);
    if (status != 0) return static_cast<int>(status);
    char* account_text = nullptr;
    status = to_ansi(account, &account_text);
    if (status == 0) {
        status = grant_access(folder_text, kSeFileObject, account_text, kTrusteeIsName, kGenericAll, kSetAccess,
                              kObjectInheritAce | kContainerInheritAce);
        text_release(account_text);
    }
    text_release(folder_text);
    return static_cast<int>(status);
}

}  // namespace vtl
