#pragma once
// The main window: it owns every widget and every piece of state of the program.
// Its methods are defined in app/, one file per page or action: brisane_app.cpp (the shell),
// clean_agent_page.cpp, co2_page.cpp, project_page.cpp, report_action.cpp, update_ui.cpp.

#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/services.hpp"
#include "project/calculation_record.hpp"

class QAction;
class QCloseEvent;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace brisane {

class NumericEntry;
class NumericRule;
// Rows of the CO2 tables (co2/co2_calc.hpp).
struct SurfaceStep;
struct DeepSeatedHazard;
struct PackageReference;
// The project (project/).
enum class Calculator;
struct Project;
struct ProjectRoom;
class ProjectExport;
struct UpdateChannel;

class brisaneApp : public QWidget {
    Q_OBJECT

  public:
    explicit brisaneApp(Services services = Services::production());
    ~brisaneApp() override;

    // Shell (app/)
    void setup_main_layout();
    // Self-update (update_ui.cpp): the check runs on a background thread of its own.
    void check_for_updates();
    void show_update_ui(const std::string& new_version);
    void start_update();
    // Fetches, verifies and stages the signed announcement's package, posting the outcome.
    void download_logic(const PackageReference& package);
    void finalize_update();
    // Shell
    void universal_enter_handler();
    // Clean agent page (clean_agent_page.cpp)
    void setup_fm_ui(QWidget* frame);
    // CO2 page (co2_page.cpp)
    void setup_co2_ui(QWidget* frame);
    void co2_type_action(const QString& selected_options);
    // Shell
    // `rule` is the field's validation; vcmd when none is given.
    NumericEntry* create_input(QWidget* parent, const QString& label,
                               const QString& default_text = {}, NumericRule* rule = nullptr);
    void show_frame(const std::string& name);
    // Clean agent page
    void update_fm_inputs();
    void run_fm_calc();
    // CO2 page
    void run_co2_calc();
    // Report (report_action.cpp)
    // Project (project_page.cpp): the page "project" and the project's file actions.
    void setup_project_ui(QWidget* frame);
    // Fills the page "project" the first time anything needs it: nothing on it is on
    // view at start, so building it then would only delay the window.
    void ensure_project_page();
    void add_to_project(const std::string& page_key);
    void open_project_room(int row);
    void remove_project_room();
    void move_project_room(int delta);
    void refresh_project_table();
    void project_new();
    void project_open();
    bool project_save();
    bool project_save_as();
    // Writes the project report on a worker thread; the window goes on meanwhile.
    void generate_project_report();
    // The inputs a calculator page holds now, as a project room.
    ProjectRoom page_room(const std::string& page_key) const;
    // The report of a page's last calculation (none before the first: no table).
    void generate_pdf(const std::string& system_type,
                      const std::optional<CalculationRecord>& calculation);
    // Shell
    std::string asset_path(const std::string& rel_path) const;
    static bool validate_numbers(const QString& P);

    // Runs `fn` on the UI thread at the main loop's next turn; safe from any
    // thread, also before the loop runs. Dropped if the window is gone by then.
    void post(std::function<void()> fn);

    QWidget* frame(const std::string& key) const;

    // A navigation button that shows the page `key`, stacked below the ones before
    // it and marked while its page is on view.
    QPushButton* add_page_button(const QString& text, const char* object_name,
                                 const std::string& key);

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
    std::string CURRENT_VERSION;
    std::string UPDATE_URL;
    QLabel* ver_label = nullptr;
    QLabel* new_ver_label = nullptr;
    QPushButton* update_btn = nullptr;
    QWidget* container = nullptr;
    std::vector<std::pair<std::string, QWidget*>> frames;
    // Page key -> its navigation button, in the order of the panel.
    std::vector<std::pair<std::string, QPushButton*>> page_buttons;

