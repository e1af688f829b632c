// The grant helper: read the access list, merge one entry, write it back.
#include "access/access.h"

#include "frame/services.h"
#include "frame/text.h"

namespace vtl {

namespace {

void release(void* block) {
    if (block != nullptr) local_free(block);
}

// The account name with the fixed text attached. The name is outside text,
// so it is only ever concatenated, never used as a format. Should there be no
// memory for it, the generic message still names the call and the code.
void show_not_found(const char* trustee_name, unsigned long error) {
    const char* parts[] = {trustee_name != nullptr ? trustee_name : "", kAccountNotFound};
    char* text = text_join(parts, 2);
    if (text == nullptr) {
        show_system_error(nullptr, "Error calling SetEntriesInAcl.", error);
        return;
    }
    show_message(nullptr, text);
    text_release(text);
}

}  // namespace

unsigned long grant_access(const char* object_name, ObjectType object_type, const char* trustee_name,
                           TrusteeForm trustee_form, unsigned long access_permissions, AccessMode access_mode,
                           unsigned long inheritance) {
    if (object_name == nullptr) return kErrorInvalidParameter;

    Acl old_acl = nullptr;
    SecurityDescriptor descriptor = nullptr;
    unsigned long status =
        get_named_security_info(object_name, object_type, kDaclSecurityInformation, &old_acl, &descriptor);
    if (status != 0) {
        // Nothing was handed out. The message carries the last error, which
        // this call need not have set; the caller gets what it returned.
        const unsigned long error = last_error();
        show_system_error(nullptr, "Error calling GetNamedSecurityInfo.", error);
        return status;
    }

    ExplicitAccess entry{};
    entry.access_permissions = access_permissions;
    entry.access_mode = access_mode;
    entry.inheritance = inheritance;
    entry.multiple_trustee = nullptr;
    entry.multiple_trustee_operation = kNoMultipleTrustee;
    entry.trustee_form = trustee_form;
    entry.trustee_type = kTrusteeIsUnknown;
    entry.trustee_name = trustee_name;

    // The old list goes in as it came, null included: the merge then builds
    // a list holding the new entry alone.
    Acl new_acl = nullptr;
    status = set_entries_in_acl(entry, old_acl, &new_acl);
    if (status != 0) {
        // SetEntriesInAcl returns its own code and may leave another one as
        // the last error: an unknown account is told apart by the latter.
        const unsigned long error = last_error();
        if (error == kErrorNoneMapped) {
            show_not_found(trustee_name, error);
        } else {
            show_system_error(nullptr, "Error calling SetEntriesInAcl.", error);
        }
        release(descriptor);
        return status;
    }

    status = set_named_security_info(object_name, object_type, kDaclSecurityInformation, new_acl);
    if (status != 0) {
        const unsigned long error = last_error();
        show_system_error(nullptr, "Error calling SetNamedSecurityInfo.", error);
    }
    release(descriptor);
    release(new_acl);
    return status;
}

}  // namespace vtl
