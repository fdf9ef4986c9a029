// The desktop program: reads no command line, builds the window, runs the loop.

#include <QApplication>

#include "app/brisane_app.hpp"
#include "app/theme.hpp"
#include "core/process_end.hpp"
#include "core/program_entry.hpp"

BRISANE_PROGRAM_MAIN(int, char** argv) {
    // The program takes no arguments: the toolkit is given none to interpret.
    int toolkit_argc = 1;
    char* toolkit_argv[] = {argv[0], nullptr};
    QApplication app(toolkit_argc, toolkit_argv);
    brisane::set_application_identity();
    brisane::apply_dark_theme(app);
    int code = 0;
    {
        brisane::brisaneApp window;
        window.show();
        code = QApplication::exec();
    }  // the window, and with it the update's thread, ends here: no thread of ours outlives it
    brisane::end_process_now(code);
}
