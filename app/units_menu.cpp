// The project's unit system in the window: the Units menu and the status line's note
// (the shell's), and the switch with its step of undo, the rooms' and the pages' figures
// converted and relabelled (the project page's).

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QUndoStack>
#include <memory>

#include "app/brisane_app.hpp"
#include "app/calculator_page.hpp"
#include "app/clean_agent_page.hpp"
#include "app/co2_page.hpp"
#include "app/project_commands.hpp"
#include "app/project_page.hpp"
#include "app/project_table.hpp"
#include "app/user_guide.hpp"
#include "project/project.hpp"

namespace brisane {

namespace {

QString units_words(UnitSystem units) {
    return units == UnitSystem::us ? "US customary units (ft, lb, \u00B0F)"
                                   : "SI units (m, kg, \u00B0C)";
}

}  // namespace

void brisaneApp::build_units_menu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu("U&nits");
    menu->setObjectName("units_menu");
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    const auto add = [&](QAction*& action, const QString& text, const char* name,
                         UnitSystem units) {
        action = menu->addAction(text);
        action->setObjectName(name);
        action->setCheckable(true);
        group->addAction(action);
        // triggered, not toggled: the menu's own clicks, never a state set by the program.
        connect(action, &QAction::triggered, this,
                [this, units] { project_page_->switch_units(units); });
    };
    add(units_si_action, "&SI (m, m\u00B2, m\u00B3, \u00B0C, kg)", "units_si_action",
        UnitSystem::si);
    add(units_us_action, "&US Customary (ft, ft\u00B2, ft\u00B3, \u00B0F, lb)", "units_us_action",
        UnitSystem::us);
}

void brisaneApp::build_units_label(QWidget* status_area) {
    units_label = new QLabel(status_area);
    units_label->setObjectName("units_label");
    units_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    status_area->layout()->addWidget(units_label);
}

void brisaneApp::show_units() {
    const UnitSystem units = project_page_->project().units;
    units_si_action->setChecked(units == UnitSystem::si);
    units_us_action->setChecked(units == UnitSystem::us);
    units_label->setText(units == UnitSystem::us ? "Units: US" : "Units: SI");
    units_label->setToolTip("Every figure is typed and shown in " + units_words(units));
    // The guide's field table quotes its figures in the units shown.
    if (user_guide_ != nullptr) show_user_guide_in(*user_guide_, units);
}

ProjectPage::UnitsState ProjectPage::units_state() {
    UnitsState state;
    state.units = project_->units;
    state.rooms = project_->rooms;
    for (const Calculator calculator : {Calculator::clean_agent, Calculator::co2}) {
        const auto index = static_cast<std::size_t>(calculator);
        state.pages[index] = shell_.page(calculator).state();
        const PageOrigin& origin = page_origin(calculator);
        state.origins[index] = {origin.room ? *origin.room : ProjectRoom{},
                                origin.filled ? *origin.filled : ProjectRoom{}};
    }
    return state;
}

void ProjectPage::switch_units(UnitSystem units) {
    if (load_ || project_->units == units) {
        emit units_changed();  // the radio items show what holds
        return;
    }
    UnitsState before = units_state();
    UnitsState after;
    after.units = units;
    for (const ProjectRoom& room : before.rooms)
        after.rooms.push_back(convert_room(room, before.units, units));
    for (const Calculator calculator : {Calculator::clean_agent, Calculator::co2}) {
        const auto index = static_cast<std::size_t>(calculator);
        after.pages[index] = shell_.page(calculator).state_in(units);
        const auto& [room, filled] = before.origins[index];
        after.origins[index] = {convert_room(room, before.units, units),
                                convert_room(filled, before.units, units)};
    }
    // Each side is the other's expected state: a page changed since is converted as it
    // stands instead, so that undoing the switch keeps what was typed after it.
    auto states = std::make_shared<std::pair<UnitsState, UnitsState>>(std::move(before),
                                                                        std::move(after));
    undo_stack_->push(new ProjectEdit(
        "Units: " + QString(units == UnitSystem::us ? "US Customary" : "SI"),
        [this, states] { apply_units(states->second, states->first); },
        [this, states] { apply_units(states->first, states->second); }));
    shell_.show_status("Figures are typed and shown in " + units_words(units));
}

void ProjectPage::apply_units(const UnitsState& state, const UnitsState& from) {
    project_->units = state.units;
    project_->rooms = state.rooms;
    for (const Calculator calculator : {Calculator::clean_agent, Calculator::co2}) {
        const auto index = static_cast<std::size_t>(calculator);
        CalculatorPage& page = shell_.page(calculator);
        if (page.room() == from.pages[index].room)
            page.restore(state.pages[index]);  // as it was: the texts as typed
        else
            page.restore(page.state_in(state.units));
        PageOrigin& origin = page_origin(calculator);
        if (origin.row >= 0) {
            origin.room = std::make_unique<ProjectRoom>(state.origins[index].first);
            origin.filled = std::make_unique<ProjectRoom>(state.origins[index].second);
        }
    }
    refresh_table();
    emit units_changed();
    update_modified();
}

void ProjectPage::pages_in_project_units() {
    for (const Calculator calculator : {Calculator::clean_agent, Calculator::co2}) {
        CalculatorPage& page = shell_.page(calculator);
        if (page.units() != project_->units) page.restore(page.state_in(project_->units));
    }
    emit units_changed();
}

}  // namespace brisane
