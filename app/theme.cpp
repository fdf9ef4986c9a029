#include "app/theme.hpp"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace brisane {

namespace {

constexpr const char* kStyleSheet = R"(
QWidget { color: #dce4ee; }
QFrame#nav_frame { background-color: #2b2b2b; border: none; }
QPushButton {
    background-color: #1f6aa5; color: #dce4ee; border: none; border-radius: 6px;
    padding: 6px 14px; min-height: 18px;
}
QPushButton:hover { background-color: #144870; }
QPushButton[action="true"] { background-color: #008000; }
QPushButton[action="true"]:hover { background-color: #006400; }
QPushButton:disabled { background-color: #3a3f44; color: #8a8f94; }
QLineEdit {
    background-color: #343638; border: 2px solid #565b5e; border-radius: 6px;
    padding: 3px 6px; selection-background-color: #1f6aa5;
}
QLineEdit:focus { border-color: #1f6aa5; }
QComboBox {
    background-color: #1f6aa5; border: none; border-radius: 6px; padding: 4px 10px;
    min-height: 18px;
}
QComboBox:hover { background-color: #144870; }
QComboBox:disabled { background-color: #3a3f44; color: #8a8f94; }
QComboBox QAbstractItemView {
    background-color: #2b2b2b; border: 1px solid #565b5e;
    selection-background-color: #1f6aa5;
}
QPlainTextEdit {
    background-color: #1d1e1e; border: 2px solid #565b5e; border-radius: 6px;
    selection-background-color: #1f6aa5;
}
QScrollArea#page_scroll, QWidget#container { background: transparent; }
QScrollBar:vertical { background: #242424; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #4a4d50; border-radius: 5px; min-height: 30px; }
QScrollBar:horizontal { background: #242424; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: #4a4d50; border-radius: 5px; min-width: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QProgressBar {
    background-color: #4a4d50; border: none; border-radius: 4px; max-height: 8px;
}
QProgressBar::chunk { background-color: #1f6aa5; border-radius: 4px; }
)";

}  // namespace

void apply_dark_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    const QColor window("#242424"), panel("#2b2b2b"), entry("#343638"), text("#dce4ee"),
        accent("#1f6aa5"), muted("#8a8f94");
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, entry);
    p.setColor(QPalette::AlternateBase, panel);
    p.setColor(QPalette::ToolTipBase, panel);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, accent);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, muted);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    app.setPalette(p);
    app.setStyleSheet(kStyleSheet);
}

}  // namespace brisane
