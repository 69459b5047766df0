#include "qzapi_wx/src/sizer.h"

void qzwxSizer::StorePlacement(wxWindow*, int, int) {}
