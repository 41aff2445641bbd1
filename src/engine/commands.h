// The text command interface, which reads and sets the hash-size setting.
#pragma once

#include "settings/settings.h"

namespace tavrin {

// Answers one command text; see enginecommand in tavrin.h.
int engine_command(const char* command, char* reply);

}  // namespace tavrin
