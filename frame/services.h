// The registry and message services every subsystem uses, in the one form
// the library calls them.
#pragma once

#include <cstddef>
#include <memory>

#include "frame/platform.h"

namespace vtl {

constexpr char kProductCaption[] = "Tavrosen Vantelio";

// Every registry value is read into this many bytes; longer data fails the
// read and counts as missing.
constexpr unsigned long kValueBufferSize = 260;
using ValueBuffer = unsigned char[kValueBufferSize];

// Closes the key on every path out of the function that opened it.
using KeyHold = std::unique_ptr<KeyTag, void (*)(Key)>;
inline KeyHold hold_key(Key key) { return KeyHold(key, reg_close_key); }

// Opens the key for full access and creates it when the open fails.
long open_or_create_key(const char* path, Key* key);

// Reads the value into buffer, offering all of it; the registry type is not
// looked at. On success *size is the data's length.
long read_value(Key key, const char* name, ValueBuffer& buffer, unsigned long* size);

// The text of read data: up to its first zero byte or its end. A REG_SZ
// written without a terminator, as this library writes them, has none.
std::size_t value_text_length(const unsigned char* data, unsigned long size);

// Compares the text of read data (up to its first zero byte, padded with
// zero bytes beyond) with the literal and its terminator, byte by byte as
// unsigned numbers: below zero when the text is smaller at the first
// difference, above zero when greater.
int compare_with_literal(const unsigned char* data, unsigned long size, const char* literal);

// Stores the text as REG_SZ with a byte count of its length: no terminator.
long store_text(Key key, const char* name, const char* text);

// A modal box with the product caption and an OK button.
void show_message(Window owner, const char* text);

// head, a line break, then "System error code: <code>." with the code as a
// signed decimal number.
void show_system_error(Window owner, const char* head, unsigned long code);

}  // namespace vtl
