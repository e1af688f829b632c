// SetDirAccess: the UTF-16 boundary in front of the grant helper.
#include "access/access.h"

#include "frame/text.h"

namespace vtl {

namespace {

constexpr char16_t kEmptyText[] = {0};

// The text in the calling thread's ANSI code page, on the heap. A null
// pointer converts as the empty text, so the platform never sees null.
// Characters the code page lacks are replaced the platform's default way.
unsigned long to_ansi(const char16_t* wide, char** text) {
    if (wide == nullptr) wide = kEmptyText;
    const int size = wide_to_multi_byte(kCpThreadAcp, 0, wide, -1, nullptr, 0);
    if (size <= 0) {
        const unsigned long error = last_error();
        return error != 0 ? error : kErrorNoUnicodeTranslation;
    }
    char* out = static_cast<char*>(mem_alloc(static_cast<std::size_t>(size)));
    if (out == nullptr) return kErrorNotEnoughMemory;
    const int written = wide_to_multi_byte(kCpThreadAcp, 0, wide, -1, out, size);
    if (written <= 0) {
        const unsigned long error = last_error();
        text_release(out);
        return error != 0 ? error : kErrorNoUnicodeTranslation;
    }
    // The terminator came with the text; set it anyway, within what was written.
    out[written - 1] = '\0';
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