    // CO2 tables, built before any page. The CO2 page owns and fills them; the
    // window refers to them, so that its header needs no CO2 declarations.
    const std::vector<SurfaceStep>& co2_factors;
    const std::vector<DeepSeatedHazard>& deep_seated_factors;

    // Clean agent page.
    std::string fm_res;
    // The calculation that wrote fm_res: its inputs as typed, rows and checks.
    std::optional<CalculationRecord> fm_record;
    QLineEdit* space_tag_fm = nullptr;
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
    QPushButton* fm_calc_btn = nullptr;
    QPlainTextEdit* fm_res_box = nullptr;
    QPushButton* fm_pdf_btn = nullptr;
    QPushButton* fm_add_btn = nullptr;
    QListWidget* fm_checks = nullptr;
    QLabel* class_def = nullptr;

    // CO2 page.
    std::string co_res;
    // The calculation that wrote co_res: its inputs as typed, rows and checks.
    std::optional<CalculationRecord> co_record;
    QLineEdit* space_tag_co2 = nullptr;
    NumericEntry* co2_l = nullptr;
    NumericEntry* co2_w = nullptr;
    NumericEntry* co2_h = nullptr;
    QComboBox* co2_type = nullptr;
    QComboBox* co2_subtype = nullptr;
    NumericEntry* co2_area = nullptr;
    NumericEntry* co2_height = nullptr;
    QCheckBox* co2_occupied = nullptr;
    QPushButton* co2_calc_btn = nullptr;
    QPlainTextEdit* co2_res_box = nullptr;
    QPushButton* co2_pdf_btn = nullptr;
    QPushButton* co2_add_btn = nullptr;
    QListWidget* co2_checks = nullptr;

    // Project page, and the project it shows: never a result, only the rooms' inputs.
    QTableWidget* project_table = nullptr;
    QPushButton* project_open_btn = nullptr;
    QPushButton* project_remove_btn = nullptr;
    QPushButton* project_up_btn = nullptr;
    QPushButton* project_down_btn = nullptr;
    QPushButton* project_report_btn = nullptr;
    // Shown once a project report has been written for project_progress_delay_ms.
    QProgressBar* project_progress = nullptr;
    int project_progress_delay_ms = 500;
    QAction* new_action = nullptr;
    QAction* open_action = nullptr;
    QAction* save_action = nullptr;
    QAction* save_as_action = nullptr;
    std::unique_ptr<Project> current_project;
    std::filesystem::path project_path;  // empty until saved or opened
    bool project_modified = false;
    // The project report being written, if one is.
    std::unique_ptr<ProjectExport> project_export_;

    // Self-update: the package address the check read (shown, never fetched from: the
    // download takes the signed announcement itself), and the download's bar.
    std::string download_url;
    QProgressBar* upd_progress = nullptr;

    Services services;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Asks before unsaved project changes are lost.
    void closeEvent(QCloseEvent* event) override;

  private:
    // Defined by the CO2 page (co2_page.cpp): the tables, built once per process.
    static const std::vector<SurfaceStep>& co2_factor_table();
    static const std::vector<DeepSeatedHazard>& deep_seated_table();
    void build_file_menu(QGridLayout* grid);
    std::optional<std::string> page_field_text(Calculator calculator, std::string_view key) const;
    NumericEntry* page_entry(Calculator calculator, std::string_view key) const;
    void fill_page(const ProjectRoom& room);
    void fill_project_table();
    void watch_project_name();
    void set_project_modified(bool modified);
    void update_window_title();
    // True when it is fine to drop the open project: saved, discarded or unchanged.
    bool confirm_unsaved_changes();
    void take_project(Project project, std::filesystem::path path);
    bool write_project_file(const std::filesystem::path& path);
    void show_error(const std::string& text);
    void show_info(const std::string& title, const std::string& text);

    // Shared with the background threads, which may outlive a window in tests.
    std::shared_ptr<UpdateChannel> update_channel_;
};

}  // namespace brisane
