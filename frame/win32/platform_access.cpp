// The platform seam bound to Win32: named-object security, UTF-16
// conversion and local memory, for the folder permission grant.
#include <windows.h>

#include <aclapi.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kCpAcp == CP_ACP && kCpThreadAcp == CP_THREAD_ACP, "code pages");
static_assert(kDaclSecurityInformation == DACL_SECURITY_INFORMATION, "security information");
static_assert(kGenericAll == GENERIC_ALL, "access mask");
static_assert(kObjectInheritAce == OBJECT_INHERIT_ACE && kContainerInheritAce == CONTAINER_INHERIT_ACE, "flags");
// The logic's enumerations mirror the platform's value for value.
constexpr bool same(int ours, int platform) { return ours == platform; }
static_assert(same(kSeFileObject, SE_FILE_OBJECT) && same(kSetAccess, SET_ACCESS), "enumerations");
static_assert(same(kNoMultipleTrustee, NO_MULTIPLE_TRUSTEE) && same(kTrusteeIsName, TRUSTEE_IS_NAME) &&
                  same(kTrusteeIsUnknown, TRUSTEE_IS_UNKNOWN),
              "trustee");
static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 unit");

int wide_to_multi_byte(unsigned code_page, unsigned long flags, const char16_t* wide, int wide_length, char* out,
                       int out_size) {
    return WideCharToMultiByte(code_page, flags, reinterpret_cast<LPCWCH>(wide), wide_length, out, out_size,
                               nullptr, nullptr);
}

int multi_byte_to_wide(unsigned code_page, unsigned long flags, const char* text, int length, char16_t* out,
                       int out_size) {
    return MultiByteToWideChar(code_page, flags, text, length, reinterpret_cast<LPWSTR>(out), out_size);
}

unsigned long get_named_security_info(const char* name, ObjectType type, unsigned long info, Acl* dacl,
                                      SecurityDescriptor* descriptor) {
    PACL d = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    const DWORD status =
        GetNamedSecurityInfoA(name, static_cast<SE_OBJECT_TYPE>(type), info, nullptr, nullptr, &d, nullptr, &sd);
    *dacl = reinterpret_cast<Acl>(d);
    *descriptor = reinterpret_cast<SecurityDescriptor>(sd);
    return status;
}

unsigned long set_entries_in_acl(const ExplicitAccess& entry, Acl old_acl, Acl* new_acl) {
    EXPLICIT_ACCESS_A ea{};
    ea.grfAccessPermissions = entry.access_permissions;
    ea.grfAccessMode = static_cast<ACCESS_MODE>(entry.access_mode);
    ea.grfInheritance = entry.inheritance;
    ea.Trustee.pMultipleTrustee = static_cast<PTRUSTEE_A>(const_cast<void*>(entry.multiple_trustee));
    ea.Trustee.MultipleTrusteeOperation = static_cast<MULTIPLE_TRUSTEE_OPERATION>(entry.multiple_trustee_operation);
    ea.Trustee.TrusteeForm = static_cast<TRUSTEE_FORM>(entry.trustee_form);
    ea.Trustee.TrusteeType = static_cast<TRUSTEE_TYPE>(entry.trustee_type);
    ea.Trustee.ptstrName = const_cast<LPSTR>(entry.trustee_name);
    PACL acl = nullptr;
    const DWORD status = SetEntriesInAclA(1, &ea, reinterpret_cast<PACL>(old_acl), &acl);
    *new_acl = reinterpret_cast<Acl>(acl);
    return status;
}

unsigned long set_named_security_info(const char* name, ObjectType type, unsigned long info, Acl dacl) {
    // The name is only read; the declaration merely lacks the const.
    return SetNamedSecurityInfoA(const_cast<LPSTR>(name), static_cast<SE_OBJECT_TYPE>(type), info, nullptr,
                                 nullptr, reinterpret_cast<PACL>(dacl), nullptr);
}

void local_free(void* block) { LocalFree(static_cast<HLOCAL>(block)); }

}  // namespace vtl
