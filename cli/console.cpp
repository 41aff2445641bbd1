/*
 * Asks Windows whether the program is alone in its console and switches console output to UTF-8
 * until exit; elsewhere both functions do nothing.
 */
#include "cli/console.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace tavrin::cli {

#if defined(_WIN32)

bool started_in_own_console() {
    // From a console window the list holds its shell too.
    DWORD processes[2];
    // The call returns the full count even when it exceeds the two slots; 0 means failure and
    // gives false.
    return GetConsoleProcessList(processes, 2) == 1;
}

namespace {
UINT original_output_page = 0;
void restore_output_page() { SetConsoleOutputCP(original_output_page); }
}  // namespace

void use_utf8_console() {
    // A saved page marks an earlier call; saving again would record UTF-8 as the page to restore.
    if (original_output_page != 0) return;
    original_output_page = GetConsoleOutputCP();
    if (original_output_page == 0 || original_output_page == CP_UTF8) return;
    if (SetConsoleOutputCP(CP_UTF8)) std::atexit(restore_output_page);
}

#else

bool started_in_own_console() { return false; }
void use_utf8_console() {}

#endif

}  // namespace tavrin::cli
