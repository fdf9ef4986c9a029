#pragma once
// The project page, "project", and the project it shows: the rooms in a table, each room
// taken from or given back to its calculator page; every change a step of the undo stack;
// New, Open, Save and Save As with a guard against losing unsaved changes, a page's edits
// of a room opened from the project among them. The page's widgets are made the first
// time it is needed; the project, its undo stack and its file actions exist from the start.

#include <QString>
#include <QWidget>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/calculator_page.hpp"
#include "project/project.hpp"

class QHideEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QTableView;
class QUndoStack;

namespace brisane {

class CalculatorPage;
class ProjectExport;
class ProjectLoad;
class ProjectTableModel;
struct RoomRow;
struct Services;

// What the project asks of the window around it.
struct ProjectShell {
    // The calculator's page, made if it was not.
    std::function<CalculatorPage&(Calculator)> page;
    std::function<void(const std::string& key)> show_frame;
    std::function<void(const QString& text)> show_status;
    // While a file is read nothing may change the project: the window takes no input.
    std::function<void(bool)> set_reading;
    // The window's busy bar for a file that takes long to read.
    std::function<void(bool)> show_reading_progress;
};

class ProjectPage : public QWidget {
    Q_OBJECT

  public:
    // `project_name` is the navigation panel's entry of the project's name.
    ProjectPage(ProjectShell shell, Services& services, QLineEdit& project_name, QWidget* parent);
    ~ProjectPage() override;

    // Makes the page's widgets unless they are made already.
    void ensure_built();

    const Project& project() const { return *project_; }
    // Empty until the project is saved or opened.
    const std::filesystem::path& path() const { return path_; }
    // Unsaved changes: the project's own, or a page's edits of a room opened from it.
    bool modified() const { return modified_; }
    QUndoStack& undo_stack() const { return *undo_stack_; }
    // How long a file is read, or a report written, before its busy bar shows.
    void set_progress_delay_ms(int ms) { progress_delay_ms_ = ms; }
    // Replaces the open project, as opening a file does: no step to undo, nothing unsaved.
    void replace_project(Project project, std::filesystem::path path = {},
                         std::vector<RoomRow>* rows = nullptr);

    void add_room(Calculator calculator);
    void open_room(int row);
    // Removes the rooms selected in the table, as one step to undo.
    void remove_rooms();
    void move_room(int delta);
    void refresh_table();
    void new_project();
    void open_project();
    bool save();
    bool save_as();
    void edit_details();
    // Writes the project report on a worker thread; the window goes on meanwhile.
    void generate_report();
    // True when it is fine to drop the open project: saved, discarded or unchanged.
    bool confirm_unsaved_changes();
    // Enter while the table has the focus opens its current room; false when it has not.
    bool enter_pressed();
    // The inputs of a calculator page changed: it may now differ from its room.
    void page_changed();
    // The project's unit system (units_menu.cpp). Switching converts the rooms' and the
    // pages' typed figures and is one step of undo.
    void switch_units(UnitSystem units);

  signals:
    // The file or the unsaved state changed: the window's title shows both.
    void state_changed();
    // The project's units changed: the window's menu and status line show them.
    void units_changed();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // For each calculator page: the row of the room it was filled from (-1: none), that
    // room as the project held it, and the page's inputs just after filling.
    struct PageOrigin {
        int row = -1;
        std::unique_ptr<ProjectRoom> room;
        std::unique_ptr<ProjectRoom> filled;
    };

    void build();
    // Whether the table's columns fit their contents: only while the page is on view.
    void fit_columns(bool on_view);
    void watch_project_name();
    // The only changes made to the open project's rooms, name and details: each is run
    // by a step of the undo stack, and keeps the table and the pages' ties to it right.
    void insert_room(int row, ProjectRoom room);
    ProjectRoom take_room(int row);
    // Many rooms in one pass, `rows` ascending: where they stand before being taken, and
    // where they stand once inserted.
    std::vector<ProjectRoom> take_rooms(const std::vector<int>& rows);
    void insert_rooms(const std::vector<int>& rows, std::vector<ProjectRoom> rooms);
    void set_room(int row, ProjectRoom room);
    void swap_rooms(int a, int b);
    void set_name(const std::string& name);
    void set_details(const ProjectDetails& details);

    PageOrigin& page_origin(Calculator calculator);
    // True when the page holds a room opened from the project and its inputs differ.
    bool page_edited(Calculator calculator);
    // Marks the page as holding room `row` as the project has it now.
    void tie_page(Calculator calculator, int row);
    // Both calculator pages as they are at start.
    void reset_pages();
    void update_modified();
    void update_buttons();
    // Puts the pages' edits of their rooms into the project; false when one fails.
    bool apply_page_edits();
    // "Room 3 "Server Hall"", or "Room 3" for a room without a tag.
    QString room_label(int row) const;
    std::vector<int> selected_rows() const;
    void select_rows(const std::vector<int>& rows);
    bool write_file(const std::filesystem::path& path);
    void show_error(const std::string& text);

    // What a switch of units changes, for its step of undo: the units, the rooms' texts,
    // each page's inputs and result, and the rooms the pages were filled from.
    struct UnitsState {
        UnitSystem units = UnitSystem::si;
        std::vector<ProjectRoom> rooms;
        std::array<CalculatorPage::State, 2> pages;
        std::array<std::pair<ProjectRoom, ProjectRoom>, 2> origins;
    };
    UnitsState units_state();
    // Takes `state`, the project's and pages' as they stood in `from`'s place.
    void apply_units(const UnitsState& state, const UnitsState& from);
    // The pages' figures converted to the project's units where they are in others.
    void pages_in_project_units();

    ProjectShell shell_;
    Services& services_;
    QLineEdit& project_name_;
    std::unique_ptr<Project> project_;
    std::filesystem::path path_;
    bool modified_ = false;
    // Every change to the project, to undo and redo; clean when it is saved.
    QUndoStack* undo_stack_ = nullptr;
    PageOrigin fm_origin_;
    PageOrigin co2_origin_;
    int progress_delay_ms_ = 500;
    // The project file being read on a worker thread, if one is.
    std::unique_ptr<ProjectLoad> load_;
    // The project report being written, if one is.
    std::unique_ptr<ProjectExport> export_;

    // The page's widgets, made by build().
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
    // Shown once a project report has been written for progress_delay_ms_.
    QProgressBar* project_progress = nullptr;
};

}  // namespace brisane
