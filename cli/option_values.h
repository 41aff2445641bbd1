// Option values of play and match, read with the shared option helpers and
// refused with a one-line reason naming the option.
#pragma once

#include <string>

namespace tavrin::cli {


// Each leaves `value` as it is when the option is absent; false with the
// reason when its text is not a number in range.
bool seconds_option(int argc, char** argv, const char* name, double& value, std::string& error);
bool count_option(int argc, char** argv, const char* name, int low, int high, int& value,
                  std::string& error);
bool text_option(int argc, char** argv, const char* name, std::string& value);

}  // namespace tavrin::cli
