// Bounded UTF-16 text operations and the log line's escaping: the companion
// carries no C runtime.
#include "silent/silent.h"

namespace vtls {

int length_of(const wchar_t* text) {
    int n = 0;
    while (text != nullptr && text[n] != L'\0') ++n;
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

namespace {

// Room before the end mark: "..." and the terminator always fit after it.
constexpr int kBodyCapacity = kLineCapacity - 3;

bool is_high(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One unit that is never parted: an escape, a surrogate pair, or one
// character. Once one does not fit, the line is cut there.
void add_unit(Line* line, const wchar_t* unit, int unit_length) {
    if (line->cut) return;
    if (line->length + unit_length >= kBodyCapacity) {
        line->cut = true;
        return;
    }
    append(line->text, kBodyCapacity, &line->length, unit, unit_length);
}

}  // namespace

void line_start(Line* line) {
    line->text[0] = L'\0';
    line->length = 0;
    line->cut = false;
}

void line_add(Line* line, const wchar_t* part, int part_length) {
    for (int i = 0; i < part_length; ++i) add_unit(line, &part[i], 1);
}

void line_escaped(Line* line, const wchar_t* text, int text_length) {
    for (int i = 0; i < text_length; ++i) {
        const wchar_t c = text[i];
        if (c == L'\\') {
            add_unit(line, L"\\\\", 2);
        } else if (c == L'"') {
            add_unit(line, L"\\\"", 2);
        } else if (c == L'\r' || c == L'\n') {
            // CR LF, CR or LF: one break, one \n.
            if (c == L'\r' && i + 1 < text_length && text[i + 1] == L'\n') ++i;
            add_unit(line, L"\\n", 2);
        } else if (is_high(c) && i + 1 < text_length && is_low(text[i + 1])) {
            add_unit(line, &text[i], 2);
            ++i;
        } else {
            add_unit(line, &text[i], 1);
        }
    }
}

void line_number(Line* line, int value) {
    wchar_t digits[12];
    int n = 0;
    // Counted in the negative range, where INT_MIN fits too.
    int rest = value < 0 ? value : -value;
    do {
        digits[n++] = static_cast<wchar_t>(L'0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0) add_unit(line, L"-", 1);
    while (n > 0) add_unit(line, &digits[--n], 1);
}

void line_export(Line* line, const wchar_t* name, int name_length) {
    if (name_length < kExportCapacity) {
        line_escaped(line, name, name_length);
        return;
    }
    int keep = kExportCapacity - 4;
    if (is_high(name[keep - 1])) --keep;
    line_escaped(line, name, keep);
    line_add(line, L"...", 3);
}

void line_finish(Line* line) {
    if (line->cut) append(line->text, kLineCapacity, &line->length, L"...", 3);
}

}  // namespace vtls
