// An engine seen only through its three exports: the one built into this
// program, or a library loaded at run time.
#pragma once

#include <string>

#include "engine/tavrin.h"

namespace tavrin::host {

struct EngineLibrary {
    TavrinGetMove getmove = nullptr;
    TavrinIsLegal islegal = nullptr;
    TavrinEngineCommand enginecommand = nullptr;
    void* handle = nullptr;  // the loaded library, null for the built-in engine
};

// Loads the library at `path`, or binds the built-in engine when `path` is null
// or "builtin". On failure returns false with a one-line reason (naming a
// missing export).
bool load_engine(const char* path, EngineLibrary& engine, std::string& error);

}  // namespace tavrin::host
