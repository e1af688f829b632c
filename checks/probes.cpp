// The prerequisite probes, run from the table in checks/prerequisites.h:
// each reads the value from the registry key the product records itself in.
#include "checks/checks.h"
#include "frame/services.h"

namespace vtl {

namespace {

struct Prerequisite {
    const char* key;
    const char* fallback;
    const char* value;
    Comparison comparison;
    const char* minimum;
    unsigned long number;
    const char* box;
};

constexpr unsigned long number_of(const char* text) {
    unsigned long number = 0;
    for (; *text >= '0' && *text <= '9'; ++text) number = number * 10 + static_cast<unsigned long>(*text - '0');
    return number;
}

#define VTL_PREREQUISITE_ROW(id, key, fallback, value, comparison, minimum, present, below, box, reason, code) \
    {key, fallback, value, comparison, minimum, number_of(minimum), box},
constexpr Prerequisite kPrerequisites[] = {VTL_PREREQUISITES(VTL_PREREQUISITE_ROW)};
#undef VTL_PREREQUISITE_ROW

// Reads the value and closes the key before anything is judged or shown.
long read_from(Key key, const char* name, ValueBuffer& buffer, unsigned long* size) {
    KeyHold hold = hold_key(key);
    return read_value(key, name, buffer, size);
}

bool passes(const Prerequisite& row) {
    // Only a failed open of the key turns to the fallback: a key without a
    // readable value fails whatever the fallback holds.
    Key key = nullptr;
    if (reg_open_key(row.key, kKeyAllAccess, &key) != 0 &&
        (row.fallback == nullptr || reg_open_key(row.fallback, kKeyAllAccess, &key) != 0)) {
        return false;
    }
    ValueBuffer buffer;
    unsigned long size = 0;
    if (read_from(key, row.value, buffer, &size) != 0) return false;
    if (row.comparison == kNumberAtLeast) {
        if (size < 4) return false;
        // A REG_DWORD, little-endian; longer data of any type is read the same way.
        const unsigned long number = static_cast<unsigned long>(buffer[0]) |
                                     static_cast<unsigned long>(buffer[1]) << 8 |
                                     static_cast<unsigned long>(buffer[2]) << 16 |
                                     static_cast<unsigned long>(buffer[3]) << 24;
        return number >= row.number;
    }
    const int order = compare_with_literal(buffer, size, row.minimum);
    return row.comparison == kTextEqual ? order == 0 : order >= 0;
}

}  // namespace

int prerequisite_probe(Window owner, int index) {
    if (index < 0 || index >= kPrerequisiteCount) return 0;
    const Prerequisite& row = kPrerequisites[index];
    if (passes(row)) return 1;
    show_message(owner, row.box);
    return 0;
}

}  // namespace vtl
