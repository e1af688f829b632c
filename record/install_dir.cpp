// The install-directory lookup the uninstall starts from.
#include "record/record.h"

namespace vtl {

namespace {

// Length of the text without the run of backslashes at its end. Walks
// character by character so that the trail byte of a double-byte character
// (0x5C in code page 932) is never taken for a backslash.
std::size_t trimmed_length(const unsigned char* text, std::size_t length) {
    std::size_t keep = 0;
    std::size_t i = 0;
    while (i < length) {
        const std::size_t width = (is_lead_byte(text[i]) && i + 1 < length) ? 2 : 1;
        if (width == 2 || text[i] != '\\') keep = i + width;
        i += width;
    }
    return keep;
}

}  // namespace

std::size_t find_install_dir(Window owner, char (&directory)[kInstallDirCapacity]) {
    directory[0] = '\0';
    Key key = nullptr;
    ValueBuffer buffer;
    unsigned long size = 0;
    long status = reg_open_key(kProductKey, kKeyRead, &key);
    if (status == 0) {
        KeyHold hold = hold_key(key);
        status = read_value(key, kInstallPathValue, buffer, &size);
    }
    if (status != 0) {
        show_message(owner, "Installation directory cannot be found, the uninstall will be canceled.");
        return 0;
    }
    const std::size_t length = trimmed_length(buffer, value_text_length(buffer, size));
    for (std::size_t i = 0; i < length; ++i) directory[i] = static_cast<char>(buffer[i]);
    directory[length] = '\0';
    return length;
}

}  // namespace vtl
