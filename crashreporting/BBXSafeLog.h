#pragma once
// The crash context's diagnostics: one line of text to standard error with a single write. Nothing is
// formatted, so placeholders in the texts (such as "%d") appear as they stand.
//
// Runs in a signal handler: write and strlen only.

// Writes `text` to standard error; a null text writes "(NULL)".
void BBXSafeLog(const char* text);
