// The handles this process holds, for tests that prove a call leaves none
// open. Wine 8 answers GetProcessHandleCount with 0: its system handle
// list is counted then. -1 when neither tells.
#pragma once

long process_handle_count();
