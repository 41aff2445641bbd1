// The engine's name and its one setting, the size of the transposition
// table: read by the search and the table, set through the text commands of
// the library frame above them.
#pragma once

namespace tavrin {

inline constexpr const char* ENGINE_NAME = "Tavrin variklis v1.1";
inline constexpr int HASH_ENTRIES_PER_MB = 87381;
inline constexpr int HASH_MB_MAX = 128;

// Number of table entries; the hash-size command sets it, the next search
// allocates it.
extern int tt_size;

// Largest odd prime at or below n (n >= 3).
int largest_odd_prime(int n);
bool is_odd_prime(int n);

}  // namespace tavrin
