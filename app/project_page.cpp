// The project page and the project's file actions: the rooms of the open project in a
// table, each room taken from or given back to its calculator page; every change a step
// of the undo stack; New, Open, Save, Save As and Quit with a guard against losing
// unsaved changes, a page's edits of a room opened from the project among them.

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>
#include <algorithm>

#include "app/brisane_app.hpp"
#include "app/calculator_page.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/project_commands.hpp"
#include "app/project_export.hpp"
#include "app/project_load.hpp"
#include "app/project_table.hpp"
#include "app/theme.hpp"
#include "core/number.hpp"
#include "core/shown_text.hpp"
#include "project/project.hpp"
#include "project/project_file.hpp"

namespace brisane {

namespace {

const QString kWindowTitle = "Brisane Design Tool (NFPA Edition)";
const QString kProjectFilter = "Brisane projects (*.brisane)";
const QString kEmptyProjectHint =
    "No rooms yet.\n\nCalculate a room on the Clean Agent or CO2 page and press "
    "\"Add to Project\", or open a project with File > Open.";

constexpr Calculator kCalculators[] = {Calculator::clean_agent, Calculator::co2};

// The key of the calculator's page among the window's pages.
const char* page_of(Calculator calculator) {
    return calculator == Calculator::co2 ? "co2" : "fm";
}

QString page_title(Calculator calculator) {
    return calculator == Calculator::co2 ? "CO2" : "Clean Agent";
}

// A name from outside as a dialog quotes it: escaped, so that it can neither break the
// question's line nor hide or reorder what follows.
QString shown(const QString& text) {
    return QString::fromStdString(escaped(text.toStdString()));
}

QAction* table_action(QTableView* table, const QString& text, const char* name,
                      QKeySequence keys = {}) {
    auto* action = new QAction(text, table);
    action->setObjectName(name);
    action->setShortcut(keys);
    // Only while the table has the focus: Delete in a field deletes a letter.
    action->setShortcutContext(Qt::WidgetShortcut);
    table->addAction(action);
    return action;
}

}  // namespace

void brisaneApp::setup_project_ui(QWidget* frame) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack(column, page_heading(frame, "Project"), 10, 10);

    project_table = new QTableView(frame);
    project_table->setObjectName("project_table");
    project_table->setAccessibleName("Rooms");
    project_rows = new ProjectTableModel(*current_project, project_table);
    project_rows->setObjectName("project_rows");
    project_table->setModel(project_rows);
    project_table->verticalHeader()->hide();
    project_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    project_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    project_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys move between rooms; Tab goes on to the buttons, as nothing in a
    // row can be edited.
    project_table->setTabKeyNavigation(false);
    project_table->setFixedSize(625, 420);
    // One line a room; a long agent or hazard name is cut short, whole in its tooltip.
    project_table->setWordWrap(false);
    project_table->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = project_table->horizontalHeader();
    using C = ProjectTableModel::Column;
    for (int c : {C::number, C::calculator, C::volume, C::total, C::cylinders, C::checks})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(C::tag, QHeaderView::Interactive);
    header->resizeSection(C::tag, 110);
    header->setSectionResizeMode(C::hazard, QHeaderView::Stretch);
    connect(project_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { open_project_room(index.row()); });

    project_hint = new QLabel(kEmptyProjectHint, project_table->viewport());
    project_hint->setObjectName("project_hint");
    project_hint->setWordWrap(true);
    project_hint->setAlignment(Qt::AlignCenter);
    project_hint->setEnabled(false);  // drawn in the muted colour of a hint
    auto* hint_layout = new QVBoxLayout(project_table->viewport());
    hint_layout->setContentsMargins(60, 0, 60, 0);
    hint_layout->addWidget(project_hint);
    stack(column, project_table, 10, 10);

