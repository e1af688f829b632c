// VTLSilent.dll, the companion that answers the message boxes VTLSetup.dll
// shows on the installer's thread during one call and keeps a log line for
// each. The pieces behind its three exports.
#pragma once

#include <windows.h>

namespace vtls {

// One log line, at most kLineCapacity - 1 characters: a longer one is cut
// and ends in "...".
constexpr int kLineCapacity = 2048;
// The lines kept during one call, each ended by a line feed, fill at most
// this much; a line that does not fit is left out whole and counted, and
// the note that says so has room of its own after them.
constexpr int kKeptCapacity = 8192;
constexpr int kNoteCapacity = 192;
// An export's name longer than this is cut, with "...".
constexpr int kExportCapacity = 64;

// One log line being built. Text from outside is escaped (\ as \\, " as \",
// a line break as \n); a part that does not fit is cut between two
// characters (never inside an escape or a surrogate pair), nothing is added
// after the cut, and the finished line ends in "...".
struct Line {
    wchar_t text[kLineCapacity];
    int length;
    bool cut;
};
void line_start(Line* line);
void line_add(Line* line, const wchar_t* part, int part_length);      // as it is
void line_escaped(Line* line, const wchar_t* text, int text_length);  // escaped
void line_number(Line* line, int value);                              // signed decimal
// An export's name, escaped: one of kExportCapacity characters or more is
// cut to fewer and ends in "...".
void line_export(Line* line, const wchar_t* name, int name_length);
void line_finish(Line* line);

// Hooks the calling thread: from now on each message box the system makes
// on it, with one OK button, is read, kept as a line naming the export, and
// answered by a click on that button. False: another thread's call is being
// watched, or the hook was refused.
bool boxes_begin(const wchar_t* export_name);
// Ends the watch and hands over the calling thread's lines (kept_length
// characters, each line ended by a line feed, no terminator) and the number
// of boxes answered. False, with nothing handed over, for a thread whose
// call is not the one watched or last watched. Call boxes_release after
// using them.
bool boxes_end(const wchar_t** kept, int* kept_length, int* answered);
void boxes_release();
// Unhooks whatever is hooked: the module is being unloaded.
void boxes_unload();

// Appends the lines (length characters, each ended by a line feed) to the
// file as UTF-8, each with CR LF in one write, creating the file when
// missing. False when it cannot be opened or a line cannot be written.
bool log_append(const wchar_t* path, const wchar_t* lines, int length);

// Appends part to buffer (capacity characters, terminator included) at
// *length and keeps it terminated. What does not fit is cut; returns false
// when anything was cut.
bool append(wchar_t* buffer, int capacity, int* length, const wchar_t* part, int part_length);
// Null counts as empty.
int length_of(const wchar_t* text);

}  // namespace vtls
