#include "RecognitionCancel.h"

namespace {

// One flag per recognising thread: each run recognises its page on one
// worker, so the flag of that run is the thread's.
thread_local const std::atomic<bool>* t_flag = nullptr;

} // namespace

RecognitionCancelScope::RecognitionCancelScope(const std::atomic<bool>* flag)
    : m_previous(t_flag)
{
    if (flag)
        t_flag = flag;
}

RecognitionCancelScope::~RecognitionCancelScope()
{
    t_flag = m_previous;
}

bool RecognitionCancelScope::cancelled()
{
    return t_flag && t_flag->load(std::memory_order_relaxed);
}

const std::atomic<bool>* RecognitionCancelScope::current()
{
    return t_flag;
}
