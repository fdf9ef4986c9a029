#pragma once
// The CO2 page, "co2": the room's dimensions, the hazard in two menus and the openings
// that cannot be closed, over the page base.

#include <vector>

#include "app/calculator_page.hpp"

class QCheckBox;
class QComboBox;

namespace brisane {

struct DeepSeatedHazard;

class Co2Page : public CalculatorPage {
    Q_OBJECT

  public:
    // `deep_seated` gives the subtype menu's entries.
    Co2Page(const std::vector<DeepSeatedHazard>& deep_seated, FieldRules rules, Dialogs& dialogs,
            QWidget* parent);

    void fill(const ProjectRoom& room) override;
    // The type menu's callback: the subtype menu is enabled exactly for "Deep Seated".
    void co2_type_action(const QString& selected_options);

  protected:
    void build_inputs(QVBoxLayout* column) override;
    std::optional<std::string> input_text(RoomKey key) const override;
    void watch_figure_inputs(const std::function<void()>& changed) override;
    NumericEntry* entry(RoomKey key) const override;
    void start_values() override;

  private:
    void build_hazard(QVBoxLayout* column);
    void build_openings(QVBoxLayout* column);
    // What the design quantity takes besides: the concentration required, the enclosure's
    // temperature and its ventilation.
    void build_conditions(QVBoxLayout* column);

    const std::vector<DeepSeatedHazard>& deep_seated_factors;
    NumericEntry* co2_l = nullptr;
    NumericEntry* co2_w = nullptr;
    NumericEntry* co2_h = nullptr;
    QComboBox* co2_type = nullptr;
    QComboBox* co2_subtype = nullptr;
    NumericEntry* co2_area = nullptr;
    NumericEntry* co2_height = nullptr;
    QCheckBox* co2_occupied = nullptr;
    NumericEntry* co2_required_conc = nullptr;
    NumericEntry* co2_enclosure_temp = nullptr;
    NumericEntry* co2_ventilation = nullptr;
};

}  // namespace brisane
