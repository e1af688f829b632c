#include "msi/win32/session.h"

#include "msi/win32/configurator_log.h"

#include "frame/platform.h"
#include "frame/services.h"
#include "frame/text.h"
#include "msi/text/session_text.h"

namespace vtl {

namespace {

// The session and the step of the one action running, from session_begin
// to its end: the message service has no other way to reach the session.
MSIHANDLE g_install = 0;
const char* g_step = "";
// When the configurator of this action was started (GetTickCount).
DWORD g_started = 0;

// Field 0 is formatted text: the line goes in as a literal of itself.
void process_message(INSTALLMESSAGE kind, const char* text) {
    char* literal = formatted_literal(text);
    if (literal == nullptr) return;
    const MSIHANDLE record = MsiCreateRecord(0);
    if (record != 0) {
        if (MsiRecordSetStringA(record, 0, literal) == ERROR_SUCCESS) MsiProcessMessage(g_install, kind, record);
        MsiCloseHandle(record);
    }
    text_release(literal);
}

// "VTLSetup: <step> <what> <number><tail>"
void log_with_number(const char* what, long number, const char* tail) {
    char digits[kDecimalCapacity];
    decimal_text(number, digits);
    const char* parts[] = {"VTLSetup: ", g_step, " ", what, " ", digits, tail};
    char* line = text_join(parts, sizeof parts / sizeof parts[0]);
    if (line == nullptr) return;
    session_log(line);
    text_release(line);
}

void end_binding() {
    g_install = 0;
    g_step = "";
}

long as_signed(unsigned long code) { return static_cast<long>(static_cast<std::int32_t>(code)); }

}  // namespace

// The library's message service, bound to the session: never a window of
// the action's own. Windows Installer shows a user message in the user's
// session when the install has a user interface and only logs it at UILevel
// 2; a box from the action itself would wait unseen in session 0 for a
// deferred action. The answer is not read: the export goes on as after OK.
void message_box(Window, const char* text, const char* caption, unsigned long type) {
    if (g_install == 0) return;
    // The export's own last error survives its message, for the result line.
    const DWORD error = GetLastError();
    char* line = message_line(g_step, caption, text);
    if (line != nullptr) {
        session_log(line);
        text_release(line);
    }
    process_message(static_cast<INSTALLMESSAGE>(INSTALLMESSAGE_USER | type), text);
    SetLastError(error);
}

void session_begin(MSIHANDLE install, const char* step) {
    g_install = install;
    g_step = step;
}

void session_log(const char* text) { process_message(INSTALLMESSAGE_INFO, text); }

UINT session_end(int result, bool ok) {
    const DWORD error = GetLastError();
    if (ok) {
        log_with_number("returned", result, "");
    } else {
        char digits[kDecimalCapacity];
        decimal_text(as_signed(error), digits);
        const char* parts[] = {", last error ", digits, ": the action fails (1603)"};
        char* tail = text_join(parts, sizeof parts / sizeof parts[0]);
        log_with_number("returned", result, tail != nullptr ? tail : "");
        text_release(tail);
    }
    end_binding();
    return ok ? ERROR_SUCCESS : ERROR_INSTALL_FAILURE;
}

UINT session_refuse(const char* what, unsigned long error) {
    const char* parts[] = {what, ", error"};
    char* head = text_join(parts, sizeof parts / sizeof parts[0]);
    log_with_number(head != nullptr ? head : what, as_signed(error), ": the action fails (1603)");
    text_release(head);
    end_binding();
    return ERROR_INSTALL_FAILURE;
}

bool session_in_mode(MSIRUNMODE mode, UINT* failure) {
    if (MsiGetMode(g_install, mode) != FALSE) return true;
    *failure = session_refuse(mode == MSIRUNMODE_ROLLBACK ? "runs only as a rollback action, nothing done"
                                                          : "runs only as a deferred action, nothing done",
                              ERROR_INVALID_FUNCTION);
    return false;
}

namespace {

// A property's whole value: sized first, then read. Null with the status
// when it cannot be read; "" when it is not set.
wchar_t* read_property(const wchar_t* name, UINT* status) {
    wchar_t empty[1] = {0};
    DWORD size = 0;
    *status = MsiGetPropertyW(g_install, name, empty, &size);
    if (*status != ERROR_MORE_DATA && *status != ERROR_SUCCESS) return nullptr;
    ++size;  // the terminator
    auto* value = static_cast<wchar_t*>(mem_alloc(size * sizeof(wchar_t)));
    if (value == nullptr) {
        *status = ERROR_NOT_ENOUGH_MEMORY;
        return nullptr;
    }
    *status = MsiGetPropertyW(g_install, name, value, &size);
    if (*status == ERROR_SUCCESS) return value;
    mem_free(value);
    return nullptr;
}

}  // namespace

char16_t* session_action_data_in(MSIRUNMODE mode, UINT* failure) {
    if (!session_in_mode(mode, failure)) return nullptr;
    UINT status = ERROR_SUCCESS;
    wchar_t* data = read_property(L"CustomActionData", &status);
    if (data != nullptr && data[0] != 0) return reinterpret_cast<char16_t*>(data);
    if (data != nullptr) {
        mem_free(data);
        status = ERROR_INVALID_DATA;  // nothing was handed over
    }
    *failure = session_refuse("could not read its CustomActionData", status);
    return nullptr;
}

char16_t* session_action_data(UINT* failure) { return session_action_data_in(MSIRUNMODE_SCHEDULED, failure); }

char16_t* session_property(const wchar_t* name, UINT* failure) {
    UINT status = ERROR_SUCCESS;
    wchar_t* value = read_property(name, &status);
    if (value == nullptr) *failure = session_refuse("could not read a property", status);
    return reinterpret_cast<char16_t*>(value);
}

void configurator_starts(const char* program, const char* parameters) {
    const DWORD error = GetLastError();
    const char* parts[] = {"VTLSetup: ", g_step, " starts VTLDBConfig.exe: \"", program, "\" ", parameters};
    char* line = text_join(parts, sizeof parts / sizeof parts[0]);
    if (line != nullptr) {
        session_log(line);
        text_release(line);
    }
    g_started = GetTickCount();
    SetLastError(error);
}

void configurator_ended(HANDLE process) {
    const DWORD error = GetLastError();
    const DWORD elapsed = GetTickCount() - g_started;
    DWORD code = 0;
    char number[kDecimalCapacity];
    char milliseconds[kDecimalCapacity];
    if (GetExitCodeProcess(process, &code) != FALSE) {
        decimal_text(as_signed(code), number);
    } else {
        const char unknown[] = "unknown";
        for (std::size_t i = 0; i < sizeof unknown; ++i) number[i] = unknown[i];
    }
    decimal_text(static_cast<long>(elapsed & 0x7FFFFFFF), milliseconds);
    const char* parts[] = {"VTLSetup: ", g_step, ": VTLDBConfig.exe ended with exit code ", number, " after ",
                           milliseconds, " ms"};
    char* line = text_join(parts, sizeof parts / sizeof parts[0]);
    if (line != nullptr) {
        session_log(line);
        text_release(line);
    }
    SetLastError(error);
}

char16_t* session_action_directory(UINT* failure) {
    char16_t* directory = session_action_data(failure);
    if (directory != nullptr) trim_directory(directory);
    return directory;
}

unsigned long session_ansi_directory(const char16_t* directory, char (&out)[kAnsiDirectoryCapacity]) {
    static_assert(sizeof(char16_t) == sizeof(WCHAR), "UTF-16 unit");
    const auto* wide = reinterpret_cast<LPCWCH>(directory);
    // UTF-8 takes no best-fit flag and has no default character; the round
    // trip below catches every code page.
    const bool utf8 = GetACP() == CP_UTF8;
    BOOL used_default = FALSE;
    const int written = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, -1, out, sizeof out,
                                            nullptr, utf8 ? nullptr : &used_default);
    if (written <= 0) return GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_INSUFFICIENT_BUFFER
                                                                         : ERROR_NO_UNICODE_TRANSLATION;
    out[written - 1] = '\0';
    if (used_default != FALSE) return ERROR_NO_UNICODE_TRANSLATION;
    WCHAR back[kAnsiDirectoryCapacity];
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, out, -1, back, kAnsiDirectoryCapacity);
    for (int i = 0; i < units && back[i] == wide[i]; ++i) {
        if (wide[i] == 0) return 0;
    }
    return ERROR_NO_UNICODE_TRANSLATION;
}

}  // namespace vtl
