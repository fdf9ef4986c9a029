#pragma once
// The entry point of a program. On Windows an installed program is a DLL in the support
// folder "_internal", beside the libraries it loads, started by a small launcher of its
// name (tools/brisane_launcher) that looks it up by this exported name; elsewhere, and in
// a build without the launcher, it is the program's main.
//   BRISANE_PROGRAM_MAIN(int argc, char** argv) { ... }

#if defined(_WIN32) && defined(BRISANE_PROGRAM_DLL)
#define BRISANE_PROGRAM_MAIN extern "C" __declspec(dllexport) int brisane_program_entry
#else
#define BRISANE_PROGRAM_MAIN int main
#endif
