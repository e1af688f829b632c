// The import host built as C++: the header must be C++-safe too.
#include "import_host.c"
