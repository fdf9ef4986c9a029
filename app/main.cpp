// The desktop program: reads no command line, builds the window, runs the loop.

#include <QApplication>
#include <thread>

#include "app/brisane_app.hpp"
#include "app/helper_thread.hpp"
#include "app/theme.hpp"
#include "core/process_end.hpp"
#include "core/program_entry.hpp"

#ifdef BRISANE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace {

// Fontconfig reads its configuration, some thirty XML files, and its font caches the first
// time a font is asked for: about a tenth of the program's start, all of it before the first
// page can be laid out. Begun here on a thread of its own, on another processor, it runs while
// the toolkit connects to the display and is done before the window is built; the toolkit's own
// FcInit() then finds the configuration in place. Fontconfig sets up its configuration safely
// against other threads.
class FontSetup {
  public:
#ifdef BRISANE_FONTCONFIG
    FontSetup() : thread_(brisane::start_helper_thread([] { FcInit(); })) {}
#endif
    // Waits for it to end: the toolkit then reads fonts on its own thread alone.
    void finish() {
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::jthread thread_;
};

}  // namespace

BRISANE_PROGRAM_MAIN(int, char** argv) {
    FontSetup fonts;
    // The program takes no arguments: the toolkit is given none to interpret.
    int toolkit_argc = 1;
    char* toolkit_argv[] = {argv[0], nullptr};
    QApplication app(toolkit_argc, toolkit_argv);
    fonts.finish();
    brisane::set_application_identity();
    brisane::apply_dark_theme(app);
    auto* window = new brisane::brisaneApp();
    window->show();
    const int code = QApplication::exec();
    // An update thread may still wait in its own event loop: end the process here
    // rather than run exit handlers under it.
    brisane::end_process_now(code);
}
