#pragma once
// The user guide bundled with the program: HTML in the program's resources, its field,
// check and table sections written from the same tables the program computes with, shown
// in a window of its own. Nothing is fetched from a network.

#include <QString>
#include <memory>
#include <span>
#include <string_view>

#include "core/units.hpp"
#include "project/rooms.hpp"

class QDialog;
class QWidget;

namespace brisane {

// What a design check means and what to do about it, by the check's code. A figure with
// a unit stands in braces, in SI, as in the fields' texts (field_text).
struct CheckHelp {
    std::string_view code;
    Calculator calculator;  // the page the check belongs to
    std::string_view meaning;
    std::string_view what_to_do;
};

std::span<const CheckHelp> check_help_table();
const CheckHelp* find_check_help(std::string_view code);

// The built-in design tables as HTML, with their figures and what they come from; the
// About box and the guide show the same.
QString builtin_tables_html();

// The whole guide as HTML, its field and check tables in `units` (captions, units and the
// figures they quote); the built-in tables stay in SI, as the standards' tables are.
QString user_guide_html(UnitSystem units = UnitSystem::si);

inline constexpr const char* USER_GUIDE_TITLE = "Brisane Design Tool User Guide";

// The guide's window, objectName "user_guide", its browser "user_guide_browser".
std::unique_ptr<QDialog> make_user_guide(QWidget* parent, UnitSystem units = UnitSystem::si);
// Writes the open guide anew in `units`, where it was read.
void show_user_guide_in(QDialog& guide, UnitSystem units);

}  // namespace brisane
