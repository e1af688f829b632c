# What C and C++ hosts link with: import libraries that bind the decorated
# symbols of include/VTLSetup.h (_SetProductInfo@20, _SetDirAccess) and of
# include/VTLSilent.h to the undecorated export names, and the hosts that
# prove it.

set(SDK_DIR ${PROJECT_BINARY_DIR}/sdk)
file(MAKE_DIRECTORY ${SDK_DIR}/lib ${SDK_DIR}/msvc)

# For the DLL and for its companion VTLSilent.dll: the module's own .def
# with "Name = Name@N" turned into "Name@N": with -k the symbol keeps its
# decoration and the import name loses it.
find_program(LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT LLVM_DLLTOOL)
    message(STATUS "No llvm-dlltool: the MSVC-format import libraries are not built")
endif()
set(IMPORT_LIBS)
foreach(module VTLSetup:frame VTLSilent:silent)
    string(REPLACE ":" ";" module ${module})
    list(GET module 0 name)
    list(GET module 1 folder)
    file(READ ${PROJECT_SOURCE_DIR}/${folder}/${name}.def EXPORT_DEF)
    string(REGEX REPLACE "([A-Za-z_]+) = ([A-Za-z_]+@[0-9]+)" "\\2" IMPORT_DEF "${EXPORT_DEF}")
    file(CONFIGURE OUTPUT ${SDK_DIR}/${name}.def CONTENT "${IMPORT_DEF}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/${name}.def)

    # dlltool names its symbols after the output path: it runs in the output
    # folder and is given bare names, so no build path lands in the library.
    add_custom_command(OUTPUT ${SDK_DIR}/lib/lib${name}.dll.a
        COMMAND ${CMAKE_DLLTOOL} -k -d ../${name}.def -D ${name}.dll -l lib${name}.dll.a
        WORKING_DIRECTORY ${SDK_DIR}/lib
        DEPENDS ${SDK_DIR}/${name}.def
        COMMENT "MinGW import library of ${name}.dll")
    list(APPEND IMPORT_LIBS ${SDK_DIR}/lib/lib${name}.dll.a)
    if(LLVM_DLLTOOL)
        add_custom_command(OUTPUT ${SDK_DIR}/lib/${name}.lib
            COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ../${name}.def -l ${name}.lib
            WORKING_DIRECTORY ${SDK_DIR}/lib
            DEPENDS ${SDK_DIR}/${name}.def
            COMMENT "MSVC import library of ${name}.dll")
        list(APPEND IMPORT_LIBS ${SDK_DIR}/lib/${name}.lib)
    endif()
endforeach()
add_custom_target(import_libs ALL DEPENDS ${IMPORT_LIBS})

# One host source, built as C99 and as C++17 against the MinGW library,
# strictly: the header must compile warning-free in both.
set(HOST_STRICT -Wall -Wextra -Werror -pedantic)
foreach(lang c cpp)
    add_executable(import_host_${lang} tests/import/import_host.${lang})
    target_include_directories(import_host_${lang} PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_compile_options(import_host_${lang} PRIVATE ${HOST_STRICT})
    target_link_libraries(import_host_${lang} PRIVATE ${SDK_DIR}/lib/libVTLSetup.dll.a ${SDK_DIR}/lib/libVTLSilent.dll.a)
    target_link_options(import_host_${lang} PRIVATE -static)
    add_dependencies(import_host_${lang} import_libs VTLSetup VTLSilent)
    vtl_manifest(import_host_${lang})
    vtl_wine_test(NAME import_lib_mingw_${lang} COMMAND import_host_${lang})
endforeach()
set_target_properties(import_host_c PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
# A dialog-based C host of the companion: its own dialog and its own boxes
# are left alone.
add_executable(silent_host tests/silent/silent_host.c)
target_include_directories(silent_host PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(silent_host PRIVATE ${HOST_STRICT})
target_link_libraries(silent_host PRIVATE ${SDK_DIR}/lib/libVTLSetup.dll.a ${SDK_DIR}/lib/libVTLSilent.dll.a)
target_link_options(silent_host PRIVATE -static)
set_target_properties(silent_host PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
add_dependencies(silent_host import_libs VTLSetup VTLSilent)
vtl_manifest(silent_host)
vtl_wine_test(NAME silent_dialog_host COMMAND silent_host PROPERTIES TIMEOUT 120)

# And compiled once as C89, the oldest C a host may be written in.
add_library(import_host_c89 OBJECT tests/import/import_host.c)
target_include_directories(import_host_c89 PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(import_host_c89 PRIVATE ${HOST_STRICT})
set_target_properties(import_host_c89 PROPERTIES C_STANDARD 90 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)

# The same host linked through VTLSetup.lib by LLVM's MSVC-compatible
# linker, with no C runtime at all: kernel32 and user32 come from import
# libraries made here, so nothing of Microsoft's is needed. clang compiles
# for the MinGW target because that is where the Windows headers are.
find_program(CLANG clang)
find_program(LLD_LINK lld-link)
if(LLVM_DLLTOOL AND CLANG AND LLD_LINK)
    set(MSVC_HOST ${PROJECT_BINARY_DIR}/bin/import_host_msvc.exe)
    set(IMPORT_DIR ${PROJECT_SOURCE_DIR}/tests/import)
    add_custom_command(OUTPUT ${MSVC_HOST}
        COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${IMPORT_DIR}/kernel32.def -l kernel32.lib
        COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${IMPORT_DIR}/user32.def -l user32.lib
        COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${IMPORT_DIR}/advapi32.def -l advapi32.lib
        COMMAND ${CLANG} --target=i686-w64-windows-gnu -std=c99 -O1 ${HOST_STRICT}
            -DVTL_HOST_NO_CRT -I${PROJECT_SOURCE_DIR}/include -c ${IMPORT_DIR}/import_host.c -o import_host.obj
        COMMAND ${CMAKE_RC_COMPILER} -O res -I ${PROJECT_SOURCE_DIR}/tools/manifest
            ${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.rc asinvoker.res
        COMMAND ${LLD_LINK} /nologo /nodefaultlib /entry:host_entry /subsystem:console /out:${MSVC_HOST}
            import_host.obj asinvoker.res ${SDK_DIR}/lib/VTLSetup.lib ${SDK_DIR}/lib/VTLSilent.lib kernel32.lib
            user32.lib advapi32.lib
        WORKING_DIRECTORY ${SDK_DIR}/msvc
        DEPENDS ${IMPORT_DIR}/import_host.c ${PROJECT_SOURCE_DIR}/include/VTLSetup.h
            ${PROJECT_SOURCE_DIR}/include/VTLSilent.h ${IMPORT_DIR}/kernel32.def
            ${IMPORT_DIR}/user32.def ${IMPORT_DIR}/advapi32.def ${SDK_DIR}/lib/VTLSetup.lib ${SDK_DIR}/lib/VTLSilent.lib
            ${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.rc ${PROJECT_SOURCE_DIR}/tools/manifest/asinvoker.manifest
        COMMENT "Import host linked by lld-link through VTLSetup.lib")
    add_custom_target(import_host_msvc ALL DEPENDS ${MSVC_HOST})
    add_dependencies(import_host_msvc VTLSetup VTLSilent)
    vtl_wine_test(NAME import_lib_msvc COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${MSVC_HOST})
else()
    message(STATUS "No llvm-dlltool, clang or lld-link: the VTLSetup.lib host is not built")
endif()

# The tests' zip, unpacked and run through its run-tests.cmd.
if(CMAKE_CROSSCOMPILING AND EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt AND TARGET import_host_msvc)
    vtl_wine_test(NAME tests_zip COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/tests_zip.sh ${PROJECT_SOURCE_DIR}
        ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/tests_zip@WOW@ PROPERTIES TIMEOUT 600)
endif()

# The release's two checks that need the Linux build machine: two builds in
# other folders give the same bytes, and a signed DLL still verifies and loads.
if(CMAKE_CROSSCOMPILING)
    add_test(NAME reproducible COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/reproducible.sh
        ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/reproducible ${PROJECT_BINARY_DIR})
    if(EXISTS ${GTEST_SOURCE_DIR}/CMakeLists.txt)
        vtl_wine_test(NAME signing COMMAND sh ${PROJECT_SOURCE_DIR}/tests/release/signing.sh
            $<TARGET_FILE:VTLSetup> ${PROJECT_BINARY_DIR}/bin/win32_tests.exe ${PROJECT_BINARY_DIR}/signing@WOW@)
    endif()
endif()
