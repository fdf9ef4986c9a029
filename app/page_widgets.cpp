#include "app/page_widgets.hpp"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/theme.hpp"

namespace brisane {

namespace {

QLabel* heading(QWidget* parent, const QString& text, int pixels) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font("Arial", pixels, true));
    return label;
}

}  // namespace

QFont ui_font(const QString& family, int pixels, bool bold) {
    QFont font(family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* page_heading(QWidget* parent, const QString& text) { return heading(parent, text, 22); }

QLabel* block_heading(QWidget* parent, const QString& text) { return heading(parent, text, 18); }

QPushButton* action_button(QWidget* parent, const QString& text, const char* object_name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(object_name);
    button->setStyleSheet(QString("QPushButton { background-color: %1; }"
                                  "QPushButton:hover { background-color: #006400; }")
                              .arg(ACTION_GREEN));
    return button;
}

QPlainTextEdit* result_box(QWidget* parent, const char* object_name, int width, int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(object_name);
    box->setFixedSize(width, height);
    QFont font = ui_font("Consolas", 12);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    box->setFont(font);
    box->setLineWrapMode(QPlainTextEdit::NoWrap);
    return box;
}

}  // namespace brisane
