// TextLines: the lines of a small text file of the installer (variables
// file, install manifest): split at "\n", a "\r" before it dropped, no line
// after a final "\n". Views into the caller's bytes. Any thread.
#pragma once

#include <string_view>
#include <vector>

std::vector<std::string_view> splitTextLines(std::string_view bytes);
