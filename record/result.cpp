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
    Key key = nullptr;
    if (reg_open_key(kProductKey, kKeyAllAccess, &key) != 0) return 0;
    KeyHold hold = hold_key(key);
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_value(key, kInstallResultValue, buffer, &size) != 0) return 0;
    const int result = compare_with_literal(buffer, value_text_length(buffer, size), "1") == 0 ? 1 : 0;
    reg_delete_value(key, kInstallResultValue);
    return result;
}

void discard_pending_result() {
    Key key = nullptr;
    if (reg_open_key(kProductKey, kKeyAllAccess, &key) != 0) return;
    KeyHold hold = hold_key(key);
    reg_delete_value(key, kInstallResultValue);
}

}  // namespace vtl
