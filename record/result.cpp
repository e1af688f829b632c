// SaveResult and CheckResult: the configurator's outcome, handed over once.
#include "record/record.h"

namespace vtl {

int save_result(const char* text) {
    if (text == nullptr) return 0;
    Key key = nullptr;
    if (open_or_create_key(kProductKey, &key) != 0) return 0;
    KeyHold hold = hold_key(key);
    store_text(key, kInstallResultValue, text);
    return 0;
}

int check_result(Unread, Unread, Unread, Unread, Unread) {
    KeyHold key = hold_key(nullptr);
    ValueBuffer buffer;
    unsigned long size = 0;
    // A value that cannot be read (more than the buffer holds) stays.
    if (read_product_value(kInstallResultValue, key, buffer, &size) != 0) return 0;
    const int result = compare_with_literal(buffer, size, "1") == 0 ? 1 : 0;
    reg_delete_value(key.get(), kInstallResultValue);
    return result;
}

void discard_pending_result() {
    Key key = nullptr;
    if (reg_open_key(kProductKey, kKeyAllAccess, &key) != 0) return;
    KeyHold hold = hold_key(key);
    reg_delete_value(key, kInstallResultValue);
}

}  // namespace vtl
