// Message boxes, yes/no questions and the file and directory choosers. Each does nothing and
// returns 0 or null while the application is closing.
#pragma once

#include "qzapi_wx/src/types.h"

#include <string>

// Flags of qzFileSelect.
enum : int {
    QZ_FILE_OPEN = 1,
    QZ_FILE_SAVE = 2,
    QZ_FILE_OVERWRITE_PROMPT = 4,
    QZ_FILE_MUST_EXIST = 8,
};

// The lines joined by "\n", with none after the last; null lines count as empty.
std::string qzJoinLines(const char* const* lines, int count);

// A modal box with OK and the information icon, owned by the application's top window.
void qzMessage(const char* title, const char* const* lines, int count);
// The same with Yes and No and the question icon: 1 for Yes, else 0.
int qzQuestion(const char* title, const char* const* lines, int count);

// A file chooser wildcard with its patterns given their Windows meaning, where "*.*" at the end
// of a pattern also matches names without a dot: "server_data*.*" gains "server_data*", so it
// shows "server_data" as well as "server_data.new", and "*.*" gains "*". GTK's chooser takes
// patterns literally. A pattern whose part before "*.*" holds a dot or a wildcard is left as
// it is, since no plain pattern adds exactly its names without a dot.
std::string qzWindowsWildcard(const std::string& wildcard);

// The wx style of qzFileSelect's flags.
long qzFileSelectStyle(int flags);

// The file chooser, owned by widget's top-level window (the application's top window when
// widget is null). filter is a wx wildcard: description and pattern pairs separated by "|",
// patterns in their Windows meaning (qzWindowsWildcard).
// A new string released with qzFree, or null when the user cancelled.
char* qzFileSelect(qzHandle widget, const char* message, const char* startDir,
                   const char* defaultName, const char* defaultExtension, const char* filter,
                   int flags);
// The directory chooser, owned by widget's window; released with qzFree, or null.
char* qzDirSelect(qzHandle widget, const char* message, const char* startDir);
