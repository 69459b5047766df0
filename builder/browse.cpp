/*
 * Ties a button to a directory or file chooser through a toolkit callback. Each binding lives in a
 * record of the build state, and the callback gets a raw pointer to the data that record owns. A
 * button that is already realized gets its callback at once; otherwise the record is pushed on the
 * widget stack with an Attach function for later. On activation the handler takes a start
 * directory from the input, opens the chooser and writes the result back.
 */
#include "builder/browse.h"

#include "builder/build_state.h"
#include "builder/dialogs.h"
#include "qzapi_wx/src/wxapi.h"

#include <filesystem>
#include <memory>

namespace {

// Its address is the callback's client data, so it must outlive the button's callback; the
// record's shared pointer keeps it. The input and button records are only pointed to.
struct BrowseBinding {
    std::string title;
    std::optional<std::string> startDir;
    std::string filter;
    int flags = 0;
    SimpleWidget* input = nullptr;
    SimpleWidget* button = nullptr;
};

bool isDirectory(const std::string& path) {
    std::error_code ignored;
    // The error_code overload turns a failed lookup into false instead of an exception.
    return std::filesystem::is_directory(path, ignored);
}

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

const char* orNull(const std::optional<std::string>& s) {
    return s ? s->c_str() : nullptr;
}

std::optional<std::string> inputText(SimpleWidget* input) {
    return input->GetText != nullptr ? input->GetText(input) : std::nullopt;
}

void putPath(SimpleWidget* input, const std::optional<std::string>& path) {
    // Without a chosen path the input keeps its text.
    if (path && input->SetText != nullptr)
        input->SetText(input, path->c_str());
}

void browseDirectory(qzHandle, qzWord clientData, qzCallbackRecord*) {
    const auto* b = reinterpret_cast<const BrowseBinding*>(clientData);
    // Any text that is not empty is passed on as it stands, with no check that it names a
    // directory; browseFile() does check.
    std::optional<std::string> start = inputText(b->input);
    if (!start || start->empty())
        start = b->startDir;
    putPath(b->input, SimpleDirDialog(b->button, b->title.c_str(), orNull(start)));
}

void browseFile(qzHandle, qzWord clientData, qzCallbackRecord*) {
    const auto* b = reinterpret_cast<const BrowseBinding*>(clientData);
    const std::optional<std::string> text = inputText(b->input);
    std::optional<std::string> start = text ? SimpleBrowseStartOfText(*text) : std::nullopt;
    if (!start)
        start = b->startDir;
    putPath(b->input, SimpleFileDialog(b->button, b->title.c_str(), orNull(start),
                                       b->filter.c_str(), b->flags));
}

qzCallbackFn handlerOf(int kind) {
    return kind == SimpleKindBrowseFile ? browseFile : browseDirectory;
}

void attachBrowse(SimpleWidget* record) {
    // The cast relies on bind() having stored a BrowseBinding in the record.
    auto* b = static_cast<BrowseBinding*>(record->binding.get());
    if (b != nullptr && b->button->native != nullptr)
        qzAddCallback(b->button->native, QZR_CALLBACK, handlerOf(record->kind),
                      reinterpret_cast<qzWord>(b));
}

void bind(int kind, std::shared_ptr<BrowseBinding> data) {
    // Read before the move below, which leaves `data` empty.
    const bool realized = data->button->native != nullptr;
    auto record = SimpleNewRecord(kind, nullptr);
    record->binding = std::move(data);
    record->Attach = attachBrowse;
    if (!realized) {
        SimplePushRecord(std::move(record));
        return;
    }
    attachBrowse(record.get());
    // Nothing is left to realize, but the data lives as long as the records it points to.
    SimpleState().unstacked.push_back(std::move(record));
}

std::shared_ptr<BrowseBinding> newBinding(SimpleWidget* input, SimpleWidget* button,
                                          const char* title, const char* startDir) {
    auto b = std::make_shared<BrowseBinding>();
    b->title = title != nullptr ? title : "Browse for File";
    // A null start directory stays unset, so the chooser gets null and not an empty string.
    if (startDir != nullptr)
        b->startDir = startDir;
    b->input = input;
    b->button = button;
    return b;
}

} // namespace

std::optional<std::string> SimpleBrowseStartOfText(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    if (isDirectory(text))
        return text;
    // The decrement in the test makes the first character examined the one before the last, which
    // skips a trailing separator: "/tmp/x/" is cut to "/tmp/". Text of one character never enters
    // the loop. The empty case must be gone by now, or size() - 1 would wrap.
    for (size_t i = text.size() - 1; i-- > 0;) {
        if (isSeparator(text[i])) {
            std::string head = text.substr(0, i + 1);
            // Only the nearest separator is tried; when that head is no directory, the search does
            // not climb further.
            return isDirectory(head) ? std::optional(head) : std::nullopt;
        }
    }
    return std::nullopt;
}

void SimpleBrowseDirectory(SimpleWidget* input, SimpleWidget* button, const char* title,
                           const char* startDir) {
    if (input == nullptr || button == nullptr)
        return;
    bind(SimpleKindBrowseDirectory, newBinding(input, button, title, startDir));
}

void SimpleBrowseFile(SimpleWidget* input, SimpleWidget* button, const char* title,
                      const char* startDir, const char* filter, int flags) {
    if (input == nullptr || button == nullptr)
        return;
    auto b = newBinding(input, button, title, startDir);
    b->filter = filter != nullptr ? filter : "All Files (*)|*";
    b->flags = flags;
    bind(SimpleKindBrowseFile, std::move(b));
}
