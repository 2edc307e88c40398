#pragma once

#include <functional>

namespace printing {

// Runs `work` on a thread of its own and returns when it is done. Meanwhile the calling
// thread's event loop goes on with everything but the operator's input, so the window
// keeps drawing while a print server takes its time, and no second sale starts.
void run_off_thread(const std::function<void()> &work);

} // namespace printing
