// Messages, questions and the two choosers over the toolkit's entry points.
#include "builder/dialogs.h"

#include "qzapi_wx/src/dialogs.h"
#include "qzapi_wx/src/wxapi.h"

#include <cstdarg>
#include <vector>

namespace {

// The first line, then further arguments up to a null, at most SimpleMaxLines in all.
std::vector<const char*> collectLines(const char* first, va_list rest) {
    std::vector<const char*> lines;
    // After the 32nd line one more argument is still fetched before the size test ends the loop,
    // so even a full list needs its closing null. A null first line reads no further argument.
    for (const char* line = first; line != nullptr && lines.size() < SimpleMaxLines;
         line = va_arg(rest, const char*))
        lines.push_back(line);
    // Only the pointers are collected; the strings stay the caller's and must last until the box
    // has closed.
    return lines;
}

qzHandle nativeOf(SimpleWidget* record) {
    return record != nullptr ? record->native : nullptr;
}

// The toolkit's copy, taken over and released.
std::optional<std::string> takeString(char* s) {
    if (s == nullptr)
        return std::nullopt;
    // Copied first, because qzFree() ends the life of the toolkit's string.
    std::string copy(s);
    qzFree(s);
    return copy;
}

} // namespace

void SimpleMessage(const char* title, const char* line, ...) {
    va_list rest;
    va_start(rest, line);
    const std::vector<const char*> lines = collectLines(line, rest);
    // Ended here, in the function that started it, once collectLines() has consumed the arguments.
    va_end(rest);
    SimpleMessageLines(title, lines.data(), static_cast<int>(lines.size()));
}

void SimpleMessageLines(const char* title, const char* const* lines, int count) {
    // The 32-line limit belongs to the variadic forms; the count is passed on here as given.
    qzMessage(title, lines, count);
}

int SimpleQuestion(const char* title, const char* line, ...) {
    va_list rest;
    va_start(rest, line);
    const std::vector<const char*> lines = collectLines(line, rest);
    va_end(rest);
    return SimpleQuestionLines(title, lines.data(), static_cast<int>(lines.size()));
}

int SimpleQuestionLines(const char* title, const char* const* lines, int count) {
    return qzQuestion(title, lines, count);
}

std::optional<std::string> SimpleFileDialog(SimpleWidget* record, const char* title,
                                            const char* startDir, const char* filter, int flags) {
    // Flags other than 0 replace the default instead of adding to it, so a caller who still wants
    // an existing file must include that flag.
    return takeString(qzFileSelect(nativeOf(record), title, startDir, nullptr, nullptr, filter,
                                   flags != 0 ? flags : QZ_FILE_MUST_EXIST));
}

std::optional<std::string> SimpleDirDialog(SimpleWidget* record, const char* title,
                                           const char* startDir) {
    return takeString(qzDirSelect(nativeOf(record), title, startDir));
}
