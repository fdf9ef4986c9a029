#pragma once
// The main window: the shell around the pages. It holds the navigation panel, the page
// area, the menus and the status line, and hands each action to the part that owns it:
// the calculator pages (clean_agent_page, co2_page), the project (project_page.cpp), the
// report (report_action.cpp) and the self-update (update_ui.cpp).

#include <QPointer>
#include <QWidget>
#include <cstdint>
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
class QDialog;
class QResizeEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QUndoStack;
class QVBoxLayout;

namespace brisane {

class CalculatorPage;
class CleanAgentPage;
class Co2Page;
class NumericEntry;
class NumericRule;
// Rows of the CO2 tables (co2/co2_calc.hpp).
struct SurfaceStep;
struct DeepSeatedHazard;
struct PackageReference;
// The project (project/).
enum class Calculator;
enum class RoomKey : std::uint8_t;
struct Project;
struct ProjectRoom;
class ProjectExport;
class ProjectLoad;
class ProjectTableModel;
struct ProjectDetails;
struct RoomRow;
struct UpdateChannel;

class brisaneApp : public QWidget {
    Q_OBJECT

  public:
    explicit brisaneApp(Services services = Services::production());
    ~brisaneApp() override;

    // Shell: the navigation panel, the page area, the menus and the status line.
    void setup_main_layout();
    // Self-update (update_ui.cpp): the check runs on a background thread of its own.
    void check_for_updates();
    void show_update_ui(const std::string& new_version);
    void start_update();
    // Fetches, verifies and stages the signed announcement's package, posting the outcome.
    void download_logic(const PackageReference& package);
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
    // Project (project_page.cpp): the page "project" and the project's file actions.
    void setup_project_ui(QWidget* frame);
    // Fills the page "project" the first time anything needs it: nothing on it is on
    // view at start, so building it then would only delay the window.
    void ensure_project_page();
    void add_to_project(Calculator calculator);
    void open_project_room(int row);
    // Removes the rooms selected in the table, as one step to undo.
    void remove_project_room();
    void move_project_room(int delta);
    void refresh_project_table();
    void project_new();
    void project_open();
    bool project_save();
    bool project_save_as();
    // Closes the window, asking first about unsaved changes.
    void project_quit();
    // The "Project Details" dialog: the document's numbers and names, one step to undo.
    void edit_project_details();
    // The only changes made to the open project's rooms, name and details: each is run
    // by a step of undo_stack, and keeps the table and the pages' ties to it right.
    void insert_project_room(int row, ProjectRoom room);
    ProjectRoom take_project_room(int row);
    // Many rooms in one pass, `rows` ascending: where they stand before being taken, and
    // where they stand once inserted.
    std::vector<ProjectRoom> take_project_rooms(const std::vector<int>& rows);
    void insert_project_rooms(const std::vector<int>& rows, std::vector<ProjectRoom> rooms);
    void set_project_room(int row, ProjectRoom room);
    void swap_project_rooms(int a, int b);
    void set_project_name(const std::string& name);
    void set_project_details(const ProjectDetails& details);
    // Says in the status line what just happened.
    void show_status(const QString& text);
    // Writes the project report on a worker thread; the window goes on meanwhile.
    void generate_project_report();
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

    // Project page, and the project it shows: never a result, only the rooms' inputs.
    QTableView* project_table = nullptr;
    ProjectTableModel* project_rows = nullptr;
    // Over the empty table: how to fill it.
    QLabel* project_hint = nullptr;
    // Under the table: the totals per agent and the CO2 cylinders.
    QLabel* project_totals = nullptr;
    QPushButton* project_open_btn = nullptr;
    QPushButton* project_remove_btn = nullptr;
    QPushButton* project_up_btn = nullptr;
    QPushButton* project_down_btn = nullptr;
    QPushButton* project_report_btn = nullptr;
    // Shown once a project report has been written for project_progress_delay_ms.
    QProgressBar* project_progress = nullptr;
    int project_progress_delay_ms = 500;
    // Every change to the project, to undo and redo; clean when it is saved.
    QUndoStack* undo_stack = nullptr;
    // Beside the status line while a project file is read, once that has taken a while.
    QProgressBar* open_progress = nullptr;
    std::unique_ptr<Project> current_project;
    std::filesystem::path project_path;  // empty until saved or opened
    // Unsaved changes: the project's own, or a page's edits of a room opened from it.
    bool project_modified = false;
    // For each calculator page: the row of the room it was filled from (-1: none), that
    // room as the project held it, and the page's inputs just after filling.
    struct PageOrigin {
        int row = -1;
        std::unique_ptr<ProjectRoom> room;
        std::unique_ptr<ProjectRoom> filled;
    };
    PageOrigin fm_origin;
    PageOrigin co2_origin;
    // The project file being read on a worker thread, if one is.
    std::unique_ptr<ProjectLoad> project_load_;
    // The project report being written, if one is.
    std::unique_ptr<ProjectExport> project_export_;

