// The installer's own run of the database configurator in VTLSetupCA.dll:
// VTLConfigure's "install" step, started and waited for as NSIS's ExecWait
// does it, and logged (configurator_log.h).
#pragma once

namespace vtl {

// Starts <directory>\VTLDBConfig.exe install;;0;;<directory> in the
// directory, waits for it without limit and closes its handles. 0, or the
// failing call's last error (ERROR_FILENAME_EXCED_RANGE for a directory too
// long for the command).
unsigned long run_install_step(const wchar_t* directory);

}  // namespace vtl
