// SetProductInfo and ClearProductInfo: writing and deleting the record.
#include "record/record.h"

namespace vtl {

int set_product_info(Unread a1, Unread a2, Unread a3, const char* directory, Unread a5) {
    if (directory == nullptr) return 0;
    Key key = nullptr;
    if (open_or_create_key(kProductKey, &key) != 0) return 0;
    long stored = 0;
    {
        KeyHold hold = hold_key(key);
        stored = store_text(key, kInstallPathValue, directory);
    }
    if (stored == 0) return 1;
    // A record that cannot hold its directory is worse than none.
    clear_product_info(a1, a2, a3, reinterpret_cast<Unread>(directory), a5);
    return 0;
}

int clear_product_info(Unread, Unread, Unread, Unread, Unread) {
    // Deletion goes with the key's values, and the vendor key is refused
    // while another product's key is still under it.
    reg_delete_key(kProductKey);
    reg_delete_key(kVendorKey);
    return 1;
}

}  // namespace vtl
