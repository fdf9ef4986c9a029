/*
 * Builds the project from form texts rather than numbers: each room names its calculator and lists
 * option keys with the text entered for them, and make_room puts each text at its option's place
 * in that calculator's form. The sizes and choices are those behind the expected summaries in
 * worked_examples.hpp, so the two files have to change together.
 */
#pragma once
// A project of the four worked examples, two clean agent and two CO2 rooms, as the
// pages would hold them.

#include <initializer_list>
#include <string_view>
#include <utility>

#include "project/project.hpp"

namespace brisane::testing {

// The pairs may come in any order, since each is placed by its key. A key that no option of the
// form has is passed over without an error, and an option that no pair names keeps what a new
// ProjectRoom holds.
inline ProjectRoom make_room(
    Calculator calculator, std::string_view space_tag,
    std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
    ProjectRoom room;
    room.calculator = calculator;
    room.space_tag = space_tag;
    const auto options = calculator_form(calculator).options;
    // A text is stored under the index of its option, so room.texts follows the form's order and
    // not the order of the pairs.
    for (const auto& [key, text] : texts)
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].key == key) room.texts.set(i, text);
    return room;
}

// The clean agent rooms come first, then the CO2 rooms, each pair in the order of its examples.
// Machine Hall, for one, is 10 x 8 x 3 = 240 m³ with a 0.5 m² opening.
inline Project worked_examples_project() {
    Project project;
    project.name = "Worked Examples";
    project.rooms = {
        make_room(Calculator::clean_agent, "Server Room",
                  {{"length", "10"},
                   {"width", "8"},
                   {"height", "3"},
                   {"agent", "HFC-227ea (FM-200)"},
                   {"class", "Class A"},
                   {"temp", "20"},
                   {"altitude", "0"},
                   {"conc", "6.70"},
                   {"safety", "10"}}),
        make_room(Calculator::clean_agent, "Fuel Store",
                  {{"length", "5"},
                   {"width", "4"},
                   {"height", "3"},
                   {"agent", "FK-5-1-12 (Novec 1230)"},
                   {"class", "Class B"},
                   {"temp", "20"},
                   {"altitude", "1000"},
                   {"conc", "5.85"},
                   {"safety", "7"}}),
        make_room(Calculator::co2, "Machine Hall",
                  {{"length", "10"},
                   {"width", "8"},
                   {"height", "3"},
                   {"hazard", "Surface Fire"},
                   {"area", "0.5"},
                   {"opening_height", "1.2"}}),
        make_room(Calculator::co2, "Switch Room",
                  {{"length", "5"},
                   {"width", "4"},
                   {"height", "3"},
                   {"hazard", "Electrical (Gen) < 56.6m\u00B3"},
                   {"area", "0.2"},
                   {"opening_height", "2.5"}}),
    };
    return project;
}

}  // namespace brisane::testing
