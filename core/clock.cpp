/*
 * Turns the system clock's current time into local calendar fields, through the platform's own
 * conversion call.
 */
#include "core/clock.hpp"

#include <chrono>

namespace brisane {

std::tm local_time_now() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

}  // namespace brisane
