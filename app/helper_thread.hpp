#pragma once
// A thread for work the window's start does beside it.

#include <functional>
#include <thread>

namespace brisane {

// Starts `work` on a thread of its own, joined when dropped, kept off the processor the calling thread runs on.
// Linux first places a new thread on its parent's processor, where it waits for the parent's
// turn to end, so that work meant to run beside the window's building would only take turns
// with it. Where the process may use a single processor, the thread goes where it is put.
std::jthread start_helper_thread(std::function<void()> work);

}  // namespace brisane
