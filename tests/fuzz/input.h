// What the fuzz targets share: a reader that takes an input apart front to
// back, and export calls checked against the fake's rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/native/fake_platform.h"

namespace fuzz {

// Past the end of the input every read gives zeros, so any input decodes.
struct Input {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    unsigned u16() { return byte() | unsigned{byte()} << 8; }
    std::uint32_t u32() { return u16() | std::uint32_t{u16()} << 16; }
    std::string bytes(std::size_t n) {
        if (n > size) n = size;
        std::string out(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return out;
    }
    bool empty() const { return size == 0; }
};

[[noreturn]] inline void broken(const char* rule) {
    std::fprintf(stderr, "fuzz: %s\n", rule);
    std::abort();
}

// Runs one export call, then the fake's checks; silent exports may show no
// box at all.
template <class Call>
auto checked(Call call, bool silent = false) {
    const std::size_t before = fake::boxes().size();
    auto result = call();
    fake::check_call(before);
    if (silent && fake::boxes().size() != before) broken("a silent export showed a box");
    return result;
}

// A text in a heap block of exactly its size, terminator included, so that
// ASan sees a read past its end. Null stays null.
template <class Char>
struct ExactText {
    Char* text = nullptr;
    explicit ExactText(const std::basic_string<Char>* from) {
        if (from == nullptr) return;
        text = static_cast<Char*>(std::malloc((from->size() + 1) * sizeof(Char)));
        from->copy(text, from->size());
        text[from->size()] = 0;
    }
    ~ExactText() { std::free(text); }
    ExactText(const ExactText&) = delete;
    ExactText& operator=(const ExactText&) = delete;
};

}  // namespace fuzz
