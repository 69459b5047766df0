// Placeholder until the dialogs land: nothing is shown and every chooser is cancelled.
#include "builder/dialogs.h"

void SimpleMessage(const char*, const char*, ...) {}
void SimpleMessageLines(const char*, const char* const*, int) {}
int SimpleQuestion(const char*, const char*, ...) {
    return 0;
}
int SimpleQuestionLines(const char*, const char* const*, int) {
    return 0;
}
std::optional<std::string> SimpleFileDialog(SimpleWidget*, const char*, const char*, const char*,
                                            int) {
    return std::nullopt;
}
std::optional<std::string> SimpleDirDialog(SimpleWidget*, const char*, const char*) {
    return std::nullopt;
}
void SimpleBrowseDirectory(SimpleWidget*, SimpleWidget*, const char*, const char*) {}
void SimpleBrowseFile(SimpleWidget*, SimpleWidget*, const char*, const char*, const char*, int) {}
void SimpleTimeout(int, void (*)(void*), void*) {}
