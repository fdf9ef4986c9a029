#pragma once
// A thread for work the window's start does beside it.

#include <functional>
#include <memory>
#include <thread>

class QThread;

namespace brisane {

// Starts `work` on a thread of its own, joined when dropped, kept off the processor the calling
// thread runs on. Linux first places a new thread on its parent's processor, where it waits for the
// parent's turn to end, so that work meant to run beside the window's building would only take
// turns with it. Where the process may use a single processor, the thread goes where it is put.
std::jthread start_helper_thread(std::function<void()> work);

// A helper thread for work that uses Qt, waited for when dropped. On Windows Qt cleans up
// after a thread it did not start from a watcher thread, once that thread has gone, and
// that faults in Qt Core after the thread has loaded a plugin: there the work runs on a
// QThread, which Qt cleans up on the thread itself. Elsewhere it is start_helper_thread's.
class QtHelperThread {
  public:
    explicit QtHelperThread(std::function<void()> work);
    ~QtHelperThread();
    QtHelperThread(const QtHelperThread&) = delete;
    QtHelperThread& operator=(const QtHelperThread&) = delete;

    void join();

  private:
#ifdef _WIN32
    std::unique_ptr<QThread> thread_;
#else
    std::jthread thread_;
#endif
};

}  // namespace brisane
