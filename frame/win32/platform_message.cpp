// The platform seam bound to Win32: the message service as a modal box.
// VTLSetupCA.dll binds it to the install session instead (msi/win32/session.cpp).
#include <windows.h>

#include "frame/platform.h"

namespace vtl {

static_assert(kMbOk == MB_OK, "box style");

void message_box(Window owner, const char* text, const char* caption, unsigned long type) {
    MessageBoxA(reinterpret_cast<HWND>(owner), text, caption, type);
}

}  // namespace vtl
