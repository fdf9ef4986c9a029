#pragma once
// Projects as a user's: every key of each calculator, both calculators, figures varied
// from room to room. Shared by the benchmarks of the project file, its report and the window.

#include <string>

#include "clean_agent/clean_agent_calc.hpp"
#include "co2/co2_calc.hpp"
#include "project/project.hpp"
#include "project/rooms.hpp"

namespace brisane::bench {

// Every key of each calculator, with texts as an engineer types them and as a
// spreadsheet pastes them (full double precision), varied from room to room.
inline ProjectRoom realistic_room(std::size_t i) {
    ProjectRoom room;
    const std::string n = std::to_string(i);
    room.space_tag = "Bldg " + std::to_string(i / 40 + 1) + " \u2013 Room " + n;
    auto set = [&room](std::size_t option, std::string text) { room.texts.set(option, text); };
    const std::string length = std::to_string(4 + static_cast<double>(i % 37) * 0.731);
    const std::string width = std::to_string(3 + static_cast<double>(i % 23) * 0.4172);
    if (i % 3 != 2) {
        room.calculator = Calculator::clean_agent;
        const auto& agent = AGENT_DATA[i % AGENT_DATA.size()];
        const auto f_class = FIRE_CLASSES[i % FIRE_CLASSES.size()];
        set(fm_opt::length, length);
        set(fm_opt::width, width);
        set(fm_opt::height, i % 2 ? "3.6" : "2.9500000000000002");
        set(fm_opt::agent, std::string(agent.name));
        set(fm_opt::f_class, std::string(f_class));
        set(fm_opt::temp, std::to_string(10 + static_cast<int>(i % 15)));
        set(fm_opt::altitude, std::to_string(static_cast<int>(i % 2400)));
        set(fm_opt::conc, default_concentration_text(agent.name, f_class));
        set(fm_opt::safety, i % 5 ? "10" : "12.5");
        set(fm_opt::max_temp, std::to_string(25 + static_cast<int>(i % 20)));
        set(fm_opt::occupied, i % 4 ? "true" : "false");
    } else {
        room.calculator = Calculator::co2;
        set(co2_opt::length, length);
        set(co2_opt::width, width);
        set(co2_opt::height, "4.25");
        set(co2_opt::hazard, std::string(CO2_HAZARD_LABELS[i % CO2_HAZARD_LABELS.size()]));
        set(co2_opt::area, std::to_string(static_cast<double>(i % 9) * 0.0731));
        set(co2_opt::opening_height, std::to_string(static_cast<double>(i % 11) * 0.377));
        set(co2_opt::occupied, "false");
    }
    return room;
}

inline Project realistic_project(std::size_t rooms) {
    Project project;
    project.name = "Harbour Data Centre \u2013 Phase 2";
    project.rooms.reserve(rooms);
    for (std::size_t i = 0; i < rooms; ++i) project.rooms.push_back(realistic_room(i));
    return project;
}

}  // namespace brisane::bench
