// The new Brisane.exe of the hand-over test: writes "started.txt" into its current
// folder, so the test can see that the script started it, and from where.

#include <cstdio>

int main() {
    std::FILE* marker = std::fopen("started.txt", "wb");
    if (!marker) return 1;
    const bool written = std::fputs("started\n", marker) >= 0;
    return std::fclose(marker) == 0 && written ? 0 : 1;
}