    // The context menu and the keys of the table do what the buttons below it do.
    project_table->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(table_action(project_table, "&Open Room", "table_open_action"), &QAction::triggered,
            this, [this] { open_project_room(project_table->currentIndex().row()); });
    connect(table_action(project_table, "&Remove", "table_remove_action", QKeySequence::Delete),
            &QAction::triggered, this, [this] { remove_project_room(); });
    connect(table_action(project_table, "Move &Up", "table_up_action",
                         QKeySequence(Qt::CTRL | Qt::Key_Up)),
            &QAction::triggered, this, [this] { move_project_room(-1); });
    connect(table_action(project_table, "Move &Down", "table_down_action",
                         QKeySequence(Qt::CTRL | Qt::Key_Down)),
            &QAction::triggered, this, [this] { move_project_room(1); });

    auto* buttons = new QWidget(frame);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const auto add_button = [&](const QString& text, const char* name, auto action) {
        auto* button = new QPushButton(text, buttons);
        button->setObjectName(name);
        button->setMinimumSize(CONTROL_WIDTH - 30, CONTROL_HEIGHT);
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    project_open_btn = add_button("Open Room", "project_open_btn", [this] {
        open_project_room(project_table->currentIndex().row());
    });
    project_remove_btn =
        add_button("Remove", "project_remove_btn", [this] { remove_project_room(); });
    project_up_btn = add_button("Move Up", "project_up_btn", [this] { move_project_room(-1); });
    project_down_btn =
        add_button("Move Down", "project_down_btn", [this] { move_project_room(1); });
    stack(column, buttons, 0, 10);

    project_totals = new QLabel(frame);
    project_totals->setObjectName("project_totals");
    project_totals->setFont(ui_font("Consolas", 12));
    project_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    project_totals->setFixedWidth(625);
    project_totals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack(column, project_totals, 0, 0);

    project_report_btn = action_button(frame, "Project Report", "project_report_btn");
    connect(project_report_btn, &QPushButton::clicked, this, [this] { generate_project_report(); });
    stack(column, project_report_btn, 10, 10);

    project_progress = new QProgressBar(frame);
    project_progress->setObjectName("project_progress");
    project_progress->setFixedWidth(300);
    project_progress->setTextVisible(false);
    // Keeps its place while hidden, so the page does not move when it appears.
    QSizePolicy keep_place = project_progress->sizePolicy();
    keep_place.setRetainSizeWhenHidden(true);
    project_progress->setSizePolicy(keep_place);
    project_progress->hide();
    stack(column, project_progress, 0, 10);
    column->addStretch(1);

    connect(project_rows, &QAbstractItemModel::modelReset, this,
            [this] { update_project_buttons(); });
    connect(project_rows, &QAbstractItemModel::rowsInserted, this,
            [this] { update_project_buttons(); });
    connect(project_rows, &QAbstractItemModel::rowsRemoved, this,
            [this] { update_project_buttons(); });
    connect(project_rows, &QAbstractItemModel::dataChanged, this,
            [this] { update_project_buttons(); });
    update_project_buttons();
}

void brisaneApp::ensure_project_page() {
    if (project_table != nullptr) return;
    auto* page = new QWidget(container);
    page->setObjectName("page_project");
    // Made after the window is shown: hidden until show_frame shows it.
    page->hide();
    setup_project_ui(page);
    add_page("project", *page);
}

// The name belongs to the project from the start, whether or not its page was opened.
void brisaneApp::watch_project_name() {
    connect(project_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        undo_stack->push(
            new RenameProject(current_project->name, to_utf8(text),
                              [this](const std::string& name) { set_project_name(name); }));
    });
}

// Any change of a page's inputs may make it differ from the room it was opened from,
// or agree with it again.
void brisaneApp::watch_page(CalculatorPage& page) {
    const Calculator calculator = page.calculator();
    connect(&page, &CalculatorPage::inputs_changed, this, [this] { update_modified(); });
    connect(&page, &CalculatorPage::export_requested, this,
            [this, calculator] { export_page_result(calculator); });
    connect(&page, &CalculatorPage::add_requested, this,
            [this, calculator] { add_to_project(calculator); });
}

ProjectRoom brisaneApp::page_room(Calculator calculator) {
    return page(calculator).room();
}

