// Texts built with plain, bounded string operations: the library carries no
// C runtime, so nothing here formats and nothing writes past its buffer.
#pragma once

#include <cstddef>

namespace vtl {

std::size_t text_length(const char* text);

// Appends part_length bytes of part to the text of *length bytes in buffer
// (capacity bytes in all, terminator included) and terminates it. When the
// result would not fit, nothing is written and false comes back.
bool text_append(char* buffer, std::size_t capacity, std::size_t* length, const char* part,
                 std::size_t part_length);
bool text_append(char* buffer, std::size_t capacity, std::size_t* length, const char* part);

// Room for a signed 32-bit number in decimal, its sign and the terminator.
constexpr std::size_t kDecimalCapacity = 12;
// Writes the value as a signed decimal number without leading zeros;
// returns the number of characters written before the terminator.
std::size_t decimal_text(long value, char (&out)[kDecimalCapacity]);

// Joins the parts into one new text on the heap. Null when memory runs out or
// the length would overflow. Release it with text_release.
char* text_join(const char* const* parts, std::size_t count);
void text_release(char* text);

}  // namespace vtl
