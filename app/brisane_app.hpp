#pragma once
// The main window: the shell around the pages. It holds the navigation panel, the page
// area, the menus and the status line, and hands each action to the part that owns it:
// the calculator pages (CleanAgentPage, Co2Page over CalculatorPage), the project
// (ProjectPage), the report (report_action.cpp), and the self-update (update_ui.cpp, which
// drives the UpdateController and shows its work in the UpdatePanel).

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/services.hpp"
#include "project/calculation_record.hpp"

class QAction;
class QCloseEvent;
class QDialog;
class QResizeEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace brisane {

class CalculatorPage;
class CleanAgentPage;
class Co2Page;
class ProjectPage;
class UpdatePanel;
class NumericEntry;
class NumericRule;
// Rows of the CO2 tables (co2/co2_calc.hpp).
struct SurfaceStep;
struct DeepSeatedHazard;
class UpdateController;

class brisaneApp : public QWidget {
    Q_OBJECT

  public:
    explicit brisaneApp(Services services = Services::production());
    ~brisaneApp() override;

    // Shell: the navigation panel, the page area, the menus and the status line.
    void setup_main_layout();
    // Self-update (update_ui.cpp): the check, the download and the unpacking run on the
    // update controller's thread, which reports through its signals.
    void check_for_updates();
    void show_update_ui(const std::string& new_version);
    void start_update();
    void finalize_update();
    // Help > Check for Updates: the same signed check as at start, ending in the offer,
    // "... is the latest version." or "Could not check for updates: ...".
    void check_for_updates_now();
    // Finishes or undoes, silently, a hand-over that was cut short in the working folder.
    void repair_interrupted_update();
    // Shell: Enter runs the calculation of the page on view, or opens the project
    // table's current room.
    void universal_enter_handler();
    // The calculator pages, made in `container`: the clean agent page at start, the CO2
    // page the first time anything needs it (ensure_co2_page).
    void setup_fm_ui(QWidget* container);
    void setup_co2_ui(QWidget* container);
    void ensure_co2_page();
    void co2_type_action(const QString& selected_options);
    // A numeric field under its caption in `parent`; `rule` is its validation, vcmd
    // when none is given.
    NumericEntry* create_input(QWidget* parent, const QString& label,
                               const QString& default_text = {}, NumericRule* rule = nullptr);
    void show_frame(const std::string& name);
    void update_fm_inputs();
    void run_fm_calc();
    void run_co2_calc();
    // Whether the page's inputs differ from those of its last summary.
    bool result_out_of_date(Calculator calculator);
    // The page's "Generate PDF": asks first when the result is out of date.
    void export_page_result(Calculator calculator);
    // The project (ProjectPage): its page, made the first time anything needs it, and the
    // project's actions.
    void ensure_project_page();
    void add_to_project(Calculator calculator);
    void open_project_room(int row);
    void refresh_project_table();
    void project_new();
    void project_open();
    bool project_save();
    bool project_save_as();
    // Closes the window, asking first about unsaved changes.
    void project_quit();
    void edit_project_details();
    // Says in the status line what just happened.
    void show_status(const QString& text);
    // The inputs a calculator page holds now, as a project room.
    ProjectRoom page_room(Calculator calculator);
    // The report of the page's last calculation (none before the first: no table).
    void generate_pdf(Calculator calculator);
    // Shell
    std::string asset_path(const std::string& rel_path) const;
    static bool validate_numbers(const QString& P);

    // Runs `fn` on the UI thread at the main loop's next turn; safe from any
    // thread, also before the loop runs. Dropped if the window is gone by then.
    void post(std::function<void()> fn);

    QWidget* frame(const std::string& key) const;
    // The page of the calculator, built if it was not.
    CalculatorPage& page(Calculator calculator);

    // A navigation button that shows the page `key`, stacked below the ones before
    // it and marked while its page is on view.
    QPushButton* add_page_button(const QString& text, const char* object_name,
                                 const std::string& key);

    // CO2 tables, built before any page. The CO2 page owns and fills them; the
    // window refers to them, so that its header needs no CO2 declarations.
    const std::vector<SurfaceStep>& co2_factors;
    const std::vector<DeepSeatedHazard>& deep_seated_factors;

    // What the self-update reads of the shell.
    std::string CURRENT_VERSION;
    std::string UPDATE_URL;
    // The package address the check read (shown, never fetched from: the download takes
    // the signed announcement itself).
    std::string download_url;

    Services services;

