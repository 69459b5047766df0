/*
 * Ends the program on a fatal error: the message is wrapped in fixed text, then shown when a modal
 * box can run or handed to qzReportUnshownBox when not. A failed assertion formats its source
 * position and takes the same path.
 */
#include "qzapi_wx/src/errors.h"

#include "qzapi_wx/src/input_seat.h"

#include <wx/msgdlg.h>

#include <cstdio>
#include <cstdlib>

void qzRuntimeError(const std::string& message) {
    const std::string text = "A run-time error has occured in this program.\nThe error message "
                             "was: \n  " +
                             message +
                             "\nThis message is intended for developers only.\nIf you receive "
                             "this message as a user, please contact VORA.";
    if (qzCanRunModal())
        wxMessageBox(wxString::FromUTF8(text), "QZ-API Run time error", wxOK | wxICON_ERROR);
    else
        qzReportUnshownBox("QZ-API Run time error", text.c_str());
    // No destructors or later callbacks: the toolkit's state is not to be trusted any more.
    std::fflush(nullptr);
    // _Exit need not flush stdio buffers, hence the fflush of all output streams before it.
    std::_Exit(1);
}

void qzAssert(const char* file, int line) {
    char text[512];
    std::snprintf(text, sizeof text, "QZ-API Assertion failed in %s: %i", file, line);
    qzRuntimeError(text);
}
