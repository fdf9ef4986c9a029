#pragma once

#include <ctime>

namespace brisane {

// The local time now, from the system clock.
std::tm local_time_now();

}  // namespace brisane
