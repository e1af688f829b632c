/*
 * Turns text into log lines and formatted text, and checks or cuts paths and CustomActionData. The
 * two builders measure first, allocate for the worst case and then write without further bounds
 * checks, so their size sums must match what they append. The other functions allocate nothing:
 * they read the text or shorten it in place.
 */
#include "msi/text/session_text.h"

#include "frame/platform.h"
#include "frame/text.h"

namespace vtl {

namespace {

constexpr char kLinePrefix[] = "VTLSetup: ";

bool special_in_formatted_text(char c) { return c == '[' || c == ']' || c == '{' || c == '}'; }

// Appends one byte; the callers sized the buffer for the longest result.
void put(char* out, std::size_t* n, char c) { out[(*n)++] = c; }

}  // namespace

char* message_line(const char* step, const char* caption, const char* text) {
    const std::size_t text_size = text_length(text);
    // Every byte of the text may double (a line break as \n).
    if (text_size > (static_cast<std::size_t>(-1) >> 2)) return nullptr;
    const std::size_t fixed = sizeof kLinePrefix + text_length(step) + text_length(caption) + sizeof " showed \"\": \"\"";
    const std::size_t capacity = fixed + 2 * text_size;
    // A sum that wrapped around comes out smaller than its first term.
    if (capacity < fixed) return nullptr;
    char* line = static_cast<char*>(mem_alloc(capacity));
    if (line == nullptr) return nullptr;
    std::size_t n = 0;
    line[0] = '\0';
    text_append(line, capacity, &n, kLinePrefix);
    text_append(line, capacity, &n, step);
    text_append(line, capacity, &n, " showed \"");
    text_append(line, capacity, &n, caption);
    text_append(line, capacity, &n, "\": \"");
    for (std::size_t i = 0; i < text_size; ++i) {
        if (text[i] == '\n') {
            put(line, &n, '\\');
            put(line, &n, 'n');
        } else {
            put(line, &n, text[i]);
        }
    }
    put(line, &n, '"');
    line[n] = '\0';
    return line;
}

char* formatted_literal(const char* text) {
    const std::size_t size = text_length(text);
    // "[\x]" for each special byte: at most four bytes for one.
    if (size > (static_cast<std::size_t>(-1) >> 3)) return nullptr;
    // Room for the worst case: "[A]" is given 13 bytes and takes 10, as "[\[]A[\]]" and the
    // terminator. The check above keeps the product from overflowing.
    char* out = static_cast<char*>(mem_alloc(4 * size + 1));
    if (out == nullptr) return nullptr;
    std::size_t n = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (special_in_formatted_text(text[i])) {
            put(out, &n, '[');
            put(out, &n, '\\');
            put(out, &n, text[i]);
            put(out, &n, ']');
        } else {
            put(out, &n, text[i]);
        }
    }
    out[n] = '\0';
    return out;
}

// The result points into the same block, so only the original pointer may be freed, and both parts
// end with it. "a|b|c" is taken apart by a second call on the first result; "a|" gives an empty
// text, not null.
char16_t* split_action_data(char16_t* data) {
    for (char16_t* p = data; *p != 0; ++p) {
        if (*p == u'|') {
            *p = 0;
            return p + 1;
        }
    }
    return nullptr;
}

bool holds_field_separator(const char16_t* text) {
    for (const char16_t* p = text; *p != 0; ++p) {
        // At the last character p[1] is the terminator, so the look ahead stays inside the text.
        if (p[0] == u';' && p[1] == u';') return true;
    }
    return false;
}

bool holds_field_separator(const char* text) {
    for (const char* p = text; *p != 0; ++p) {
        if (p[0] == ';' && p[1] == ';') return true;
    }
    return false;
}

bool is_full_path(const char16_t* path) {
    const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    // A drive-relative path such as "C:App" fails here; a shorter text stops the comparison at its
    // terminator.
    if (letter) return path[1] == u':' && path[2] == u'\\';
    return path[0] == u'\\' && path[1] == u'\\' && path[2] != 0 && path[2] != u'\\';
}

// "C:\App\\" becomes "C:\App", and "C:\\" stops at "C:\" once three units are left. A path of
// backslashes alone ends up empty, which is why VTLCheckFolder tests for empty after trimming.
void trim_directory(char16_t* path) {
    std::size_t n = 0;
    while (path[n] != 0) ++n;
    while (n > 0 && path[n - 1] == u'\\' && !(n == 3 && path[1] == u':')) path[--n] = 0;
}

}  // namespace vtl
