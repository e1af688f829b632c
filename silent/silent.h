// VTLSilent.dll, the companion that answers the message boxes VTLSetup.dll
// shows on the installer's thread during one call and keeps a log line for
// each. The pieces behind its two exports.
#pragma once

#include <windows.h>

namespace vtls {

// One log line, at most: longer ones are cut and end in "...".
constexpr int kLineCapacity = 2048;
// Every line kept during one call, each ended by a line feed.
constexpr int kKeptCapacity = 8192;

// Hooks the calling thread: every message box activated on it from now on
// is read, kept as a line naming the export, and closed with OK. False: a
// call is already being watched on another thread, or the hook was refused.
bool boxes_begin(const wchar_t* export_name);
// Unhooks (whichever thread asks). Safe to call when nothing is hooked.
void boxes_end();
// The boxes answered since boxes_begin, and their lines, each ended by a
// line feed (kept_length characters, no terminator).
int boxes_answered();
const wchar_t* boxes_kept(int* kept_length);

// Appends the lines (length characters, each ended by a line feed) to the
// file as UTF-8 with CR LF, creating it when missing. False when it cannot
// be opened or written whole.
bool log_append(const wchar_t* path, const wchar_t* lines, int length);

// Appends part to buffer (capacity characters, terminator included) at
// *length and keeps it terminated. What does not fit is cut; returns false
// when anything was cut.
bool append(wchar_t* buffer, int capacity, int* length, const wchar_t* part, int part_length);
int length_of(const wchar_t* text);

}  // namespace vtls
