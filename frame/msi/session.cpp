#include "frame/msi/session.h"

#include "actions/session_text.h"
#include "frame/platform.h"
#include "frame/services.h"
#include "frame/text.h"

namespace vtl {

namespace {

// The session and the step of the one action running, from session_begin
// to its end: the message service has no other way to reach the session.
MSIHANDLE g_install = 0;
const char* g_step = "";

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

char16_t* session_action_data(UINT* failure) {
    if (!session_in_mode(MSIRUNMODE_SCHEDULED, failure)) return nullptr;
    static const wchar_t kName[] = L"CustomActionData";
    wchar_t empty[1] = {0};
    DWORD size = 0;
    UINT status = MsiGetPropertyW(g_install, kName, empty, &size);
    if (status == ERROR_MORE_DATA || status == ERROR_SUCCESS) {
        ++size;  // the terminator
        auto* data = static_cast<wchar_t*>(mem_alloc(size * sizeof(wchar_t)));
        if (data == nullptr) {
            status = ERROR_NOT_ENOUGH_MEMORY;
        } else {
            status = MsiGetPropertyW(g_install, kName, data, &size);
            if (status == ERROR_SUCCESS && data[0] != 0) return reinterpret_cast<char16_t*>(data);
            if (status == ERROR_SUCCESS) status = ERROR_INVALID_DATA;  // nothing was handed over
            mem_free(data);
        }
    }
    *failure = session_refuse("could not read its CustomActionData", status);
    return nullptr;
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
