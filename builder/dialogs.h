// Message boxes, questions, and file and directory choosers.
#pragma once

#include "builder/simple_widget.h"

#include <optional>
#include <string>

// The variadic forms read lines up to a null, at most 32 of them.
constexpr int SimpleMaxLines = 32;

void SimpleMessage(const char* title, const char* line, ...);
void SimpleMessageLines(const char* title, const char* const* lines, int count);
// 1 when the user answered Yes, else 0.
int SimpleQuestion(const char* title, const char* line, ...);
int SimpleQuestionLines(const char* title, const char* const* lines, int count);

// Choosers owned by the record's window; nothing when the user cancelled. Flags 0 mean 8
// (the file must exist).
std::optional<std::string> SimpleFileDialog(SimpleWidget* record, const char* title,
                                            const char* startDir, const char* filter, int flags);
std::optional<std::string> SimpleDirDialog(SimpleWidget* record, const char* title,
                                           const char* startDir);