    // File > Export Report... (Ctrl+E): the report of the page on view, as its button makes it.
    void export_page_on_view();
    // Help > User Guide (F1), opened beside the window; one at a time.
    void show_user_guide();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A window larger than designed centres the page and gives it the extra height.
    void resizeEvent(QResizeEvent* event) override;
    // Asks before unsaved project changes are lost.
    void closeEvent(QCloseEvent* event) override;

  private:
    // The CO2 tables, built once per process.
    static const std::vector<SurfaceStep>& co2_factor_table();
    static const std::vector<DeepSeatedHazard>& deep_seated_table();
    void build_file_menu(QGridLayout* grid);
    void build_edit_menu(QMenuBar* bar);
    // Help (help_menu.cpp): About and Check for Updates.
    void build_help_menu(QMenuBar* bar);
    // The menus and, beside them, the status line, which gives way to them.
    QWidget* build_status_line(QMenuBar* bar);
    void build_view_menu(QMenuBar* bar);
    // What a larger window gives the pages: the form centred, the extra height to the
    // result boxes, the design checks and the project table.
    void use_extra_space();
    // Units (units_menu.cpp): the menu of the project's unit system and its note at the
    // right of the status line, both as the project's units are (show_units).
    void build_units_menu(QMenuBar* bar);
    void build_units_label(QWidget* status_area);
    void show_units();
    void show_open_progress(bool shown);
    void setup_project_page();
    void add_page(const std::string& key, QWidget& page);
    // Ties the page's inputs to the project and its buttons to their actions.
    void watch_page(CalculatorPage& page);
    void update_window_title();
    // True when it is fine to drop the open project: saved, discarded or unchanged.
    bool confirm_unsaved_changes();
    void show_error(const std::string& text);
    void show_info(const std::string& title, const std::string& text);

    // Shell members, in order of creation.
    NumericRule* vcmd = nullptr;
    // The temperature fields' validation: the field rule with negatives as well.
    NumericRule* vcmd_signed = nullptr;
    QFrame* nav_frame = nullptr;
    QVBoxLayout* nav_layout = nullptr;
    QPushButton* btn_fm = nullptr;
    QPushButton* btn_co2 = nullptr;
    QPushButton* btn_project = nullptr;
    QLineEdit* project_name = nullptr;
    QLabel* ver_label = nullptr;
    // new_ver_label, update_btn and the download's bar, below ver_label.
    UpdatePanel* update_panel_ = nullptr;
    QWidget* container = nullptr;
    QGridLayout* page_grid_ = nullptr;  // the container's one cell, where every page stands
    // Page key -> its page, once built.
    std::vector<std::pair<std::string, QWidget*>> frames;
    // Page key -> its navigation button, in the order of the panel.
    std::vector<std::pair<std::string, QPushButton*>> page_buttons;
    CleanAgentPage* fm_page_ = nullptr;
    Co2Page* co2_page_ = nullptr;
    ProjectPage* project_page_ = nullptr;
    QAction* new_action = nullptr;
    QAction* open_action = nullptr;
    QAction* save_action = nullptr;
    QAction* save_as_action = nullptr;
    QAction* details_action = nullptr;
    QAction* quit_action = nullptr;
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;
    QAction* about_action = nullptr;
    // Disabled while a check asked for runs.
    QAction* check_updates_action = nullptr;
    QAction* units_si_action = nullptr;
    QAction* units_us_action = nullptr;
    QAction* export_action = nullptr;
    QAction* project_report_action = nullptr;
    QAction* guide_action = nullptr;
    QPointer<QDialog> user_guide_;
    QLabel* status_line = nullptr;
    QLabel* units_label = nullptr;  // beside the status line: the units in force
    // Beside the status line while a project file is read, once that has taken a while.
    QProgressBar* open_progress = nullptr;

    // Self-update: made at the first check, and ended with the window, its thread first.
    UpdateController& update_controller();
    // The end of a check asked for: the offer in the panel (shown before this), or a word
    // that there is nothing newer, or why there was no answer.
    void report_check(const QString& failure, bool newer);
    struct UpdateControllerEnd {
        void operator()(UpdateController* controller) const;
    };
    std::unique_ptr<UpdateController, UpdateControllerEnd> update_controller_;
    bool update_staged_ = false;  // a verified package waits in the staging folder
    std::filesystem::path update_folder_;  // the working folder the download was started in
    std::string offered_version_;          // the version the panel offers
};

}  // namespace brisane
