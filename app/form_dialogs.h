// The page work's dialogs over the form builder's message boxes and choosers, owned by the
// given record's window, with the busy cursor of the toolkit.
#pragma once

#include "admin/texts/page_dialogs.h"
#include "builder/simple_widget.h"

PageDialogs FormDialogs(SimpleWidget* owner);
// Shows one message box.
void ShowPageMessage(const PageMessage& message);
