// The one-shot timer call over the toolkit's timers.
#pragma once

// Calls function(data) once after `milliseconds`.
void SimpleTimeout(int milliseconds, void (*function)(void* data), void* data);
