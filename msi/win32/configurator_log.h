// The configurator's runs, seen in the install log: the command line when
// it is started, its exit code and how long it ran when it has ended. The
// custom actions' own launch calls these, and so does the library's launch
// in VTLSetupCA.dll (platform_launch.cpp).
// Neither changes the last error.
#pragma once

#include <windows.h>

namespace vtl {

// "VTLSetup: <step> starts VTLDBConfig.exe: "<program>" <parameters>"; the
// text holds the verb, a window and folders, never a secret.
void configurator_starts(const char* program, const char* parameters);

// "VTLSetup: <step>: VTLDBConfig.exe ended with exit code <n> after <ms> ms"
void configurator_ended(HANDLE process);

}  // namespace vtl
