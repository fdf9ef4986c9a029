// The yardstick for start-up: a bare window of the program's size and style with
// one label, and nothing else.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "app/theme.hpp"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    brisane::apply_dark_theme(app);
    QWidget window;
    window.setWindowTitle("Bare window");
    window.resize(900, 850);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("Clean Agent Calculation (NFPA 2001)", &window));
    window.show();
    return QApplication::exec();
}
