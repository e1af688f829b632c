# libFuzzer targets over the logic and the fake platform, with AddressSanitizer
# and UBSan: configure with clang and -DVTL_FUZZ=ON. Each tests/fuzz/fuzz_*.cpp
# is one target; scripts/fuzz.sh runs them from their seed corpora.
set(FUZZ_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Object libraries, so that every fake's static registration is linked.
add_library(fuzz_logic OBJECT ${LOGIC_SOURCES})
target_compile_options(fuzz_logic PRIVATE -Wall -Wextra -Werror -fno-exceptions)
add_library(fuzz_fake OBJECT ${FAKE_SOURCES})
target_compile_options(fuzz_fake PRIVATE -Wall -Wextra)
foreach(lib fuzz_logic fuzz_fake)
    target_include_directories(${lib} PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_options(${lib} PUBLIC -g ${FUZZ_SANITIZE} -fsanitize=fuzzer-no-link)
endforeach()

file(GLOB FUZZ_TARGET_SOURCES CONFIGURE_DEPENDS tests/fuzz/fuzz_*.cpp)
foreach(source ${FUZZ_TARGET_SOURCES})
    get_filename_component(target ${source} NAME_WE)
    add_executable(${target} ${source})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_link_libraries(${target} PRIVATE fuzz_logic fuzz_fake)
    target_link_options(${target} PRIVATE ${FUZZ_SANITIZE} -fsanitize=fuzzer)
endforeach()

# A short fixed run of each, from its committed corpus, for make test.
add_test(NAME fuzz COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/fuzz.sh ${PROJECT_BINARY_DIR} 20000)
