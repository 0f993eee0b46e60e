#pragma once

// Restarts the program with OMP_THREAD_LIMIT=1 unless it is already set so.
// libgomp reads the variable once, when it loads, so a benchmark that wants
// Tesseract on one OpenMP thread must have it in its environment before it
// starts; call this first thing in main(). Exits with status 2 when the
// restart fails.
void ensureOneOmpThread(char** argv);
