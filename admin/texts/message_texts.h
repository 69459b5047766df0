// The texts page handlers put into their message boxes and lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// FormatSystemError's code for the calling thread's last error.
constexpr int kThreadLastError = -1;

// The system's text for an error code, at most room - 1 characters, no line break at its end.
// kThreadLastError is the calling thread's last error; 0 is "NO ERROR".
std::string FormatSystemError(int code, size_t room);

// The thread's last error as the line of a message box, at most 1023 characters.
std::string LastErrorText();

// The text of a failed launch result (32 or less); "No Error." above 32.
std::string LaunchErrorText(intptr_t code);

// The complete lines of text (and suffix, when given), at most maxLines of them. Text and suffix
// together are taken up to 8191 bytes; characters after the last line feed form no line.
std::vector<std::string> SplitLines(std::string_view text, const char* suffix, int maxLines);
