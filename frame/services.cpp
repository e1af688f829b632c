#include "frame/services.h"

#include "frame/text.h"

namespace vtl {

long open_or_create_key(const char* path, Key* key) {
    if (reg_open_key(path, kKeyAllAccess, key) == 0) return 0;
    return reg_create_key(path, key);
}

long read_value(Key key, const char* name, ValueBuffer& buffer, unsigned long* size) {
    *size = kValueBufferSize;
    const long status = reg_query_value(key, name, buffer, size);
    // Never trust a length beyond what was offered.
    if (status == 0 && *size > kValueBufferSize) *size = kValueBufferSize;
    return status;
}

std::size_t value_text_length(const unsigned char* data, unsigned long size) {
    std::size_t n = 0;
    while (n < size && data[n] != 0) ++n;
    return n;
}

int compare_with_literal(const unsigned char* data, unsigned long size, const char* literal) {
    const std::size_t length = value_text_length(data, size);
    for (std::size_t i = 0;; ++i) {
        const unsigned a = i < length ? data[i] : 0u;
        const unsigned b = static_cast<unsigned char>(literal[i]);
        if (a != b) return a < b ? -1 : 1;
        if (b == 0) return 0;
    }
}

long store_text(Key key, const char* name, const char* text) {
    const std::size_t n = text_length(text);
    return reg_set_value(key, name, kRegSz, reinterpret_cast<const unsigned char*>(text),
                         static_cast<unsigned long>(n));
}

void show_message(Window owner, const char* text) {
    message_box(owner, text, kProductCaption, kMbOk);
}

void show_system_error(Window owner, const char* head, unsigned long code) {
    char number[kDecimalCapacity];
    const std::size_t digits = decimal_text(static_cast<long>(static_cast<std::int32_t>(code)), number);
    // Every head is one of the library's own short texts; should one ever not
    // fit, the appends refuse rather than overrun the buffer.
    char text[192];
    std::size_t n = 0;
    text[0] = '\0';
    if (text_append(text, sizeof text, &n, head) && text_append(text, sizeof text, &n, "\nSystem error code: ") &&
        text_append(text, sizeof text, &n, number, digits)) {
        text_append(text, sizeof text, &n, ".");
    }
    show_message(owner, text);
}

}  // namespace vtl
