#pragma once
// Small builders both calculator pages use, so that the two pages look alike.

#include <QFont>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace brisane {

// Fonts are sized in pixels, like every other size on screen.
QFont ui_font(const QString& family, int pixels, bool bold = false);

QLabel* page_heading(QWidget* parent, const QString& text);   // Arial 22 bold
QLabel* block_heading(QWidget* parent, const QString& text);  // Arial 18 bold
QPushButton* action_button(QWidget* parent, const QString& text, const char* object_name);
// A result box: editable, Consolas 12 so that the padded labels line up.
QPlainTextEdit* result_box(QWidget* parent, const char* object_name, int width, int height);

}  // namespace brisane
