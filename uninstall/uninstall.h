// VTLUnInstall's logic: run the database configurator in uninstall mode,
// collect its report and, after a reported success, remove what the
// installation left behind.
#pragma once

#include "frame/platform.h"

namespace vtl {

// 1 when the configurator ran, ended and reported exactly "1", after the
// marker and the record have been removed; 0 otherwise. The four unread
// values, and the window as a fifth, go unchanged to CheckResult and
// ClearProductInfo.
int uninstall(Window owner, Unread a2, Unread a3, Unread a4, Unread a5);

}  // namespace vtl