    // The update panel's place in the navigation panel, below ver_label, and what the
    // self-update reads of the shell.
    QVBoxLayout* nav_layout = nullptr;
    std::string CURRENT_VERSION;
    std::string UPDATE_URL;
    QLabel* new_ver_label = nullptr;
    QPushButton* update_btn = nullptr;
    // Disabled while a check asked for runs.
    QAction* check_updates_action = nullptr;
    // Self-update: the package address the check read (shown, never fetched from: the
    // download takes the signed announcement itself), and the download's bar.
    std::string download_url;
    QProgressBar* upd_progress = nullptr;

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
    void show_open_progress();
    void watch_project_name();
    void add_page(const std::string& key, QWidget& page);
    // Ties the page's inputs to the unsaved state and its buttons to their actions.
    void watch_page(CalculatorPage& page);
    PageOrigin& page_origin(Calculator calculator);
    // True when the page holds a room opened from the project and its inputs differ.
    bool page_edited(Calculator calculator);
    // Marks the page as holding room `row` as the project has it now.
    void tie_page(Calculator calculator, int row);
    // Both calculator pages as they are at start.
    void reset_pages();
    void update_modified();
    void update_window_title();
    void update_project_buttons();
    // Puts the pages' edits of their rooms into the project; false when one fails.
    bool apply_page_edits();
    // "Room 3 "Server Hall"", or "Room 3" for a room without a tag.
    QString room_label(int row) const;
    std::vector<int> selected_project_rows() const;
    void select_project_rows(const std::vector<int>& rows);
    // True when it is fine to drop the open project: saved, discarded or unchanged.
    bool confirm_unsaved_changes();
    // `rows`: the table's figures of the project's rooms, when a worker computed them.
    void take_project(Project project, std::filesystem::path path,
                      std::vector<RoomRow>* rows = nullptr);
    bool write_project_file(const std::filesystem::path& path);
    void show_error(const std::string& text);
    void show_info(const std::string& title, const std::string& text);

    // Shell members, in order of creation.
    NumericRule* vcmd = nullptr;
    // The temperature fields' validation: the field rule with negatives as well.
    NumericRule* vcmd_signed = nullptr;
    QFrame* nav_frame = nullptr;
    QPushButton* btn_fm = nullptr;
    QPushButton* btn_co2 = nullptr;
    QPushButton* btn_project = nullptr;
    QLineEdit* project_name = nullptr;
    QLabel* ver_label = nullptr;
    QWidget* container = nullptr;
    QGridLayout* page_grid_ = nullptr;  // the container's one cell, where every page stands
    // Page key -> its page, once built.
    std::vector<std::pair<std::string, QWidget*>> frames;
    // Page key -> its navigation button, in the order of the panel.
    std::vector<std::pair<std::string, QPushButton*>> page_buttons;
    CleanAgentPage* fm_page_ = nullptr;
    Co2Page* co2_page_ = nullptr;
    QAction* new_action = nullptr;
    QAction* open_action = nullptr;
    QAction* save_action = nullptr;
    QAction* save_as_action = nullptr;
    QAction* details_action = nullptr;
    QAction* quit_action = nullptr;
    QAction* undo_action = nullptr;
    QAction* redo_action = nullptr;
    QAction* about_action = nullptr;
    QAction* export_action = nullptr;
    QAction* project_report_action = nullptr;
    QAction* guide_action = nullptr;
    QPointer<QDialog> user_guide_;
    QLabel* status_line = nullptr;

    // Shared with the background threads, which may outlive a window in tests.
    std::shared_ptr<UpdateChannel> update_channel_;
};

}  // namespace brisane
