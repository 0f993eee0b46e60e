#pragma once

#include <atomic>

// Lets a caller stop a recognition part-way. The entry points take the flag
// and install it for the calling thread while they run; every Tesseract
// pass they make polls it through the engine's progress monitor, and table
// recognition also between cells. A cancelled call returns no results and
// its failure text ends in "cancelled".
class RecognitionCancelScope
{
public:
    explicit RecognitionCancelScope(const std::atomic<bool>* flag);
    ~RecognitionCancelScope();
    RecognitionCancelScope(const RecognitionCancelScope&) = delete;
    RecognitionCancelScope& operator=(const RecognitionCancelScope&) = delete;

    // True when the flag installed for this thread has been raised.
    static bool cancelled();
    static const std::atomic<bool>* current();

private:
    const std::atomic<bool>* m_previous;
};
