// The terminal the program runs in, where Windows and Linux differ.
#pragma once

namespace tavrin::cli {

// Whether the program has a console window of its own, as when it is started
// by a double-click in Explorer: the window closes when the program ends.
// Always false outside Windows.
bool started_in_own_console();

// Windows: text printed to the console is UTF-8, as everywhere else in the
// program (the console's own code page is restored at exit). Elsewhere nothing.
void use_utf8_console();

}  // namespace tavrin::cli
