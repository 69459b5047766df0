// Text from the system clipboard.
#pragma once

// A new copy of the clipboard's text, or null when the clipboard cannot be opened, holds no
// text or an empty one. On X11 the CLIPBOARD selection (Ctrl+C) is read first and the primary
// selection only when the clipboard holds no text. Released with qzFree.
char* qzGetClipboardText();
