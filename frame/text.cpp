#include "frame/text.h"

#include "frame/platform.h"

namespace vtl {

std::size_t text_length(const char* text) {
    std::size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

bool text_append(char* buffer, std::size_t capacity, std::size_t* length, const char* part,
                 std::size_t part_length) {
    if (*length >= capacity || part_length > capacity - *length - 1) return false;
    for (std::size_t i = 0; i < part_length; ++i) buffer[*length + i] = part[i];
    *length += part_length;
    buffer[*length] = '\0';
    return true;
}

bool text_append(char* buffer, std::size_t capacity, std::size_t* length, const char* part) {
    return text_append(buffer, capacity, length, part, text_length(part));
}

std::size_t decimal_text(long value, char (&out)[kDecimalCapacity]) {
    // Taken as 32 bits whatever the host's long, and negated unsigned so that
    // the most negative value needs no special case.
    const auto v = static_cast<std::int32_t>(value);
    std::uint32_t magnitude = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
    char digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    std::size_t n = 0;
    if (v < 0) out[n++] = '-';
    while (count > 0) out[n++] = digits[--count];
    out[n] = '\0';
    return n;
}

char* text_join(const char* const* parts, std::size_t count) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = text_length(parts[i]);
        if (n > static_cast<std::size_t>(-1) - total) return nullptr;
        total += n;
    }
    char* text = static_cast<char*>(mem_alloc(total));
    if (text == nullptr) return nullptr;
    std::size_t length = 0;
    text[0] = '\0';
    for (std::size_t i = 0; i < count; ++i) text_append(text, total, &length, parts[i]);
    return text;
}

void text_release(char* text) {
    if (text != nullptr) mem_free(text);
}

}  // namespace vtl
