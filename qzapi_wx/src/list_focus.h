// A list that takes the keyboard focus selects nothing and reports nothing, as a Windows list
// box does: only the user's clicks, arrow keys and Space select. GTK's tree view puts its cursor
// on the first row when it is focused and, in single-selection lists, selects that row; the
// guard lets the cursor go there but refuses the selection while the focus is being taken.
// Other ports select nothing on focus; there the guard does nothing.
#pragma once

class wxListBox;

void qzKeepSelectionOnFocus(wxListBox* list);
