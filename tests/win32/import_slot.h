// A module's import of dll!function, found in its import address table, so
// a test can put a spy or a refusal in front of one platform call.
#pragma once

#include <windows.h>

// The slot that holds dll!function (dll compared without case), or null
// when module does not import it by name.
void** import_slot(HMODULE module, const char* dll, const char* function);

// Points that slot at replacement; *previous (when given) gets what it
// held. False when module has no such import.
bool swap_import_slot(HMODULE module, const char* dll, const char* function, void* replacement,
                      void** previous = nullptr);