brisaneApp::PageOrigin& brisaneApp::page_origin(Calculator calculator) {
    return calculator == Calculator::co2 ? co2_origin : fm_origin;
}

bool brisaneApp::page_edited(Calculator calculator) {
    const PageOrigin& origin = page_origin(calculator);
    if (origin.row < 0 || origin.row >= static_cast<int>(current_project->rooms.size()))
        return false;
    // The project's room changed under the page (an undo) or the page's inputs did.
    return current_project->rooms[static_cast<std::size_t>(origin.row)] != *origin.room ||
           page_room(calculator) != *origin.filled;
}

void brisaneApp::tie_page(Calculator calculator, int row) {
    PageOrigin& origin = page_origin(calculator);
    origin.row = row;
    origin.room =
        std::make_unique<ProjectRoom>(current_project->rooms[static_cast<std::size_t>(row)]);
    origin.filled = std::make_unique<ProjectRoom>(page_room(calculator));
    update_modified();
}

void brisaneApp::reset_pages() {
    fm_origin.row = co2_origin.row = -1;
    for (const Calculator calculator : kCalculators) page(calculator).reset();
}

QString brisaneApp::room_label(int row) const {
    const std::string& tag = current_project->rooms[static_cast<std::size_t>(row)].space_tag;
    const QString number = "Room " + QString::number(row + 1);
    return tag.empty() ? number : number + " \"" + shown(QString::fromStdString(tag)) + "\"";
}

void brisaneApp::add_to_project(Calculator calculator) {
    // The page's own calculation: its summary on success, its error dialog otherwise.
    page(calculator).calculate();
    ProjectRoom room = page_room(calculator);
    if (!compute_room(room, current_project->units)) return;
    ensure_project_page();

    auto& rooms = current_project->rooms;
    const auto replace = [&](int row) {
        const QString label = room_label(row);
        ProjectRoom before = rooms[static_cast<std::size_t>(row)];
        undo_stack->push(new ProjectEdit(
            "Replace " + label, [this, row, after = room] { set_project_room(row, after); },
            [this, row, before = std::move(before)] { set_project_room(row, before); }));
        show_status(room_label(row) + " replaced");
    };
    if (const int origin = page_origin(calculator).row; origin >= 0) {
        if (rooms[static_cast<std::size_t>(origin)] == room) {
            show_status(room_label(origin) + " is in the project as the page shows it");
            return;
        }
        const QString question =
            "This page holds " + room_label(origin) +
            " of the project, changed since it was opened.\nReplace it with this one? "
            "No adds this one as a new room.";
        if (services.dialogs->ask_yes_no(this, "Replace Room", question, true)) {
            replace(origin);
            tie_page(calculator, origin);
            select_project_rows({origin});
            return;
        }
        page_origin(calculator).row = -1;
    } else if (!room.space_tag.empty()) {
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            if (rooms[i].calculator != room.calculator || rooms[i].space_tag != room.space_tag)
                continue;
            const QString question =
                QString(
                    "The project already holds a %1 room tagged \"%2\" (room %3).\n"
                    "Replace it with this one?")
                    .arg(calculator == Calculator::co2 ? "CO2" : "clean agent",
                         shown(QString::fromStdString(room.space_tag)))
                    .arg(i + 1);
            if (!services.dialogs->ask_yes_no(this, "Replace Room", question)) return;
            replace(static_cast<int>(i));
            select_project_rows({static_cast<int>(i)});
            return;
        }
    }
    const int row = static_cast<int>(rooms.size());
    undo_stack->push(new ProjectEdit(
        "Add Room " + QString::number(row + 1),
        [this, row, room] { insert_project_room(row, room); },
        [this, row] { take_project_room(row); }));
    show_status(room_label(row) + " added to the project");
    select_project_rows({row});
}

