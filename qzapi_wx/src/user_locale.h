// The user's language where the program shows the desktop's own texts: GTK's dialogs (the file
// and folder choosers) translate their texts and sort names as the user's locale says. Only the
// message and collation categories follow the environment: numbers the program reads and writes
// ("1.22"), the case of letters and every other category stay in the C locale, so that no
// decimal comma and no Turkish dotless i reaches a protocol, a file or a name.
#pragma once

void qzUseUserLanguage();
