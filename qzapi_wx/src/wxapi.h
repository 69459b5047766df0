// The C-style operations on any widget. Each one returns at once (0, null or -1) when the
// toolkit is suspended or its handle is null.
#pragma once

#include "qzapi_wx/src/types.h"

// Shows the widget and lays out what it affects. A modal dialog (qzCreateDialog) runs until
// its loop ends and gives its result, 0 for everything else; the result of qzDestroyWidget
// (1400) destroys the dialog.
int qzManage(qzHandle w);
// Hides it.
void qzUnmanage(qzHandle w);
// The window's shown state.
bool qzIsManaged(qzHandle w);
// Detaches it from its form's sizer and destroys the window (and so the widget).
void qzDestroyWidget(qzHandle w);

// value: a number, packed colour 0x00BBGGRR, const char* or qzCallbackPair*, per resource.
void qzSetValue(qzHandle w, int resource, qzWord value);
// Callback resources give the address of the widget's own pair; QZR_NAME a new string that
// the caller releases with qzFree.
void qzGetValue(qzHandle w, int resource, qzWord* out);
// Copies (function, clientData) into the callback resource.
void qzAddCallback(qzHandle w, int resource, qzCallbackFn function, qzWord clientData);

// Position in the parent and outer size.
void qzGetGeometry(qzHandle w, int* x, int* y, int* width, int* height);
void qzSetClientSize(qzHandle w, int width, int height);

// Releases strings the toolkit handed out.
void qzFree(void* p);
