# The real DLL, the stand-in programs and the Wine test layer.

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

file(GLOB FRAME_WIN32_SOURCES CONFIGURE_DEPENDS frame/win32/*.cpp)
# shell32 and ole32 are not imported: the uninstall looks its three calls up
# in the system folder, so loading the DLL does not map them.
set(DLL_IMPORTS kernel32 advapi32 user32)

add_library(VTLSetup SHARED ${LOGIC_SOURCES} ${FRAME_WIN32_SOURCES} frame/VTLSetup.def)
set_target_properties(VTLSetup PROPERTIES PREFIX "" OUTPUT_NAME VTLSetup)
target_include_directories(VTLSetup PRIVATE ${PROJECT_SOURCE_DIR})
if(MSVC)
    # MSVC keeps its static C runtime; only MinGW is built without one.
    list(REMOVE_ITEM FRAME_WIN32_SOURCES ${PROJECT_SOURCE_DIR}/frame/win32/nocrt.cpp)
    set_property(TARGET VTLSetup PROPERTY SOURCES ${LOGIC_SOURCES} ${FRAME_WIN32_SOURCES} frame/VTLSetup.def)
    set_property(TARGET VTLSetup PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
    target_compile_options(VTLSetup PRIVATE /W4 /EHs-c- /GR- /O1)
    target_compile_definitions(VTLSetup PRIVATE _HAS_EXCEPTIONS=0)
    target_link_options(VTLSetup PRIVATE /DYNAMICBASE /NXCOMPAT)
    target_link_libraries(VTLSetup PRIVATE ${DLL_IMPORTS})
else()
    # No C runtime and no libstdc++: the library uses neither, and the DLL
    # then imports nothing but Windows' own DLLs. libgcc is linked
    # statically for the compiler's own helpers.
    target_compile_options(VTLSetup PRIVATE -Os -Wall -Wextra -Werror -fno-exceptions -fno-rtti
        -fno-asynchronous-unwind-tables -fno-tree-loop-distribute-patterns -ffunction-sections -fdata-sections)
    # NO_SEH: the DLL installs no exception handler, and MinGW cannot write
    # the SafeSEH table a 32-bit image is otherwise checked for. No link time
    # in the headers: two builds of one commit give the same bytes.
    target_link_options(VTLSetup PRIVATE -nostdlib -Wl,-e,_DllMain@12 -Wl,--dynamicbase -Wl,--nxcompat
        -Wl,--no-seh -Wl,--gc-sections -s -Wl,--no-insert-timestamp)
    target_link_libraries(VTLSetup PRIVATE ${DLL_IMPORTS} gcc)
endif()

# The kits' mapping of the DLL's refusal texts and the shell's machine with
# every prerequisite, made from the prerequisites' table beside the files
# that read them (files of the kit, not of the repo).
foreach(kit nsis/VTLSetupReasons.nsh inno/VTLSetupReasons.iss tools/vtl-try.d/table.sh)
    get_filename_component(kind ${kit} DIRECTORY)
    string(REGEX REPLACE "^tools/.*" shell kind ${kind})
    list(APPEND KIT_REASONS ${PROJECT_SOURCE_DIR}/${kit})
    add_custom_command(OUTPUT ${PROJECT_SOURCE_DIR}/${kit}
        COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/prerequisites.sh ${kind} ${PROJECT_SOURCE_DIR}/${kit}
        DEPENDS ${PROJECT_SOURCE_DIR}/checks/prerequisites.h ${PROJECT_SOURCE_DIR}/scripts/prerequisites.sh
        VERBATIM)
endforeach()
add_custom_target(kit_reasons ALL DEPENDS ${KIT_REASONS})

# VTLSilent.dll, the companion the installer kits load around each call in a
# silent run: it answers the DLL's boxes and logs them. Built like the DLL,
# without a C runtime, importing kernel32 and user32 alone.
add_library(VTLSilent SHARED silent/boxes.cpp silent/exports.cpp silent/log_file.cpp silent/text.cpp
    frame/win32/nocrt.cpp silent/VTLSilent.def)
set_target_properties(VTLSilent PROPERTIES PREFIX "" OUTPUT_NAME VTLSilent)
target_include_directories(VTLSilent PRIVATE ${PROJECT_SOURCE_DIR})
# Linked as the DLL is.
get_target_property(DLL_LINK_OPTIONS VTLSetup LINK_OPTIONS)
target_link_options(VTLSilent PRIVATE ${DLL_LINK_OPTIONS})
if(MSVC)
    set_property(TARGET VTLSilent PROPERTY SOURCES silent/boxes.cpp silent/exports.cpp silent/log_file.cpp
        silent/text.cpp silent/VTLSilent.def)
    set_property(TARGET VTLSilent PROPERTY MSVC_RUNTIME_LIBRARY MultiThreaded)
    target_compile_options(VTLSilent PRIVATE /W4 /EHs-c- /GR- /O1)
    target_link_libraries(VTLSilent PRIVATE kernel32 user32)
else()
    # No -fdata-sections: with it MinGW gives each zeroed buffer a .data
    # section of its own, stored in the file, where .bss costs nothing.
    target_compile_options(VTLSilent PRIVATE -Os -Wall -Wextra -Werror -fno-exceptions -fno-rtti
        -fno-asynchronous-unwind-tables -fno-tree-loop-distribute-patterns -ffunction-sections)
    target_link_libraries(VTLSilent PRIVATE kernel32 user32 gcc)
endif()

# The stand-in programs and the Wine tests are built with MinGW only: the
# tests' stack thunk is GNU assembly.
if(NOT MINGW)
    return()
endif()
enable_language(ASM)
enable_language(RC)

# vtl_manifest(target...): the asInvoker manifest with the supported
# Windows versions, compiled by windres into each program.
function(vtl_manifest)
    foreach(target ${ARGN})
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.rc)
        target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tools/manifest)
    endforeach()
    set_source_files_properties(${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.rc PROPERTIES
        OBJECT_DEPENDS ${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.manifest)
endfunction()

# VTLSetupCA.dll (msi/): Windows Installer custom actions over the same
# logic and the DLL's Win32 binding, less its exports, its box and its
# launch of the configurator; msi/win32/ binds those instead, to the install
# session. No user32 at all. Built like the DLL: no C runtime, no time
# stamp, stripped.
file(GLOB ACTION_SOURCES CONFIGURE_DEPENDS msi/actions/*.cpp msi/text/*.cpp msi/win32/*.cpp)
set(CA_BINDING_SOURCES ${FRAME_WIN32_SOURCES})
list(FILTER CA_BINDING_SOURCES EXCLUDE REGEX "/(exports_[a-z]+|platform_message|platform_uninstall)\\.cpp$")
add_library(VTLSetupCA SHARED ${LOGIC_SOURCES} ${CA_BINDING_SOURCES} ${ACTION_SOURCES} msi/VTLSetupCA.def)
set_target_properties(VTLSetupCA PROPERTIES PREFIX "" OUTPUT_NAME VTLSetupCA)
target_include_directories(VTLSetupCA PRIVATE ${PROJECT_SOURCE_DIR})
get_target_property(DLL_COMPILE_OPTIONS VTLSetup COMPILE_OPTIONS)
target_compile_options(VTLSetupCA PRIVATE ${DLL_COMPILE_OPTIONS})
target_link_options(VTLSetupCA PRIVATE ${DLL_LINK_OPTIONS})
target_link_libraries(VTLSetupCA PRIVATE kernel32 advapi32 msi gcc)

# The in-thread box hook: the tests and vtlhost read and answer the boxes
# shown on their own thread with it.
add_library(boxhook STATIC tools/boxhook/boxhook.cpp)
target_include_directories(boxhook PUBLIC ${PROJECT_SOURCE_DIR})

# Saves and puts back the registry keys the tests share with the machine.
add_library(machine_keys STATIC tools/machine/machine_keys.cpp)
target_include_directories(machine_keys PUBLIC ${PROJECT_SOURCE_DIR})

add_executable(vtlhost tools/vtlhost/vtlhost.cpp)
target_link_libraries(vtlhost PRIVATE boxhook)
# The stand-ins ship in the release zip: stripped, and without link time.
target_link_options(vtlhost PRIVATE -static -s -Wl,--no-insert-timestamp)
add_dependencies(vtlhost VTLSetup)

# Runs an installer and reads and answers the boxes its processes show. It
# ships in the release zip too: stripped, and without link time.
add_executable(boxwatcher tools/boxwatcher/boxwatcher.cpp)
target_link_libraries(boxwatcher PRIVATE boxhook)
target_link_options(boxwatcher PRIVATE -static -s -Wl,--no-insert-timestamp)

# The stand-in database configurator, a windowless program like the real one.
add_executable(VTLDBConfig tools/vtldbconfig/vtldbconfig.cpp)
target_link_options(VTLDBConfig PRIVATE -static -mwindows -s -Wl,--no-insert-timestamp)

vtl_manifest(vtlhost boxwatcher VTLDBConfig)

# make bench: what loading the DLL and each export's main path cost under
# Wine, against nsExec.dll, a DLL importing kernel32 alone and the bare
# Win32 calls. Built with everything, never run by ctest.
add_library(bench_plain SHARED tools/bench/plain_dll.cpp)
set_target_properties(bench_plain PROPERTIES PREFIX "")
target_link_options(bench_plain PRIVATE -nostdlib -Wl,-e,_DllMain@12 -s)
target_link_libraries(bench_plain PRIVATE kernel32)
add_executable(bench_load tools/bench/bench_load.cpp)
target_include_directories(bench_load PRIVATE ${PROJECT_SOURCE_DIR})
target_link_options(bench_load PRIVATE -static)
add_executable(bench_calls tools/bench/bench_calls.cpp)
target_include_directories(bench_calls PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(bench_calls PRIVATE machine_keys advapi32 shell32 ole32)
target_link_options(bench_calls PRIVATE -static)
add_dependencies(bench_calls VTLSetup VTLDBConfig)
vtl_manifest(bench_load bench_calls)

# The two Wine prefixes every Wine test runs in: a 32-bit Windows, and a
# 64-bit one where the DLL and the installers run under WoW64.
set(VTL_WINEPREFIX32 ${PROJECT_SOURCE_DIR}/build/wineprefix CACHE PATH "The 32-bit Wine prefix of the tests")
set(VTL_WINEPREFIX64 ${PROJECT_SOURCE_DIR}/build/wineprefix64 CACHE PATH "The 64-bit (WoW64) Wine prefix of the tests")
# What each prefix's tests add to their names.
set(VTL_WINE_SUFFIX32 "")
set(VTL_WINE_SUFFIX64 _wow64)

# vtl_wine_test(NAME name COMMAND command... [WORKING_DIRECTORY dir]
#               [ENVIRONMENT VAR=value...] [PROPERTIES property value...])
# adds the Wine test NAME in the 32-bit prefix and NAME_wow64 in the 64-bit
# one; @WOW@ in COMMAND becomes "" or "_wow64" (a work folder per prefix).
# Each runs between its prefix's machine_place and machine_check, which prove
# it left the keys it shares with the machine as they were.
function(vtl_wine_test)
    cmake_parse_arguments(PARSE_ARGV 0 T "" "NAME;WORKING_DIRECTORY" "COMMAND;ENVIRONMENT;PROPERTIES")
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
    endif()
    foreach(arch 32 64)
        set(suffix ${VTL_WINE_SUFFIX${arch}})
        set(name ${T_NAME}${suffix})
        set(fixture vtl_machine${suffix})
        string(REPLACE "@WOW@" "${suffix}" command "${T_COMMAND}")
        add_test(NAME ${name} COMMAND ${command})
        set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
            ENVIRONMENT "VTL_WINEPREFIX=${VTL_WINEPREFIX${arch}};VTL_MACHINE_TOOL=${PROJECT_BINARY_DIR}/bin/win32_tests.exe;${T_ENVIRONMENT}"
            FIXTURES_REQUIRED ${fixture})
        if(T_PROPERTIES)
            set_tests_properties(${name} PROPERTIES ${T_PROPERTIES})
        endif()
    endforeach()
endfunction()

# Values and a subkey of the machine's own in every shared key, placed first
# and checked last in each prefix.
foreach(arch 32 64)
    set(suffix ${VTL_WINE_SUFFIX${arch}})
    add_test(NAME machine_place${suffix} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/machine.sh place
        ${PROJECT_BINARY_DIR}/machine${arch} ${PROJECT_BINARY_DIR}/bin/win32_tests.exe)
    add_test(NAME machine_check${suffix} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/machine.sh check
        ${PROJECT_BINARY_DIR}/machine${arch} ${PROJECT_BINARY_DIR}/bin/win32_tests.exe)
    set_tests_properties(machine_place${suffix} PROPERTIES FIXTURES_SETUP vtl_machine${suffix}
        ENVIRONMENT VTL_WINEPREFIX=${VTL_WINEPREFIX${arch}})
    set_tests_properties(machine_check${suffix} PROPERTIES FIXTURES_CLEANUP vtl_machine${suffix}
        ENVIRONMENT VTL_WINEPREFIX=${VTL_WINEPREFIX${arch}})
endforeach()

include(cmake/release.cmake)

# Real installers as the host, when makensis is there (make test installs it):
# the NSIS include in an installer and its uninstaller, Unicode and ANSI.
find_program(MAKENSIS makensis)
if(MAKENSIS)
    vtl_wine_test(NAME nsis_include COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nsis/include.sh $<TARGET_FILE:VTLSetup>
        $<TARGET_FILE:VTLDBConfig> $<TARGET_FILE:boxwatcher> ${PROJECT_BINARY_DIR}/nsis@WOW@
        PROPERTIES TIMEOUT 600)
    # The worked installer, its five runs.
    vtl_wine_test(NAME nsis_example COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nsis/example.sh $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/nsis@WOW@/example PROPERTIES TIMEOUT 600)
    # The guide's quick start, its five lines alone, through its table of runs.
    vtl_wine_test(NAME nsis_quickstart COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nsis/quickstart.sh
        $<TARGET_FILE_DIR:VTLSetup> ${PROJECT_BINARY_DIR}/nsis@WOW@/quickstart PROPERTIES TIMEOUT 600)
    # The steps' transaction on the quick start: a failure after each step,
    # kills at each step's moment (a freezer cgroup) and at timed moments,
    # each followed by the next run.
    vtl_wine_test(NAME nsis_txn COMMAND sh ${PROJECT_SOURCE_DIR}/tests/nsis/txn.sh
        $<TARGET_FILE_DIR:VTLSetup> ${PROJECT_BINARY_DIR}/nsis@WOW@/txn PROPERTIES TIMEOUT 900)
endif()

# VTLSetupCA.dll's Win32 code in a test program, Windows Installer's calls
# answered by a stand-in of the test's own (no msi.dll): the configurator's
# handles, every entry point's handles and heap blocks over repeated calls,
# and the directory conversion under code pages 932 and 65001.
set(CA_TEST_SOURCES ${CA_BINDING_SOURCES})
list(FILTER CA_TEST_SOURCES EXCLUDE REGEX "/(dllmain|nocrt)\\.cpp$")
add_executable(msi_actions_test tests/msi/actions_test.cpp tests/msi/fake_msi.cpp tests/win32/handle_count.cpp tests/win32/import_slot.cpp ${LOGIC_SOURCES} ${CA_TEST_SOURCES} ${ACTION_SOURCES})
target_include_directories(msi_actions_test PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(msi_actions_test PRIVATE -municode)
target_link_options(msi_actions_test PRIVATE -static -municode)
vtl_wine_test(NAME msi_actions COMMAND sh ${PROJECT_SOURCE_DIR}/tests/msi/actions.sh $<TARGET_FILE:msi_actions_test>
    $<TARGET_FILE:VTLDBConfig> ${PROJECT_BINARY_DIR}/msi_actions@WOW@ PROPERTIES TIMEOUT 300)

# Windows Installer as the host: the worked MSI under Wine's msiexec, when
# wixl and msibuild are there (make test installs them).
find_program(WIXL wixl)
find_program(MSIBUILD msibuild)
if(WIXL AND MSIBUILD)
    vtl_wine_test(NAME msi_example COMMAND sh ${PROJECT_SOURCE_DIR}/tests/msi/example.sh $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/msi_example@WOW@ PROPERTIES TIMEOUT 900)
endif()

# Inno Setup as the host: the include's test and the worked installer, when
# the deps step has installed the compiler (make test does).
set(ISCC ${PROJECT_SOURCE_DIR}/build/npm/node_modules/innosetup-compiler/bin/ISCC.exe
    CACHE FILEPATH "Inno Setup's command-line compiler")
if(EXISTS ${ISCC})
    foreach(mode host example)
        vtl_wine_test(NAME inno_${mode} COMMAND sh ${PROJECT_SOURCE_DIR}/tests/inno/run.sh ${mode}
            $<TARGET_FILE_DIR:VTLSetup> ${ISCC} ${PROJECT_BINARY_DIR}/inno_${mode}@WOW@ PROPERTIES TIMEOUT 600)
    endforeach()
    # The guide's quick start, no code at all, through its table of runs.
    vtl_wine_test(NAME inno_quickstart COMMAND sh ${PROJECT_SOURCE_DIR}/tests/inno/quickstart.sh
        $<TARGET_FILE_DIR:VTLSetup> ${ISCC} ${PROJECT_BINARY_DIR}/inno_quickstart@WOW@ PROPERTIES TIMEOUT 600)
    # The transaction of the quick start and the worked installer: failures
    # after each step, kills (a freezer cgroup), each followed by the next run.
    vtl_wine_test(NAME inno_transaction COMMAND sh ${PROJECT_SOURCE_DIR}/tests/inno/transaction.sh
        $<TARGET_FILE_DIR:VTLSetup> ${ISCC} ${PROJECT_BINARY_DIR}/inno_transaction@WOW@ PROPERTIES TIMEOUT 900)
endif()

# The release zip as an author unpacks it: both examples build from it, and
# the boxwatcher it ships watches them.
if(MAKENSIS AND EXISTS ${ISCC})
    vtl_wine_test(NAME release_kit COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/kit.sh ${PROJECT_BINARY_DIR} ${ISCC}
        ${PROJECT_BINARY_DIR}/release_kit@WOW@ PROPERTIES TIMEOUT 600)
endif()

# vtl-try: each worked installer tried against the contract in every
# scenario, in both architectures at once (throwaway prefixes of its own,
# their pristine copies cached in try-cache); faults put into the NSIS one
# must be caught; the box watcher's own cases in the tests' prefixes.
set(VTL_TRY_ENVIRONMENT VTL_TRY_CACHE=${PROJECT_BINARY_DIR}/try-cache)
if(MAKENSIS)
    add_test(NAME try_nsis COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/worked.sh nsis $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_nsis)
    add_test(NAME try_broken COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/broken.sh $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_broken)
    # The zip's own vtl-try, unpacked, finding its helpers beside it.
    add_test(NAME try_kit COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/kit.sh ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/try_kit)
    # The guide's NSIS quick start as printed, through every scenario.
    add_test(NAME try_quickstart_nsis COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/quickstart.sh nsis $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_quickstart_nsis)
    # A spoilt pristine prefix made again, a full disk refused (a cache of its own).
    add_test(NAME try_cache COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/cache.sh $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_cache)
    set_tests_properties(try_nsis try_broken try_kit try_quickstart_nsis PROPERTIES ENVIRONMENT ${VTL_TRY_ENVIRONMENT} TIMEOUT 900)
    set_tests_properties(try_cache PROPERTIES TIMEOUT 600)
    vtl_wine_test(NAME try_boxwatcher COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/boxwatcher.sh $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_boxwatcher@WOW@ PROPERTIES TIMEOUT 300)
endif()
if(EXISTS ${ISCC})
    add_test(NAME try_inno COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/worked.sh inno $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_inno ${ISCC})
    # In 64-bit install mode: its registration read in the 64-bit view.
    add_test(NAME try_inno64 COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/worked.sh inno64 $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_inno64 ${ISCC})
    add_test(NAME try_quickstart_inno COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/quickstart.sh inno $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_quickstart_inno ${ISCC})
    set_tests_properties(try_inno try_inno64 try_quickstart_inno PROPERTIES ENVIRONMENT ${VTL_TRY_ENVIRONMENT} TIMEOUT 900)
endif()
if(WIXL AND MSIBUILD)
    add_test(NAME try_msi COMMAND sh ${PROJECT_SOURCE_DIR}/tests/try/worked.sh msi $<TARGET_FILE_DIR:VTLSetup>
        ${PROJECT_BINARY_DIR}/try_msi)
    set_tests_properties(try_msi PROPERTIES ENVIRONMENT ${VTL_TRY_ENVIRONMENT} TIMEOUT 900)
endif()

# GoogleTest for the test programs, linked statically: under Wine a test
# program finds no MinGW runtime DLLs.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
if(NOT EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(STATUS "No GoogleTest sources in ${GTEST_SOURCE_DIR}: the Wine test program is not built")
    return()
endif()
add_subdirectory(${GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)

file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/win32/*.cpp tests/win32/*.S)
add_executable(win32_tests ${WIN32_TEST_SOURCES})
target_include_directories(win32_tests PRIVATE ${PROJECT_SOURCE_DIR})
# Its own main (tests/win32/harness.cpp): the scratch HKLM, --one-run, the job.
target_link_libraries(win32_tests PRIVATE boxhook machine_keys gtest ole32 shell32)
target_link_options(win32_tests PRIVATE -static)
add_dependencies(win32_tests VTLSetup VTLSilent VTLSetupCA VTLDBConfig)
vtl_manifest(win32_tests)
vtl_wine_test(NAME win32 COMMAND win32_tests --gtest_color=no --gtest_filter=-CodePage932.*:CodePage65001.*:Soak.*)
# A short soak; make soak runs the long one (VTL_SOAK_CALLS calls per export).
vtl_wine_test(NAME win32_soak COMMAND win32_tests --gtest_color=no --gtest_filter=Soak.* ENVIRONMENT VTL_SOAK_CALLS=100)
# ANSI code page 65001: Wine gives it for a locale with no ANSI code page
# of its own (Georgian); it ignores Nls\CodePage\ACP in the registry.
vtl_wine_test(NAME win32_utf8 COMMAND win32_tests --gtest_color=no --gtest_filter=CodePage65001.*
    ENVIRONMENT LC_ALL=ka_GE.UTF-8 VTL_EXPECT_UTF8=1)
# Double-byte text for real, under a Japanese locale (see the script).
vtl_wine_test(NAME win32_cp932 COMMAND sh ${PROJECT_SOURCE_DIR}/tests/win32/cp932.sh ${CMAKE_CROSSCOMPILING_EMULATOR}
    $<TARGET_FILE:win32_tests> PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
