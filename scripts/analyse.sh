#!/bin/sh
# Static analysis of the library: the logic (frame/, record/, checks/,
# uninstall/, access/, msi/text/) and its Win32 bindings (frame/win32/, and
# msi/actions/ and msi/win32/ for the custom actions); and of the companion
# of silent runs (silent/), Win32 code like the bindings. Any finding
# fails the run; a finding is silenced only in the code, beside a comment
# that says why it is a false positive.
#   cppcheck   warning, portability and performance, knowing the Win32 API.
#   clang-tidy the checks in .clang-tidy, twice: for the shipped DLL
#              (i686-w64-mingw32, with the cross compiler's own headers) and
#              for the host, as the native tests build the logic (64-bit
#              sizes there show conversions the 32-bit target hides).
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
cross=${CROSS_CXX:-i686-w64-mingw32-g++-posix}
tidy=${CLANG_TIDY:-clang-tidy}
jobs=$(nproc 2>/dev/null || echo 2)

logic=$(ls frame/*.cpp record/*.cpp checks/*.cpp uninstall/*.cpp access/*.cpp msi/text/*.cpp)
binding=$(ls frame/win32/*.cpp msi/actions/*.cpp msi/win32/*.cpp silent/*.cpp)

status=0
for platform in win32A native; do
    echo "cppcheck ($platform)"
    cppcheck --quiet --error-exitcode=1 --enable=warning,portability,performance --inline-suppr \
        --std=c++17 --language=c++ --platform=$platform --library=windows -I . $logic $binding || status=1
done

# The cross compiler's C++ and MinGW header folders, without GCC's own
# intrinsics folders: clang brings its own.
cross_includes=$(echo | $cross -xc++ -E -v - 2>&1 | sed -n '/<\.\.\.> search starts/,/End of search/p' |
    sed -n 's/^ //p' | grep -v '/lib/gcc/[^/]*/[^/]*/include\(-fixed\)\?$' | sed 's/^/-isystem /')

# One file per clang-tidy, in parallel; xargs fails when any of them does.
run_tidy() {
    echo "clang-tidy ($1)"
    shift
    printf '%s\n' $files | xargs -P "$jobs" -I{} "$tidy" --quiet --header-filter="^$root/(frame|record|checks|uninstall|access|msi|silent)/" \
        "$root/{}" -- -std=c++17 -fno-exceptions -I"$root" "$@" 2>/dev/null || status=1
}
files="$logic $binding"
run_tidy i686-w64-mingw32 --target=i686-w64-mingw32 -nostdinc++ -nostdlibinc $cross_includes
files=$logic
run_tidy host

[ $status -eq 0 ] && echo "analysis: no findings"
exit $status
