// Expectations on a child run that must end the program through a toolkit error report.
#pragma once

#include "tests/support/gui/gui_harness.h"

#include <string>

inline std::string runtimeErrorText(const std::string& message) {
    return "A run-time error has occured in this program.\nThe error message was: \n  " + message +
           "\nThis message is intended for developers only.\nIf you receive this message as a "
           "user, please contact VORA.";
}

// Exit code 1 after exactly one "QZ-API Run time error" box that carries message.
inline void expectRuntimeError(const qzChildResult& r, const std::string& message) {
    EXPECT_EQ(1, r.exitCode) << r.errorOutput;
    ASSERT_EQ(1u, r.boxes.size()) << r.errorOutput;
    EXPECT_EQ("QZ-API Run time error", r.boxes[0].title);
    EXPECT_EQ(runtimeErrorText(message), r.boxes[0].text);
}
