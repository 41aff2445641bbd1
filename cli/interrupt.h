// Ctrl-C at the terminal: a first press while an engine thinks makes it move
// now; a second one (during the same move, or soon after the first), or one
// pressed while no engine thinks, quits the program.
#pragma once

namespace tavrin::cli {

void install_interrupt_handler();

// Lives for one getmove call: the stop flag that Ctrl-C raises meanwhile.
class InterruptTarget {
public:
    explicit InterruptTarget(int* stop);
    ~InterruptTarget();
    InterruptTarget(const InterruptTarget&) = delete;
    InterruptTarget& operator=(const InterruptTarget&) = delete;
};

}  // namespace tavrin::cli
