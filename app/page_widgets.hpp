#pragma once
// Small builders both calculator pages use, so that the two pages look alike.

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "app/theme.hpp"
#include "core/units.hpp"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace brisane {

enum class CheckLevel : unsigned char;

class DesignChecks;
class NumericEntry;
class NumericRule;

inline std::string to_utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// A design check's level in a light tint that keeps its contrast on the dark theme.
QColor level_colour(CheckLevel level);

QLabel* page_heading(QWidget* parent, const QString& text);   // Arial 22 bold
QLabel* block_heading(QWidget* parent, const QString& text);  // Arial 18 bold
QPushButton* action_button(QWidget* parent, const QString& text, const char* object_name);
// Vertical space of `pixels` that gives way when the page is shorter than its
// designed height, before the page area needs a scroll bar.
void add_space(QVBoxLayout* column, int pixels);

// Adds `widget` to a vertical stack with the given space above and below it.
void stack(QVBoxLayout* column, QWidget* widget, int above, int below,
           Qt::Alignment align = Qt::AlignHCenter);

// A block of a page: a frame stretched across the page's width, `space` px above
// and below it.
QWidget* page_block(QWidget* page, QVBoxLayout* column, const char* name, int space);

// A label with blank space to its left and right.
QLabel* padded_label(QWidget* parent, const QString& text, int left, int right);

// Makes `label` the caption of `field`: its buddy, and its text without a closing
// colon the field's accessible name, which a screen reader announces with it.
void caption_field(QLabel* label, QWidget* field);

// A block laid out on a grid whose first row is its heading, spanning four columns.
QGridLayout* headed_grid(QWidget* block, const QString& heading, int side_margin);

// A block laid out as a column whose first item is its heading, left-aligned.
QVBoxLayout* headed_column(QWidget* block, const QString& heading, int side_margin);

// A free-text entry takes a text of any length: a project file's name or tag is never
// cut to the toolkit's default of 32,767 characters.
void keep_whole_text(QLineEdit* entry);

// The "Space Tag" row of a page's first block: its caption and the free-text entry.
QLineEdit* space_tag_row(QWidget* block, QGridLayout* grid, const char* object_name);

// A numeric field under its caption, 100 px wide, appended from the left to the row of
// fields that `parent` holds (made on the first call); `default_text` goes in as an edit.
NumericEntry* labelled_field(QWidget* parent, const QString& label, const QString& default_text,
                             NumericRule* rule);

// A result box: editable, Consolas 12 so that the padded labels line up.
QPlainTextEdit* result_box(QWidget* parent, const char* object_name, int width, int height);

// The "Normally occupied" check box of a page, checked: the design checks then
// judge the space as one where people work.
QCheckBox* occupied_box(QWidget* parent, const char* object_name);

// The "Design checks" list of a page, under its heading, added to `column`;
// hidden until show_checks first fills it.
QListWidget* checks_list(QWidget* page, QVBoxLayout* column, const char* object_name, int width);

// Replaces the list's rows with one row per check: the level's word and the
// check's text, in the level's colour; shows the list, as tall as its rows, and
// scrolls it into view.
// The checks' figures are stated in `units`.
void show_checks(QListWidget* list, const DesignChecks& checks, UnitSystem units = UnitSystem::si);

}  // namespace brisane
