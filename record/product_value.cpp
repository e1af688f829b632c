// The read every full-access reader of the record starts with.
#include "record/record.h"

namespace vtl {

long read_product_value(const char* name, KeyHold& key, ValueBuffer& buffer, unsigned long* size) {
    Key opened = nullptr;
    const long status = reg_open_key(kProductKey, kKeyAllAccess, &opened);
    if (status != 0) return status;
    key.reset(opened);
    return read_value(opened, name, buffer, size);
}

}  // namespace vtl