void brisaneApp::open_project_room(int row) {
    if (row < 0 || row >= static_cast<int>(current_project->rooms.size())) return;
    const Calculator calculator = current_project->rooms[static_cast<std::size_t>(row)].calculator;
    // Filling the page would drop what was changed on it since its room was opened.
    if (page_edited(calculator) && page_origin(calculator).row != row) {
        const int edited = page_origin(calculator).row;
        const QString question = room_label(edited) + " was changed on the " +
                                 page_title(calculator) +
                                 " page since it was opened.\nPut the changes into the project "
                                 "before opening " +
                                 room_label(row) + "? No drops them.";
        if (services.dialogs->ask_yes_no(this, "Changed Room", question, true) &&
            !apply_page_edits())
            return;
    }
    page(calculator).show_room(current_project->rooms[static_cast<std::size_t>(row)]);
    tie_page(calculator, row);
    show_frame(page_of(calculator));
    page(calculator).calculate();
}

std::vector<int> brisaneApp::selected_project_rows() const {
    std::vector<int> rows;
    if (project_table == nullptr) return rows;
    for (const QModelIndex& index : project_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty() && project_table->currentIndex().isValid())
        rows.push_back(project_table->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void brisaneApp::select_project_rows(const std::vector<int>& rows) {
    if (project_table == nullptr || rows.empty()) return;
    // One range for each run of neighbouring rows: a whole project selected is one.
    QItemSelection selection;
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t last = first;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
        selection.select(project_rows->index(rows[first], 0),
                         project_rows->index(rows[last], ProjectTableModel::column_count - 1));
        first = last + 1;
    }
    project_table->selectionModel()->setCurrentIndex(project_rows->index(rows.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    project_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void brisaneApp::remove_project_room() {
    ensure_project_page();
    const std::vector<int> rows = selected_project_rows();
    if (rows.empty()) return;
    std::vector<ProjectRoom> removed;
    for (int row : rows) removed.push_back(current_project->rooms[static_cast<std::size_t>(row)]);
    const QString what =
        rows.size() == 1 ? room_label(rows.front()) : QString::number(rows.size()) + " rooms";
    undo_stack->push(new ProjectEdit(
        "Remove " + what,
        [this, rows] {
            take_project_rooms(rows);
            const int next =
                std::min(rows.front(), static_cast<int>(current_project->rooms.size()) - 1);
            if (next >= 0) select_project_rows({next});
        },
        [this, rows, removed] {
            insert_project_rooms(rows, removed);
            select_project_rows(rows);
        }));
    show_status(what + " removed");
}

void brisaneApp::move_project_room(int delta) {
    ensure_project_page();
    const int row = project_table->currentIndex().row();
    const int to = row + delta;
    if (row < 0 || to < 0 || to >= static_cast<int>(current_project->rooms.size())) return;
    const QString what = room_label(row) + (delta < 0 ? " moved up" : " moved down");
    undo_stack->push(new ProjectEdit(
        delta < 0 ? "Move Up " + room_label(row) : "Move Down " + room_label(row),
        [this, row, to] {
            swap_project_rooms(row, to);
            select_project_rows({to});
        },
        [this, row, to] {
            swap_project_rooms(row, to);
            select_project_rows({row});
        }));
    show_status(what);
}

// The ties of the pages follow their rooms as rooms come, go and move.
void brisaneApp::insert_project_room(int row, ProjectRoom room) {
    auto& rooms = current_project->rooms;
    rooms.insert(rooms.begin() + row, std::move(room));
    for (PageOrigin* origin : {&fm_origin, &co2_origin})
        if (origin->row >= row) ++origin->row;
    if (project_rows != nullptr) project_rows->room_inserted(row);
    update_modified();
}

ProjectRoom brisaneApp::take_project_room(int row) {
    auto& rooms = current_project->rooms;
    ProjectRoom room = std::move(rooms[static_cast<std::size_t>(row)]);
    rooms.erase(rooms.begin() + row);
    for (PageOrigin* origin : {&fm_origin, &co2_origin}) {
        if (origin->row == row)
            origin->row = -1;  // the page holds a room the project no longer has
        else if (origin->row > row)
            --origin->row;
    }
    if (project_rows != nullptr) project_rows->room_removed(row);
    update_modified();
    return room;
}

std::vector<ProjectRoom> brisaneApp::take_project_rooms(const std::vector<int>& rows) {
    if (rows.size() == 1) return {take_project_room(rows.front())};
    auto& rooms = current_project->rooms;
    std::vector<ProjectRoom> taken;
    std::vector<ProjectRoom> kept;
    taken.reserve(rows.size());
    kept.reserve(rooms.size() - rows.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const bool chosen = next < rows.size() && static_cast<std::size_t>(rows[next]) == i;
        (chosen ? taken : kept).push_back(std::move(rooms[i]));
        next += chosen ? 1 : 0;
    }
    rooms = std::move(kept);
    for (PageOrigin* origin : {&fm_origin, &co2_origin}) {
        if (origin->row < 0) continue;
        const auto before = std::lower_bound(rows.begin(), rows.end(), origin->row);
        const bool gone = before != rows.end() && *before == origin->row;
        origin->row = gone ? -1 : origin->row - static_cast<int>(before - rows.begin());
    }
    if (project_rows != nullptr) project_rows->rooms_removed(rows);
    update_modified();
    return taken;
}

void brisaneApp::insert_project_rooms(const std::vector<int>& rows,
                                      std::vector<ProjectRoom> inserted) {
    if (rows.size() == 1) return insert_project_room(rows.front(), std::move(inserted.front()));
    auto& rooms = current_project->rooms;
    const std::size_t total = rooms.size() + inserted.size();
    std::vector<ProjectRoom> merged;
    merged.reserve(total);
    std::size_t next = 0;
    std::size_t old = 0;
    while (merged.size() < total) {
        const bool chosen =
            next < rows.size() && static_cast<std::size_t>(rows[next]) == merged.size();
        merged.push_back(std::move(chosen ? inserted[next++] : rooms[old++]));
    }
    rooms = std::move(merged);
    // Each room inserted at or before a page's room moves it on by one.
    for (PageOrigin* origin : {&fm_origin, &co2_origin})
        for (int row : rows)
            if (origin->row >= 0 && origin->row >= row) ++origin->row;
    if (project_rows != nullptr) project_rows->rooms_inserted(rows);
    update_modified();
}

void brisaneApp::set_project_room(int row, ProjectRoom room) {
    current_project->rooms[static_cast<std::size_t>(row)] = std::move(room);
    if (project_rows != nullptr) project_rows->room_changed(row);
    update_modified();
}

void brisaneApp::swap_project_rooms(int a, int b) {
    auto& rooms = current_project->rooms;
    std::swap(rooms[static_cast<std::size_t>(a)], rooms[static_cast<std::size_t>(b)]);
    for (PageOrigin* origin : {&fm_origin, &co2_origin}) {
        if (origin->row == a)
            origin->row = b;
        else if (origin->row == b)
            origin->row = a;
    }
    if (project_rows != nullptr) project_rows->rooms_swapped(a, b);
    update_modified();
}

void brisaneApp::set_project_name(const std::string& name) {
    current_project->name = name;
    const QString text = QString::fromStdString(name);
    // Typing has already put it there; an undo or a redo has not.
    if (project_name->text() != text) project_name->setText(text);
}

void brisaneApp::set_project_details(const ProjectDetails& details) {
    current_project->details = details;
}

void brisaneApp::edit_project_details() {
    const auto edited = services.dialogs->ask_project_details(this, current_project->details);
    if (!edited || *edited == current_project->details) return;
    undo_stack->push(new ProjectEdit(
        "Edit Project Details", [this, after = *edited] { set_project_details(after); },
        [this, before = current_project->details] { set_project_details(before); }));
    show_status("Project details changed");
}

void brisaneApp::refresh_project_table() {
    // A page not built yet fills itself from the project when it is.
    if (project_table == nullptr) return;
    project_rows->reset();
    update_project_buttons();
}

void brisaneApp::update_project_buttons() {
    if (project_table == nullptr) return;
    const bool has_rooms = !current_project->rooms.empty();
    for (QPushButton* button :
         {project_open_btn, project_remove_btn, project_up_btn, project_down_btn})
        button->setEnabled(has_rooms);
    for (QAction* action : project_table->actions()) action->setEnabled(has_rooms);
    project_report_btn->setEnabled(has_rooms && !project_export_);
    project_hint->setVisible(!has_rooms);
    project_totals->setText(
        has_rooms ? QString::fromStdString(
                        format_project_totals(project_rows->totals(), current_project->units))
                  : QString());
}

void brisaneApp::generate_project_report() {
    if (project_export_ || current_project->rooms.empty()) return;
    ensure_project_page();
    const QString initial_name = QString::fromStdString(default_report_file_name("Project"));
    const QString chosen =
        services.dialogs->ask_save_path(this, initial_name, "pdf", "PDF files (*.pdf)");
    if (chosen.isEmpty()) return;

    ProjectReportRequest request;
    request.project = *current_project;
    request.project.name = to_utf8(project_name->text());
    request.logo_path = asset_path("logo.png");
    request.clock = services.local_clock;

    project_report_btn->setEnabled(false);
    project_progress->setRange(0, static_cast<int>(current_project->rooms.size()));
    project_progress->setValue(0);
    // A short export finishes before anyone could read a bar; a long one shows it.
    QTimer::singleShot(project_progress_delay_ms, project_progress, [this] {
        if (project_export_) project_progress->show();
    });
    const std::filesystem::path target(chosen.toStdU16String());
    project_export_ = std::make_unique<ProjectExport>(
        this, target, std::move(request),
        [this](std::size_t done, std::size_t) {
            project_progress->setValue(static_cast<int>(done));
        },
        [this, target](const Outcome<std::monostate>& written) {
            project_export_.reset();
            project_progress->hide();
            project_report_btn->setEnabled(!current_project->rooms.empty());
            if (written) {
                services.dialogs->file_used(QString::fromStdU16String(target.u16string()));
                show_status("Report written to " + QString::fromStdU16String(target.u16string()));
                services.dialogs->show_info(this, "Success", "PDF Exported Successfully");
            } else
                show_error("Failed to export PDF: " + written.message());
        });
}

void brisaneApp::update_modified() {
    if (undo_stack == nullptr) return;  // the window is being taken down
    project_modified = !undo_stack->isClean() || page_edited(Calculator::clean_agent) ||
                       page_edited(Calculator::co2);
    update_window_title();
}

void brisaneApp::update_window_title() {
    if (project_path.empty() && !project_modified) {
        setWindowTitle(kWindowTitle);
        return;
    }
    const QString name =
        project_path.empty() ? QString("Untitled") : QFileInfo(project_path).fileName();
    setWindowTitle(name + (project_modified ? "*" : "") + " - " + kWindowTitle);
}

bool brisaneApp::confirm_unsaved_changes() {
    if (!project_modified) return true;
    const QString name = project_path.empty()
                             ? QString("The new project")
                             : "\"" + shown(QFileInfo(project_path).fileName()) + "\"";
    QString text = name + " has unsaved changes.";
    for (const Calculator calculator : kCalculators)
        if (page_edited(calculator))
            text += " " + room_label(page_origin(calculator).row) + " was changed on the " +
                    page_title(calculator) + " page.";
    switch (services.dialogs->ask_unsaved_changes(this, text + " Save them before going on?")) {
        case UnsavedChoice::save:
            return apply_page_edits() && project_save();
        case UnsavedChoice::discard:
            return true;
        case UnsavedChoice::cancel:
            return false;
    }
    return false;
}

bool brisaneApp::apply_page_edits() {
    for (const Calculator calculator : kCalculators) {
        if (!page_edited(calculator)) continue;
        const int row = page_origin(calculator).row;
        ProjectRoom room = page_room(calculator);
        if (const auto computed = compute_room(room, current_project->units); !computed) {
            show_error(computed.message());
            return false;
        }
        ProjectRoom before = current_project->rooms[static_cast<std::size_t>(row)];
        undo_stack->push(new ProjectEdit(
            "Replace " + room_label(row), [this, row, room] { set_project_room(row, room); },
            [this, row, before = std::move(before)] { set_project_room(row, before); }));
        tie_page(calculator, row);
    }
    return true;
}

void brisaneApp::take_project(Project project, std::filesystem::path path,
                              std::vector<RoomRow>* rows) {
    *current_project = std::move(project);
    project_path = std::move(path);
    fm_origin.row = co2_origin.row = -1;
    project_name->setText(QString::fromStdString(current_project->name));
    undo_stack->clear();
    // A project has one unit system: the pages show their figures in it.
    pages_in_project_units();
    if (rows != nullptr && project_rows != nullptr) {
        project_rows->reset(std::move(*rows));
        update_project_buttons();
    } else {
        refresh_project_table();
    }
    update_modified();
}

void brisaneApp::project_new() {
    if (project_load_ || !confirm_unsaved_changes()) return;
    take_project(Project{}, {});
    reset_pages();
    update_modified();
    show_status("New project");
}

void brisaneApp::project_open() {
    if (project_load_ || !confirm_unsaved_changes()) return;
    const QString chosen = services.dialogs->ask_open_path(this, kProjectFilter);
    if (chosen.isEmpty()) return;
    const std::filesystem::path path(chosen.toStdU16String());
    const QString file_name = QFileInfo(chosen).fileName();
    show_status("Opening " + file_name + "\u2026");
    // Nothing may change the project while the file that replaces it is read.
    setEnabled(false);
    // A small file opens before anyone could read a bar; a large one shows it.
    QTimer::singleShot(project_progress_delay_ms, this, [this] {
        if (project_load_) show_open_progress();
    });
    project_load_ = std::make_unique<ProjectLoad>(
        this, path, [this, path, file_name](Outcome<LoadedProject>& loaded) {
            if (open_progress != nullptr) open_progress->hide();
            project_load_.reset();
            setEnabled(true);
            if (!loaded) {
                show_status({});
                show_error(loaded.message());
                return;
            }
            services.dialogs->file_used(QString::fromStdU16String(path.u16string()));
            ensure_project_page();
            take_project(std::move(loaded.value().project), path, &loaded.value().rows);
            show_frame("project");
            const auto rooms = current_project->rooms.size();
            show_status("Opened " + file_name + ": " + QString::number(rooms) +
                        (rooms == 1 ? " room" : " rooms"));
        });
}

bool brisaneApp::project_save() {
    if (project_path.empty()) return project_save_as();
    return write_project_file(project_path);
}

bool brisaneApp::project_save_as() {
    const QString initial =
        project_path.empty()
            ? (project_name->text().isEmpty() ? "Project" : project_name->text()) + ".brisane"
            : QFileInfo(project_path).fileName();
    const QString chosen =
        services.dialogs->ask_save_path(this, initial, "brisane", kProjectFilter);
    if (chosen.isEmpty()) return false;
    return write_project_file(std::filesystem::path(chosen.toStdU16String()));
}

bool brisaneApp::write_project_file(const std::filesystem::path& path) {
    current_project->name = to_utf8(project_name->text());
    const auto saved = save_project(path, *current_project);
    if (!saved) {
        show_error(saved.message());
        return false;
    }
    services.dialogs->file_used(QString::fromStdU16String(path.u16string()));
    project_path = path;
    undo_stack->setClean();
    update_modified();
    show_status("Saved " + QFileInfo(path).fileName());
    return true;
}

void brisaneApp::project_quit() {
    close();
}

void brisaneApp::show_status(const QString& text) {
    status_line->setText(text);
    status_line->setToolTip(text);  // whole, where the line is too short for it
}

void brisaneApp::closeEvent(QCloseEvent* event) {
    if (confirm_unsaved_changes())
        event->accept();
    else
        event->ignore();
}

}  // namespace brisane
