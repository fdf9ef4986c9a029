// `cmake --install` as a user runs it: the program folder beside its support folder,
// brisane-calc in it finding the installed logo, and on a system prefix the menu
// entry, its icon and the tool on the PATH.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"

namespace brisane::testing {
namespace {

struct Layout {
    const char* prefix;  // empty: a folder of the test's own, as for ./out
    bool system;         // under DESTDIR, as a package build installs
};

const Layout kLayouts[] = {
    {"", false},
    {"/usr", true},
    {"/usr/local", true},
    {"/opt/brisane", false},
};

// Installs the build tree; returns the folder where the prefix's files landed.
fs::path install(const Layout& layout, const fs::path& scratch) {
    const std::string prefix = *layout.prefix ? layout.prefix : (scratch / "out").string();
    const bool staged = *layout.prefix != '\0';
    const fs::path destdir = scratch / "destdir";
    const std::string command = (staged ? "DESTDIR=" + shell_quote(destdir) + " " : std::string()) +
                                shell_quote(BRISANE_CMAKE_COMMAND) + " --install " +
                                shell_quote(binary_dir().string()) + " --prefix " +
                                shell_quote(prefix) + " 2>&1";
    run(command);
    return staged ? destdir / fs::path(prefix).relative_path() : fs::path(prefix);
}

std::string line_starting(const std::string& text, const std::string& start) {
    const auto at = text.find("\n" + start);
    if (at == std::string::npos) return {};
    const auto from = at + 1 + start.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The installed logo is the one drawn: 144 px square, with its transparency.
void expect_report_with_logo(const fs::path& tool, const fs::path& work) {
    fs::create_directories(work);
    run("cd " + shell_quote(work) + " && " + shell_quote(tool) +
        " co2 --length 10 --width 8 --height 3 --pdf report.pdf > /dev/null");
    const auto images = images_of(work / "report.pdf");
    ASSERT_EQ(images.size(), 2u) << "the logo and its soft mask";
    EXPECT_EQ(images[0].type, "image");
    EXPECT_EQ(images[0].width, 144);
    EXPECT_EQ(images[0].height, 144);
}

TEST(Installation, EachPrefixGetsItsLayoutAndTheToolFindsTheLogo) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(*layout.prefix ? layout.prefix : "own folder");
        ScratchFolder scratch("install");
        const fs::path root = install(layout, scratch.path());
        const fs::path program = layout.system ? root / "lib" / "brisane" : root;
        for (const char* file : {"Brisane.exe", "brisane-calc", "_internal/logo.ico",
                                 "_internal/logo.png", "_internal/brisane-cmd"})
            EXPECT_TRUE(fs::is_regular_file(program / file)) << file;
        // Run from a folder without a logo: the logo must come from the installation.
        expect_report_with_logo(program / "brisane-calc", scratch.path() / "work");

        const fs::path entry = root / "share" / "applications" / "brisane.desktop";
        EXPECT_EQ(fs::exists(root / "share"), layout.system);
        if (!layout.system) continue;
        ASSERT_TRUE(fs::is_regular_file(entry));
        const std::string text = read_bytes(entry);
        EXPECT_EQ(line_starting(text, "Exec="),
                  (fs::path(layout.prefix) / "lib" / "brisane" / "Brisane.exe").string());
        EXPECT_EQ(line_starting(text, "Icon="), "brisane");
        // The class the program gives its window, so that a desktop matches the two.
        EXPECT_EQ(line_starting(text, "StartupWMClass="), BRISANE_WINDOW_CLASS);
        run("desktop-file-validate " + shell_quote(entry));
        EXPECT_EQ(read_bytes(root / "share" / "pixmaps" / "brisane.png"),
                  read_bytes(source_dir() / "assets" / "logo.png"));
        // The tool on the PATH is a link into the program folder, and still finds the logo.
        const fs::path on_path = root / "bin" / "brisane-calc";
        ASSERT_TRUE(fs::is_symlink(on_path));
        EXPECT_EQ(fs::canonical(on_path), fs::canonical(program / "brisane-calc"));
        expect_report_with_logo(on_path, scratch.path() / "work_path");
    }
}

}  // namespace
}  // namespace brisane::testing
