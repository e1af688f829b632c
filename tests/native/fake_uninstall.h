// The fake's configurator launches, process handles and COM, for the
// uninstall's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame/platform.h"
#include "tests/native/fake_files.h"

namespace fake {

// What the next launches answer. By default the shell starts the program:
// TRUE, hInstApp 42 and a process handle.
struct LaunchAnswer {
    bool reported = true;
    std::intptr_t inst_app = 42;
    bool process = true;
    unsigned long last_error = 0;  // left as the thread's last error
};
void answer_launches(const LaunchAnswer& answer);

// Runs when a started configurator is waited on: what it does before its
// process ends (store a report, say).
void on_configurator_run(std::function<void()> run);

// A launch as the library described it.
struct Launch {
    unsigned long mask;
    vtl::Window owner;
    std::optional<std::string> verb, file, parameters, directory;  // none: null
    int show;
};
const std::vector<Launch>& launches();
int open_processes();  // process handles not yet closed

// What CoInitializeEx answers (S_OK unless told), the flags it was given and
// how often CoUninitialize ran.
void answer_com_initialize(long hresult);
long com_initialize_answer();
const std::vector<unsigned long>& com_initialize_flags();
int com_uninitializes();

}  // namespace fake
