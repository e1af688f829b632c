// What passes between the library and the database configurator: where it
// lies, the parameter text it is given, and its run.
#pragma once

#include <cstddef>

#include "frame/platform.h"
#include "frame/text.h"
#include "record/record.h"

namespace vtl {

constexpr char kConfiguratorName[] = "VTLDBConfig.exe";
constexpr char kMarkerName[] = "DbConfigure";

// The installation directory, a backslash and the longer of the two names.
constexpr std::size_t kEntryPathCapacity = (kInstallDirCapacity - 1) + 1 + (sizeof kConfiguratorName - 1) + 1;

// "uninstall", the window in decimal and the directory four times, with
// ";;" between them.
constexpr std::size_t kParameterCapacity =
    (sizeof "uninstall" - 1) + 5 * (sizeof ";;" - 1) + (kDecimalCapacity - 1) + 4 * (kInstallDirCapacity - 1) + 1;

// directory + "\" + name. False only if it would not fit, which no directory
// the lookup yields can cause.
bool entry_path(const char* directory, const char* name, char (&path)[kEntryPathCapacity]);

// The configurator's parameter text, nothing quoted or escaped: the fields
// are taken apart at ";;", not at blanks. False only if it would not fit.
bool parameter_text(Window owner, const char* directory, char (&text)[kParameterCapacity]);

// The head of the box without owner that a failed launch shows.
constexpr char kLaunchFailure[] = "Error :calling VTLDBConfig.exe failed. ";

// Starts the configurator through the bound shell, owned by owner, and
// waits without limit for its process to end. False when the launch or the
// wait failed; the box without owner that says so has then been shown.
bool run_configurator(const ShellBinding& shell, Window owner, const char* file, const char* parameters);

}  // namespace vtl
