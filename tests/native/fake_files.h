// The fake file system: files and folders by name, with their attributes.
// Names are compared without case but never normalised, so tests see the very
// path the logic built (a doubled backslash stays doubled).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"

namespace fake {

constexpr unsigned long kReadOnly = 0x1;  // FILE_ATTRIBUTE_READONLY
void put_file(const std::string& path, unsigned long attributes = vtl::kFileAttributeNormal);
std::optional<unsigned long> file_attributes(const std::string& path);  // none: no such entry
// The paths whose existence was asked for, in order.
std::vector<std::string> existence_tests();

}  // namespace fake
