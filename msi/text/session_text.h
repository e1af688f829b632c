// What a custom action hands to the install session and takes from it: the
// lines it logs, its messages as Windows Installer's formatted text, and the
// parts of the CustomActionData it is given. Portable: the native tests run
// it against the fake platform's heap.
#pragma once

#include <cstddef>

namespace vtl {

// VTLSetup: <step> showed "<caption>": "<text>"
// the one line an administrator reads for every message of the library, in
// every installer; a line break inside the text is written as \n. On the
// heap (text_release); null when memory runs out.
char* message_line(const char* step, const char* caption, const char* text);

// The text as formatted text (the form MsiProcessMessage reads a record's
// field 0 in) that comes out exactly as given: every [, ], { and } written as
// [\x], so that no property, field or environment variable is resolved in a
// text from outside. On the heap (text_release); null when memory runs out.
char* formatted_literal(const char* text);

// Cuts the data at its first '|' (a character no folder and no account name
// holds): the data is left with the part before it, the part after it is
// returned. Null when there is no '|'.
char16_t* split_action_data(char16_t* data);

// Whether the path names its drive or server: "X:\..." or "\\server\...".
bool is_full_path(const char16_t* path);

// A directory as the record holds it: without trailing backslashes, but a
// drive's root keeps its own ("C:\"). Windows Installer ends every
// directory with one.
void trim_directory(char16_t* path);

// Whether the text holds ";;", the field separator of the configurator's
// parameters: a folder holding it would reach the configurator as two
// fields. (No trail byte of a double-byte code page is a ';'.)
bool holds_field_separator(const char16_t* text);
bool holds_field_separator(const char* text);

}  // namespace vtl
