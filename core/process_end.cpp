#include "core/process_end.hpp"

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace brisane {

void end_process_now(int code) {
    std::fflush(nullptr);
#ifdef _WIN32
    // std::_Exit still detaches every DLL, so the handlers of the MinGW runtime and of the
    // toolkit would run after all. Under Wine they can wait forever on a lock of the POSIX
    // threads library, even once every thread of the program's own has ended and been joined
    // (the update's test program, its update thread gone with its window, hung so in its end),
    // and a process that does not end keeps its DLLs in use, which the hand-over to update.bat
    // must be able to move.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
#endif
    std::_Exit(code);
}

}  // namespace brisane
