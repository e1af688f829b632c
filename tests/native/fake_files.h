// The fake file system: a set of names, compared exactly as given (no path
// normalisation), so tests see the very path the logic built.
#pragma once

#include <string>
#include <vector>

namespace fake {

void add_path(const std::string& path);
// The paths whose existence was asked for, in order.
std::vector<std::string> existence_tests();

}  // namespace fake
