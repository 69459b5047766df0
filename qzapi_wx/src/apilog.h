// The interface log "apilog.txt" in the home directory; off unless started.
#pragma once

// Mode 1 starts it: wx log output then goes to the file and to standard error (standard
// error only when the file cannot be created). Other modes change nothing.
void qzStartInterfaceLog(int mode);

// Writes "End log." and closes the file; called by OnExit.
void qzEndInterfaceLog();
