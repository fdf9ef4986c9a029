#pragma once
// What each input of the window means, in one table: its caption, meaning, unit and
// the rule its field keeps. The tooltips, the message of a refused keystroke and the
// user guide's field tables are all written from it.

#include <QString>
#include <span>
#include <string_view>

#include "core/units.hpp"

class QWidget;

namespace brisane {

// The texts are written in SI. A figure with a unit in `meaning` stands in braces,
// "{2130 m}", so that it can be given in the unit system shown (field_text).
struct FieldHelp {
    std::string_view object_name;  // the widget's objectName
    std::string_view caption;      // as the page labels it in SI, unit included
    std::string_view meaning;      // what the figure or choice is
    std::string_view unit;         // in SI; empty for a choice or free text
    // What the field takes, completing "{caption} takes ..."; for a numeric field
    // the rule and why the figure cannot go further.
    std::string_view takes;
};

// Every input of both pages and the navigation panel, in the pages' reading order.
std::span<const FieldHelp> field_help_table();

// The entry of `object_name`, or nullptr.
const FieldHelp* find_field_help(std::string_view object_name);

// A text of the table in `units`: each "{figure unit}" given in the unit of `units`,
// converted exactly and rounded as prose wants it (one decimal, whole from 1000 up,
// trailing zeros dropped): "{2130 m}" reads "2130 m" in SI, "6988 ft" in US.
QString field_text(std::string_view text, UnitSystem units);
// The caption, and the unit, in `units`: "Length (ft)", "ft".
QString field_caption(const FieldHelp& help, UnitSystem units);
QString field_unit(const FieldHelp& help, UnitSystem units);

// "{meaning}. Unit: {unit}. Takes {takes}." as one tooltip, in `units`.
QString field_tooltip(const FieldHelp& help, UnitSystem units = UnitSystem::si);

// "{caption} takes {takes}", the part of a refusal's message that says what the
// field takes.
QString field_takes(const FieldHelp& help);

// Gives every widget under `root` whose objectName the table knows its tooltip.
void apply_field_tooltips(QWidget* root);

}  // namespace brisane
