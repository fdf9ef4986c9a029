#pragma once
// What both calculator pages share, built once: the heading, the space tag, Calculate, the
// result box with its out-of-date notice, Generate PDF, Add to Project and the design
// checks. A page computes its room as the command line and the project do, and keeps the
// record of its last successful calculation.

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "project/calculation_record.hpp"
#include "project/project.hpp"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace brisane {

class Dialogs;
class NumericEntry;
class NumericRule;

// The validations a page's numeric fields name: the field rule, and the temperature
// fields' rule with negatives as well.
struct FieldRules {
    NumericRule* plain = nullptr;
    NumericRule* with_sign = nullptr;
};

class CalculatorPage : public QWidget {
    Q_OBJECT

  public:
    Calculator calculator() const { return calculator_; }
    // The inputs the page holds now, as a project room.
    ProjectRoom room() const;
    // Writes `room` into the page; an option the room leaves out takes the page's start value.
    virtual void fill(const ProjectRoom& room) = 0;
    // Calculate: on success keeps the record and shows its summary and checks; otherwise
    // shows the error dialog and keeps the last result. True on success.
    bool calculate();
    // The last calculation's summary (empty before the first) and record.
    const std::string& summary() const { return summary_; }
    const std::optional<CalculationRecord>& record() const { return record_; }
    // Whether the inputs of the figures differ from those of the last summary.
    bool result_out_of_date() const;
    QString space_tag() const;
    // As at start: the start values, no result, the checks list empty and hidden.
    void reset();
    // Writes `room`, typed in the page's units, into the page; an option the room leaves
    // out takes the page's start value in those units (68 °F where SI starts at 20 °C).
    void show_room(const ProjectRoom& room);

    // The units the page's figures are typed and shown in.
    UnitSystem units() const { return units_; }
    // Everything a switch of units changes on the page, for its step of undo: the
    // inputs, the units and the last result.
    struct State {
        ProjectRoom room;
        UnitSystem units = UnitSystem::si;
        std::optional<CalculationRecord> record;
    };
    State state() const;
    void restore(const State& state);
    // The state the page takes in `units`: its typed figures converted, and its last
    // result shown in them, still the result of the same inputs.
    State state_in(UnitSystem units) const;

    // Puts the focus in the page's first field.
    void focus_first_field();
    // The field a failed calculation's message points at, or nullptr when none does.
    NumericEntry* field_at_fault(const std::string& message) const;
    // Gives the page `extra` px of height beyond its designed one: half to the result
    // box, half to the design checks.
    void set_extra_height(int extra);

  signals:
    void export_requested();  // Generate PDF
    void add_requested();     // Add to Project
    // Any input changed, the space tag included.
    void inputs_changed();

  protected:
    struct Look {
        const char* prefix;  // "fm" or "co2": the start of the shared widgets' names
        QString heading;
        const char* space_block;  // the space tag block's name
        int side_margin;          // of the space tag block
        QSize result_size;
        QString failure_prefix;  // of an unexpected failure's message
    };
    CalculatorPage(Calculator calculator, Look look, FieldRules rules, Dialogs& dialogs,
                   QWidget* parent);

    // Builds the page; the derived constructor calls it.
    void build();
    // The page's own blocks, between the space tag and Calculate.
    virtual void build_inputs(QVBoxLayout* column) = 0;
    // What stands below the design checks.
    virtual void build_below(QVBoxLayout*) {}
    // The text the page holds for `key`, or nullopt where it has no such input.
    virtual std::optional<std::string> input_text(RoomKey key) const = 0;
    // Calls `changed` on every change of an input of the figures (not the space tag).
    virtual void watch_figure_inputs(const std::function<void()>& changed) = 0;
    // The numeric field of `key`, or nullptr where the page has none.
    virtual NumericEntry* entry(RoomKey key) const = 0;
    // The inputs as at start.
    virtual void start_values();

    void set_space_tag(const std::string& tag);
    const FieldRules& rules() const { return rules_; }
    // A numeric field under its caption, added to the row of `parent`.
    NumericEntry* create_input(QWidget* parent, const QString& label,
                               const QString& default_text = {}, NumericRule* rule = nullptr);
    // The room's text for `key` where it gives one.
    static std::optional<std::string> given_text(const ProjectRoom& room, RoomKey key);

  private:
    void refresh_notice();
    // Focuses, selects and marks the field at fault, until it is next edited.
    void point_at_fault(const std::string& message);
    void build_notice(QVBoxLayout* column);
    // The captions and tooltips of the figures' fields in the page's units.
    void label_fields();
    void show_record();

    const Calculator calculator_;
    const Look look_;
    const FieldRules rules_;
    Dialogs& dialogs_;
    std::string summary_;  // fm_res, co_res
    std::optional<CalculationRecord> record_;
    UnitSystem units_ = UnitSystem::si;
    QLineEdit* space_tag_ = nullptr;
    QPushButton* calc_btn_ = nullptr;
    QPlainTextEdit* res_box_ = nullptr;
    QLabel* res_stale_ = nullptr;
    QLabel* design_line_ = nullptr;  // the CO2 design quantity, where it is not the total
    QPushButton* pdf_btn_ = nullptr;
    QPushButton* add_btn_ = nullptr;
    QListWidget* checks_ = nullptr;
    int extra_height_ = 0;
    int checks_height_ = 0;  // as tall as the checks shown
};

}  // namespace brisane
