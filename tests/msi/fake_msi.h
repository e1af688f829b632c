// A stand-in for the few Windows Installer calls VTLSetupCA.dll makes, linked
// into the actions' test program in place of msi.dll: one session whose
// properties and run mode the test sets, failures on demand, every processed
// message's field 0 kept, and the records still open counted.
#pragma once

#include <windows.h>

#include <msiquery.h>

#include <string>
#include <vector>

namespace fake_msi {

constexpr MSIHANDLE kSession = 1;

// A new session: no properties, no mode, no failures, no lines.
void reset();
void set_property(const std::wstring& name, const std::wstring& value);
std::wstring property(const std::wstring& name);
// The one mode MsiGetMode answers TRUE for (MSIRUNMODE_SCHEDULED or
// MSIRUNMODE_ROLLBACK); an immediate action's session when none.
void set_mode(MSIRUNMODE mode);
void immediate();
// MsiGetPropertyW of this name fails with status: every call, or only a
// call with a buffer that has room for the value (the read after sizing).
void fail_reading(const std::wstring& name, UINT status, bool after_sizing = false);
// Every MsiSetPropertyW fails with status (0: none does).
void fail_setting(UINT status);
// Field 0 of each message processed since reset, as given.
const std::vector<std::string>& lines();
void clear_lines();
// Records created and not yet closed.
int open_records();
// Messages sent to another session than this one's (an action's binding
// ended, say) since reset.
int stray_messages();

}  // namespace fake_msi
