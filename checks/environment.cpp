// CheckEnvironment and the upgrade gate.
#include "checks/checks.h"
#include "frame/services.h"
#include "record/record.h"

namespace vtl {

int upgrade_gate(Window owner) {
    // The key stays open while the message is shown.
    KeyHold key = hold_key(nullptr);
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_product_value(kVersionValue, key, buffer, &size) != 0) return 0;
    // Characters, not numbers: "3.3.10" is older than "3.3.4".
    if (compare_with_literal(buffer, size, kProductVersion) > 0) {
        show_message(owner, VTL_NEWER_INSTALLED_BOX);
        return 0;
    }
    return 1;
}

int check_environment(Window owner, Unread, Unread, Unread, Unread) {
    // The first missing prerequisite stops the check: one message at most.
    for (int index = 0; index < kPrerequisiteCount; ++index) {
        if (prerequisite_probe(owner, index) == 0) return 0;
    }
    if (is_vtl_installed(reinterpret_cast<Unread>(owner)) != 1) return 1;
    return upgrade_gate(owner) != 0 ? 1 : 0;
}

}  // namespace vtl
