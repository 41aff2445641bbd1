// The text command interface and the hash-size setting.
#pragma once

namespace tavrin {

inline constexpr const char* ENGINE_NAME = "Tavrin variklis v1.1";
inline constexpr int HASH_ENTRIES_PER_MB = 87381;
inline constexpr int HASH_MB_MAX = 128;

// Answers one command text; see enginecommand in tavrin.h.
int engine_command(const char* command, char* reply);

// Largest odd prime at or below n (n >= 3).
int largest_odd_prime(int n);
bool is_odd_prime(int n);

}  // namespace tavrin
