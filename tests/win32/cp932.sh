#!/bin/sh
# The code-page suite in a process of its own under a Japanese locale: Wine
# takes its ANSI code page from the Unix locale and needs the generated
# ja_JP.UTF-8 for non-ASCII file names. Only a machine without that locale
# may skip the suite; with it, a Wine that does not give 932 fails it.
# usage: cp932.sh <wine runner> <win32_tests.exe>
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\{0,1\}8'; then
    export VTL_NO_JA_LOCALE=1
fi
LC_ALL=ja_JP.UTF-8 exec "$1" "$2" --gtest_color=no --gtest_filter='CodePage932.*'
