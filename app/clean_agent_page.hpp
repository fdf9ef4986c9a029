#pragma once
// The clean agent page, "fm": the agent and fire class, the room's dimensions and the
// design conditions, over the page base.

#include "app/calculator_page.hpp"

class QCheckBox;
class QComboBox;

namespace brisane {

class CleanAgentPage : public CalculatorPage {
    Q_OBJECT

  public:
    CleanAgentPage(FieldRules rules, Dialogs& dialogs, QWidget* parent);

    void fill(const ProjectRoom& room) override;
    // The menus' callback: the design concentration field takes the default of the agent
    // and class they show, whatever was typed there.
    void update_fm_inputs();

  protected:
    void build_inputs(QVBoxLayout* column) override;
    void build_below(QVBoxLayout* column) override;
    std::optional<std::string> input_text(RoomKey key) const override;
    void watch_figure_inputs(const std::function<void()>& changed) override;
    NumericEntry* entry(RoomKey key) const override;

  private:

    QComboBox* agent_type = nullptr;
    QComboBox* fire_class = nullptr;
    NumericEntry* fm_l = nullptr;
    NumericEntry* fm_w = nullptr;
    NumericEntry* fm_h = nullptr;
    NumericEntry* fm_temp = nullptr;
    NumericEntry* fm_max_temp = nullptr;
    NumericEntry* fm_alt = nullptr;
    NumericEntry* fm_conc_entry = nullptr;
    NumericEntry* s_factor = nullptr;
    QCheckBox* fm_occupied = nullptr;
};

}  // namespace brisane
