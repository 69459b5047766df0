// Message boxes, questions, file and directory choosers, browse bindings and the one-shot
// timer call.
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

// Binds `button` to a chooser that writes the chosen path into `input`.
void SimpleBrowseDirectory(SimpleWidget* input, SimpleWidget* button, const char* title,
                           const char* startDir);
void SimpleBrowseFile(SimpleWidget* input, SimpleWidget* button, const char* title,
                      const char* startDir, const char* filter, int flags);

// Calls function(data) once after `milliseconds`.
void SimpleTimeout(int milliseconds, void (*function)(void* data), void* data);
