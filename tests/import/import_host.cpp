// The import host built as C++: the header must be C++-safe too.
#include "tests/import/import_host.c"
