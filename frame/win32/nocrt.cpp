// The MinGW build links no C runtime, so the few memory routines the
// compiler may emit calls to are provided here. This file is compiled with
// loop-to-call rewriting off, so these loops do not call themselves.
#include <cstddef>

extern "C" {

void* memset(void* dest, int value, std::size_t count) {
    auto* d = static_cast<unsigned char*>(dest);
    while (count-- > 0) *d++ = static_cast<unsigned char>(value);
    return dest;
}

void* memcpy(void* dest, const void* src, std::size_t count) {
    auto* d = static_cast<unsigned char*>(dest);
    const auto* s = static_cast<const unsigned char*>(src);
    while (count-- > 0) *d++ = *s++;
    return dest;
}

void* memmove(void* dest, const void* src, std::size_t count) {
    auto* d = static_cast<unsigned char*>(dest);
    const auto* s = static_cast<const unsigned char*>(src);
    if (d < s) {
        while (count-- > 0) *d++ = *s++;
    } else {
        while (count-- > 0) d[count] = s[count];
    }
    return dest;
}

int memcmp(const void* a, const void* b, std::size_t count) {
    const auto* x = static_cast<const unsigned char*>(a);
    const auto* y = static_cast<const unsigned char*>(b);
    for (std::size_t i = 0; i < count; ++i) {
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    }
    return 0;
}

}  // extern "C"
