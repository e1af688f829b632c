// The prerequisites' table as the tests read it: every column, the values
// a machine with the prerequisite holds and one that does not pass. Each
// test machine (the fake, the Wine one, the fuzz target, the benchmark)
// builds "every prerequisite" from here.
#pragma once

#include "checks/prerequisites.h"

namespace rows {

struct Prerequisite {
    const char* id;
    const char* key;
    const char* fallback;  // nullptr: none
    const char* value;
    vtl::Comparison comparison;
    const char* minimum;
    const char* present;
    const char* below;
    const char* box;
    const char* reason;
    int exit_code;
};

#define VTL_TEST_PREREQUISITE(id, key, fallback, value, comparison, minimum, present, below, box, reason, code) \
    {#id, key, fallback, value, vtl::comparison, minimum, present, below, box, reason, code},
inline constexpr Prerequisite kPrerequisites[] = {VTL_PREREQUISITES(VTL_TEST_PREREQUISITE)};
#undef VTL_TEST_PREREQUISITE

inline constexpr const char kNewerInstalledBox[] = VTL_NEWER_INSTALLED_BOX;

// A number column (kNumberAtLeast) as the REG_DWORD it is stored as.
inline unsigned long number(const char* text) {
    unsigned long n = 0;
    for (; *text >= '0' && *text <= '9'; ++text) n = n * 10 + static_cast<unsigned long>(*text - '0');
    return n;
}

}  // namespace rows
