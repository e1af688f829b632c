// The configurator's path, the marker's path and the parameter text, built
// in fixed buffers sized for the longest directory the lookup can yield.
#include "uninstall/configurator.h"

namespace vtl {

bool entry_path(const char* directory, const char* name, char (&path)[kEntryPathCapacity]) {
    std::size_t n = 0;
    path[0] = '\0';
    return text_append(path, sizeof path, &n, directory) && text_append(path, sizeof path, &n, "\\") &&
           text_append(path, sizeof path, &n, name);
}

bool parameter_text(Window owner, const char* directory, char (&text)[kParameterCapacity]) {
    // The handle goes in as a signed 32-bit number, whatever its width here.
    char window[kDecimalCapacity];
    decimal_text(static_cast<long>(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(owner))), window);
    const char* const fields[] = {"uninstall", window, directory, directory, directory, directory};
    std::size_t n = 0;
    text[0] = '\0';
    for (std::size_t i = 0; i < sizeof fields / sizeof fields[0]; ++i) {
        if (i > 0 && !text_append(text, sizeof text, &n, ";;")) return false;
        if (!text_append(text, sizeof text, &n, fields[i])) return false;
    }
    return true;
}

}  // namespace vtl
