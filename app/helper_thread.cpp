/*
 * Starts helper threads that are waited for before their owner goes. On Linux the new thread is
 * moved off the caller's processor where possible.
 */
#include "app/helper_thread.hpp"

#include <QThread>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace brisane {

std::jthread start_helper_thread(std::function<void()> work) {
    std::jthread thread(std::move(work));
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int here = sched_getcpu();
    // With a single allowed processor, clearing it would leave an empty mask, which the system
    // refuses, so the mask is then left alone.
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && here >= 0 &&
        CPU_ISSET(here, &allowed) && CPU_COUNT(&allowed) > 1) {
        CPU_CLR(here, &allowed);
        // Best effort: where this fails, the thread runs where it was put.
        pthread_setaffinity_np(thread.native_handle(), sizeof allowed, &allowed);
    }
#endif
    return thread;
}

#ifdef _WIN32
QtHelperThread::QtHelperThread(std::function<void()> work)
    : thread_(QThread::create(std::move(work))) {
    thread_->start();
}

void QtHelperThread::join() {
    thread_->wait();
}
#else
QtHelperThread::QtHelperThread(std::function<void()> work)
    : thread_(start_helper_thread(std::move(work))) {}

void QtHelperThread::join() {
    // Joining twice would throw; the check lets the destructor follow an explicit join().
    if (thread_.joinable()) thread_.join();
}
#endif

QtHelperThread::~QtHelperThread() {
    join();
}

}  // namespace brisane
