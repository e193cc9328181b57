// A password typed by the sysop for one of the program's commands: asked on the terminal with
// echo off, or read as one line from a pipe for scripts. Never shown.
#pragma once

#include <optional>
#include <string>

namespace door {

// Asks `prompt` on stderr and reads one line from fd 0, with echo off, when fd 0 is a terminal;
// from a pipe it reads the line without a prompt.
// Empty when input ends before a line does.
std::optional<std::string> read_secret_line(const std::string& prompt);
// Whether fd 0 is a terminal (then a password is asked twice).
bool secret_input_is_terminal();

}  // namespace door
