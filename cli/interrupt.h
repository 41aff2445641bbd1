// Ctrl-C at the terminal: a first press while an engine thinks makes it move
// now; a second one (during the same move, or soon after the first) quits the
// program. At a prompt it ends the wait for a line, so that the program can
// ask before quitting. Anywhere else it quits.
#pragma once

#include <string>

namespace tavrin::cli {

void install_interrupt_handler();

// What a first Ctrl-C says while an engine thinks.
inline constexpr const char* MOVE_NOW_MESSAGE = "\n[stop] the engine moves now; Ctrl-C again quits\n";
inline constexpr const char* SEARCH_STOPPED_MESSAGE = "\n[stop] search stopped; Ctrl-C again quits\n";

// Lives for one getmove call, or a longer piece of work: the stop flag that
// Ctrl-C raises meanwhile, and the message it then writes (a string that
// outlives the target).
class InterruptTarget {
public:
    explicit InterruptTarget(int* stop, const char* message = MOVE_NOW_MESSAGE);
    ~InterruptTarget();
    InterruptTarget(const InterruptTarget&) = delete;
    InterruptTarget& operator=(const InterruptTarget&) = delete;
};

// Lives while work runs that has no stop flag: Ctrl-C then quits (exit
// status 130) writing `note`, what was done so far (a string that outlives the
// object), instead of a bare "interrupted".
class QuitNote {
public:
    explicit QuitNote(const char* note);
    ~QuitNote();
    QuitNote(const QuitNote&) = delete;
    QuitNote& operator=(const QuitNote&) = delete;
};

// Lives while the program waits for a line at a prompt: Ctrl-C meanwhile
// ends the wait instead of quitting (see read_line).
class PromptInterrupt {
public:
    PromptInterrupt();
    ~PromptInterrupt();
    PromptInterrupt(const PromptInterrupt&) = delete;
    PromptInterrupt& operator=(const PromptInterrupt&) = delete;
};

enum class LineRead { line, end, interrupted };

// One line of standard input without its line end: `end` at the end of the
// input, `interrupted` when Ctrl-C was pressed during the wait under a
// PromptInterrupt.
LineRead read_line(std::string& line);

}  // namespace tavrin::cli
