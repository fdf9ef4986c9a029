// The program of the next version in the update end-to-end test: what the swapped
// installation's Brisane.exe starts. It records, in the folder it was started in, which
// version ran and from which executable.
#include <windows.h>

#include <fstream>
#include <string>

#include "core/program_entry.hpp"

BRISANE_PROGRAM_MAIN(int, char**) {
    wchar_t executable[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, executable, MAX_PATH);
    const std::wstring path(executable);
    std::ofstream("started.txt", std::ios::binary) << "started " << BRISANE_NEW_VERSION << " from "
                                 << std::string(path.begin() + path.find_last_of(L'\\') + 1, path.end())
                                 << "\n";
    return 0;
}
