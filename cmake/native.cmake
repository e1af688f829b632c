# The native layer: the logic built with the host compiler, linked against
# the fake platform, with AddressSanitizer and UBSan.
set(SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} googletest EXCLUDE_FROM_ALL)

# With the portable half of the custom actions (msi/text/).
file(GLOB ACTION_LOGIC_SOURCES CONFIGURE_DEPENDS msi/text/*.cpp)
add_library(vtl_logic STATIC ${LOGIC_SOURCES} ${ACTION_LOGIC_SOURCES})
target_include_directories(vtl_logic PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(vtl_logic PRIVATE -Wall -Wextra -Werror -fno-exceptions)
target_compile_options(vtl_logic PUBLIC ${SANITIZE})
target_link_options(vtl_logic PUBLIC ${SANITIZE})

file(GLOB NATIVE_TEST_SOURCES CONFIGURE_DEPENDS tests/native/*.cpp)
add_executable(native_tests ${NATIVE_TEST_SOURCES})
target_compile_options(native_tests PRIVATE -Wall -Wextra ${SANITIZE})
target_link_libraries(native_tests PRIVATE vtl_logic gtest_main)
add_test(NAME native COMMAND native_tests --gtest_color=no)
