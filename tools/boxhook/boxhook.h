// Reads and dismisses the message boxes shown on the calling thread, so the
// stand-in host and the tests can see what a person would and go on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SeenBox {
    HWND owner;
    std::string caption;
    std::string text;
};

// Installs a thread-local CBT hook. Each box is recorded, handed to on_box
// when given, and closed with OK.
bool boxhook_start(void (*on_box)(const SeenBox&) = nullptr);
void boxhook_stop();
// The boxes seen since the last call.
std::vector<SeenBox> boxhook_take();

// A window's caption, and a message box's text (empty while the box is still
// being built); for boxes of this process or another.
std::string window_text(HWND window);
std::string box_text(HWND box);
