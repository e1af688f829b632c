/*
 * Builds the program path, its parameters and the quoted command in fixed stack buffers, logs
 * them, then starts the configurator and blocks until it exits. The end of the run is logged while
 * the process handle is still open. A return of 0 says only that the process ran and was waited
 * for; VTLConfigure learns the outcome from CheckResult.
 */
#include "msi/actions/configurator_step.h"

#include <windows.h>

#include <cstddef>

#include "msi/win32/configurator_log.h"

namespace vtl {

namespace {

// Appends a text; false, with nothing appended, when it would not fit.
template <std::size_t capacity>
bool append(wchar_t (&buffer)[capacity], std::size_t* length, const wchar_t* part) {
    std::size_t n = 0;
    while (part[n] != 0) ++n;
    // The terminator needs a place too, so a part that exactly fills the remaining space is
    // refused.
    if (n >= capacity - *length) return false;
    for (std::size_t i = 0; i <= n; ++i) buffer[*length + i] = part[i];
    *length += n;
    return true;
}

// The command for the log, in the ANSI code page the log is written in (a
// folder outside it was refused before anything was copied).
template <std::size_t capacity>
void ansi_for_log(const wchar_t* text, char (&out)[capacity]) {
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, out, static_cast<int>(capacity), nullptr, nullptr) <= 0) out[0] = 0;
    out[capacity - 1] = 0;
}

}  // namespace

unsigned long run_install_step(const wchar_t* directory) {
    wchar_t program[MAX_PATH + 32];
    wchar_t parameters[MAX_PATH + 32];
    // The program path sets the limit: 292 units less 16 for the file name and one terminator
    // leave 275 for the directory. The command then takes at most 1 + 291 + 2 + 287 = 581 units.
    wchar_t command[2 * MAX_PATH + 64];
    std::size_t p = 0;
    std::size_t a = 0;
    std::size_t c = 0;
    program[0] = parameters[0] = command[0] = 0;
    if (!append(program, &p, directory) || !append(program, &p, L"\\VTLDBConfig.exe") ||
        !append(parameters, &a, L"install;;0;;") || !append(parameters, &a, directory) || !append(command, &c, L"\"") ||
        !append(command, &c, program) || !append(command, &c, L"\" ") || !append(command, &c, parameters)) {
        return ERROR_FILENAME_EXCED_RANGE;
    }
    {
        char program_text[sizeof program];
        char parameter_text[sizeof parameters];
        ansi_for_log(program, program_text);
        ansi_for_log(parameters, parameter_text);
        configurator_starts(program_text, parameter_text);
    }
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);
    // CreateProcessW may write into its command line, so the command must be a writable array.
    if (CreateProcessW(program, command, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup, &process) == FALSE) {
        return GetLastError();
    }
    CloseHandle(process.hThread);
    unsigned long status = 0;
    if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_FAILED) {
        status = GetLastError();
    } else {
        configurator_ended(process.hProcess);
    }
    CloseHandle(process.hProcess);
    return status;
}

}  // namespace vtl
