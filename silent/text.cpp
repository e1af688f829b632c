// Bounded UTF-16 text operations: the companion carries no C runtime.
#include "silent/silent.h"

namespace vtls {

int length_of(const wchar_t* text) {
    int n = 0;
    while (text[n] != L'\0') ++n;
    return n;
}

bool append(wchar_t* buffer, int capacity, int* length, const wchar_t* part, int part_length) {
    int n = *length;
    bool whole = true;
    for (int i = 0; i < part_length; ++i) {
        if (n + 1 >= capacity) {
            whole = false;
            break;
        }
        buffer[n++] = part[i];
    }
    if (n < capacity) buffer[n] = L'\0';
    *length = n;
    return whole;
}

}  // namespace vtls
