#pragma once
// What each input of the window means, in one table: its caption, meaning, unit and
// the rule its field keeps. The tooltips, the message of a refused keystroke and the
// user guide's field tables are all written from it.

#include <QString>
#include <span>
#include <string_view>

class QWidget;

namespace brisane {

struct FieldHelp {
    std::string_view object_name;  // the widget's objectName
    std::string_view caption;      // as the page labels it, unit included
    std::string_view meaning;      // what the figure or choice is
    std::string_view unit;         // empty for a choice or free text
    // What the field takes, completing "{caption} takes ..."; for a numeric field
    // the rule and why the figure cannot go further.
    std::string_view takes;
};

// Every input of both pages and the navigation panel, in the pages' reading order.
std::span<const FieldHelp> field_help_table();

// The entry of `object_name`, or nullptr.
const FieldHelp* find_field_help(std::string_view object_name);

// "{meaning}. Unit: {unit}. Takes {takes}." as one tooltip.
QString field_tooltip(const FieldHelp& help);
// The same with the unit the field is typed in now (ft where the table says m).
QString field_tooltip(const FieldHelp& help, std::string_view unit);

// "{caption} takes {takes}", the part of a refusal's message that says what the
// field takes.
QString field_takes(const FieldHelp& help);

// Gives every widget under `root` whose objectName the table knows its tooltip.
void apply_field_tooltips(QWidget* root);

}  // namespace brisane
