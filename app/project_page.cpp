// The project page and the project's file actions: the rooms of the open project in a
// table, each room taken from or given back to its calculator page, and New, Open,
// Save and Save As with a guard against losing unsaved changes.

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/brisane_app.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/project_export.hpp"
#include "app/theme.hpp"
#include "core/number.hpp"
#include "project/project.hpp"
#include "project/project_file.hpp"
#include "update/shown_text.hpp"

namespace brisane {

namespace {

const QString kWindowTitle = "Brisane Design Tool (NFPA Edition)";
const QString kProjectFilter = "Brisane projects (*.brisane)";

enum Column { number, tag, calculator, hazard, volume, total, cylinders, checks, column_count };

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

Calculator calculator_of(const std::string& page_key) {
    return page_key == "co2" ? Calculator::co2 : Calculator::clean_agent;
}

const char* page_of(Calculator calculator) {
    return calculator == Calculator::co2 ? "co2" : "fm";
}

QTableWidgetItem* cell(const QString& text, Qt::Alignment align = Qt::AlignLeft) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

// The option's position in the calculator's table, or the table's size when it has none.
std::size_t option_index(Calculator calculator, std::string_view key) {
    const auto& options = calculator_form(calculator).options;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (options[i].key == key) return i;
    return options.size();
}

// The most serious design check of a computed room, in its level's word and colour.
QTableWidgetItem* worst_check_cell(const ProjectRoom& room, const RoomRecord& record) {
    const auto room_checks = room_design_checks(room, record);
    if (!room_checks) return cell("");
    const std::optional<CheckLevel> worst = worst_level(room_checks.value());
    if (!worst) return cell("");
    auto* item = cell(from_utf8(level_word(*worst)));
    item->setForeground(level_colour(*worst));
    return item;
}

void select_text(QComboBox* menu, const std::string& text) {
    const int index = menu->findText(QString::fromStdString(text));
    if (index >= 0) menu->setCurrentIndex(index);
}

// A name from outside as a dialog quotes it: escaped, so that it can neither break the
// question's line nor hide or reorder what follows.
QString shown(const QString& text) {
    return QString::fromStdString(escaped(text.toStdString()));
}

}  // namespace

void brisaneApp::setup_project_ui(QWidget* frame) {
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack(column, page_heading(frame, "Project"), 10, 10);

    project_table = new QTableWidget(0, column_count, frame);
    project_table->setObjectName("project_table");
    project_table->setAccessibleName("Rooms");
    project_table->setHorizontalHeaderLabels({"No.", "Space Tag", "Calculator", "Agent / Hazard",
                                              "Vol. (m\u00B3)", "Total (kg)", "Cyl.", "Checks"});
    project_table->verticalHeader()->hide();
    project_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    project_table->setSelectionMode(QAbstractItemView::SingleSelection);
    project_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The arrow keys move between rooms; Tab goes on to the buttons, as nothing in a
    // row can be edited.
    project_table->setTabKeyNavigation(false);
    project_table->setFixedSize(625, 420);
    // One line a room; a long agent or hazard name is cut short, whole in its tooltip.
    project_table->setWordWrap(false);
    project_table->setTextElideMode(Qt::ElideRight);
    QHeaderView* header = project_table->horizontalHeader();
    for (int c : {number, calculator, volume, total, cylinders, checks})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(tag, QHeaderView::Interactive);
    header->resizeSection(tag, 110);
    header->setSectionResizeMode(hazard, QHeaderView::Stretch);
    connect(project_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { open_project_room(row); });
    stack(column, project_table, 10, 10);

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
    project_open_btn = add_button("Open Room", "project_open_btn",
                                  [this] { open_project_room(project_table->currentRow()); });
    project_remove_btn =
        add_button("Remove", "project_remove_btn", [this] { remove_project_room(); });
    project_up_btn = add_button("Move Up", "project_up_btn", [this] { move_project_room(-1); });
    project_down_btn =
        add_button("Move Down", "project_down_btn", [this] { move_project_room(1); });
    stack(column, buttons, 10, 10);

    project_report_btn = action_button(frame, "Project Report", "project_report_btn");
    connect(project_report_btn, &QPushButton::clicked, this, [this] { generate_project_report(); });
    stack(column, project_report_btn, 20, 10);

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
    refresh_project_table();
}

void brisaneApp::ensure_project_page() {
    if (project_table == nullptr) setup_project_ui(frame("project"));
}

// The name belongs to the project from the start, whether or not its page was opened.
void brisaneApp::watch_project_name() {
    connect(project_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        current_project->name = to_utf8(text);
        set_project_modified(true);
    });
}

ProjectRoom brisaneApp::page_room(const std::string& page_key) const {
    ProjectRoom room;
    room.calculator = calculator_of(page_key);
    const auto& options = calculator_form(room.calculator).options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (const auto text = page_field_text(room.calculator, options[i].key))
            room.texts.set(i, *text);
    }
    room.space_tag =
        to_utf8((room.calculator == Calculator::co2 ? space_tag_co2 : space_tag_fm)->text());
    return room;
}

std::optional<std::string> brisaneApp::page_field_text(Calculator calculator,
                                                       std::string_view key) const {
    if (NumericEntry* entry = page_entry(calculator, key)) return to_utf8(entry->text());
    if (key == "occupied") {
        const QCheckBox* box = calculator == Calculator::co2 ? co2_occupied : fm_occupied;
        return std::string(box->isChecked() ? "true" : "false");
    }
    if (calculator == Calculator::clean_agent) {
        if (key == "agent") return to_utf8(agent_type->currentText());
        if (key == "class") return to_utf8(fire_class->currentText());
        return std::nullopt;
    }
    if (key == "hazard") {
        // The page picks a hazard in two steps: the type, then for a deep-seated hazard
        // which one.
        if (co2_type->currentText() == "Surface Fire") return to_utf8(co2_type->currentText());
        return to_utf8(co2_subtype->currentText());
    }
    return std::nullopt;
}

NumericEntry* brisaneApp::page_entry(Calculator calculator, std::string_view key) const {
    const std::pair<std::string_view, NumericEntry*> fm_fields[] = {
        {"length", fm_l},     {"width", fm_w},           {"height", fm_h},
        {"temp", fm_temp},    {"altitude", fm_alt},      {"conc", fm_conc_entry},
        {"safety", s_factor}, {"max_temp", fm_max_temp},
    };
    const std::pair<std::string_view, NumericEntry*> co2_fields[] = {
        {"length", co2_l},
        {"width", co2_w},
        {"height", co2_h},
        {"area", co2_area},
        {"opening_height", co2_height},
    };
    if (calculator == Calculator::clean_agent) {
        for (const auto& [name, entry] : fm_fields)
            if (name == key) return entry;
    } else {
        for (const auto& [name, entry] : co2_fields)
            if (name == key) return entry;
    }
    return nullptr;
}

void brisaneApp::fill_page(const ProjectRoom& room) {
    const auto& options = calculator_form(room.calculator).options;
    const auto given = [&](std::string_view key) -> std::optional<std::string> {
        const std::size_t i = option_index(room.calculator, key);
        if (i < options.size() && room.texts.given(i)) return std::string(room.texts.value(i));
        return std::nullopt;
    };
    // An option the file left out takes the value the page starts with.
    const auto write = [&](std::string_view key, const QString& initial) {
        if (NumericEntry* entry = page_entry(room.calculator, key)) {
            const auto text = given(key);
            entry->write(text ? QString::fromStdString(*text) : initial);
        }
    };
    if (room.calculator == Calculator::clean_agent) {
        space_tag_fm->setText(QString::fromStdString(room.space_tag));
        agent_type->setCurrentIndex(0);
        fire_class->setCurrentIndex(0);
        if (const auto agent = given("agent")) select_text(agent_type, *agent);
        if (const auto f_class = given("class")) select_text(fire_class, *f_class);
        update_fm_inputs();
        for (const auto key : {"length", "width", "height"}) write(key, "");
        write("temp", "20");
        write("altitude", "0");
        write("conc", fm_conc_entry->text());
        write("safety", "10");
        write("max_temp", "");
        fm_occupied->setChecked(given("occupied").value_or("true") != "false");
        return;
    }
    space_tag_co2->setText(QString::fromStdString(room.space_tag));
    const std::string hazard = given("hazard").value_or(std::string(SURFACE_FIRE));
    if (hazard == SURFACE_FIRE) {
        co2_type->setCurrentIndex(0);
    } else {
        co2_type->setCurrentIndex(1);
        select_text(co2_subtype, hazard);
    }
    co2_type_action(co2_type->currentText());
    for (const auto key : {"length", "width", "height"}) write(key, "");
    write("area", "0");
    write("opening_height", "0");
    co2_occupied->setChecked(given("occupied").value_or("true") != "false");
}

void brisaneApp::add_to_project(const std::string& page_key) {
    // The page's own calculation: its summary on success, its error dialog otherwise.
    if (page_key == "co2")
        run_co2_calc();
    else
        run_fm_calc();
    ProjectRoom room = page_room(page_key);
    if (!compute_room(room)) return;

    auto& rooms = current_project->rooms;
    int row = static_cast<int>(rooms.size());
    if (!room.space_tag.empty()) {
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            if (rooms[i].calculator != room.calculator || rooms[i].space_tag != room.space_tag)
                continue;
            const QString question =
                QString(
                    "The project already holds a %1 room tagged \"%2\" (room %3).\n"
                    "Replace it with this one?")
                    .arg(page_key == "co2" ? "CO2" : "clean agent",
                         shown(QString::fromStdString(room.space_tag)))
                    .arg(i + 1);
            if (!services.dialogs->ask_yes_no(this, "Replace Room", question)) return;
            rooms[i] = std::move(room);
            row = static_cast<int>(i);
            break;
        }
    }
    if (row == static_cast<int>(rooms.size())) rooms.push_back(std::move(room));
    set_project_modified(true);
    ensure_project_page();
    refresh_project_table();
    project_table->selectRow(row);
}

void brisaneApp::open_project_room(int row) {
    if (row < 0 || row >= static_cast<int>(current_project->rooms.size())) return;
    const ProjectRoom& room = current_project->rooms[static_cast<std::size_t>(row)];
    fill_page(room);
    show_frame(page_of(room.calculator));
    if (room.calculator == Calculator::co2)
        run_co2_calc();
    else
        run_fm_calc();
}

void brisaneApp::remove_project_room() {
    ensure_project_page();
    const int row = project_table->currentRow();
    auto& rooms = current_project->rooms;
    if (row < 0 || row >= static_cast<int>(rooms.size())) return;
    rooms.erase(rooms.begin() + row);
    set_project_modified(true);
    refresh_project_table();
    if (!rooms.empty()) project_table->selectRow(std::min(row, static_cast<int>(rooms.size()) - 1));
}

void brisaneApp::move_project_room(int delta) {
    ensure_project_page();
    const int row = project_table->currentRow();
    const int to = row + delta;
    auto& rooms = current_project->rooms;
    if (row < 0 || to < 0 || to >= static_cast<int>(rooms.size())) return;
    std::swap(rooms[static_cast<std::size_t>(row)], rooms[static_cast<std::size_t>(to)]);
    set_project_modified(true);
    refresh_project_table();
    project_table->selectRow(to);
}

void brisaneApp::refresh_project_table() {
    // A page not built yet fills itself from the project when it is.
    if (project_table == nullptr) return;
    const auto& rooms = current_project->rooms;
    // Columns sized to their contents would be measured again for every cell set:
    // fill the table first, then measure once.
    QHeaderView* header = project_table->horizontalHeader();
    std::vector<QHeaderView::ResizeMode> modes;
    for (int c = 0; c < column_count; ++c) {
        modes.push_back(header->sectionResizeMode(c));
        header->setSectionResizeMode(c, QHeaderView::Fixed);
    }
    fill_project_table();
    for (int c = 0; c < column_count; ++c)
        header->setSectionResizeMode(c, modes[static_cast<std::size_t>(c)]);
    const bool has_rooms = !rooms.empty();
    for (QPushButton* button :
         {project_open_btn, project_remove_btn, project_up_btn, project_down_btn})
        button->setEnabled(has_rooms);
    project_report_btn->setEnabled(has_rooms && !project_export_);
}

void brisaneApp::fill_project_table() {
    const auto& rooms = current_project->rooms;
    project_table->setRowCount(static_cast<int>(rooms.size()));
    const Qt::Alignment right = Qt::AlignRight;
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        const int row = static_cast<int>(i);
        const ProjectRoom& room = rooms[i];
        const auto record = compute_room(room);
        const RoomFigures figures = record ? room_figures(record.value()) : requested_figures(room);
        project_table->setItem(row, number, cell(QString::number(row + 1), right));
        QTableWidgetItem* tag_cell = cell(QString::fromStdString(room.space_tag));
        tag_cell->setToolTip(tag_cell->text());
        project_table->setItem(row, tag, tag_cell);
        project_table->setItem(row, calculator,
                               cell(room.calculator == Calculator::co2 ? "CO2" : "Clean Agent"));
        const QString what = room.calculator == Calculator::co2
                                 ? from_utf8(figures.hazard)
                                 : from_utf8(figures.system) + ", " + from_utf8(figures.hazard);
        QTableWidgetItem* hazard_cell = cell(what);
        hazard_cell->setToolTip(what);
        project_table->setItem(row, hazard, hazard_cell);
        if (!record) {
            auto* failed = cell("failed");
            failed->setToolTip(QString::fromStdString(record.message()));
            project_table->setItem(row, volume, cell(""));
            project_table->setItem(row, total, failed);
            project_table->setItem(row, cylinders, cell(""));
            continue;
        }
        project_table->setItem(row, volume,
                               cell(from_utf8(format_fixed(figures.volume, 2)), right));
        project_table->setItem(row, total, cell(from_utf8(format_fixed(figures.mass, 2)), right));
        project_table->setItem(row, checks, worst_check_cell(room, record.value()));
        project_table->setItem(
            row, cylinders,
            cell(figures.cylinders ? from_utf8(format_whole(*figures.cylinders)) : QString(),
                 right));
    }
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
    project_export_ = std::make_unique<ProjectExport>(
        this, std::filesystem::path(chosen.toStdU16String()), std::move(request),
        [this](std::size_t done, std::size_t) {
            project_progress->setValue(static_cast<int>(done));
        },
        [this](const Outcome<std::monostate>& written) {
            project_export_.reset();
            project_progress->hide();
            project_report_btn->setEnabled(!current_project->rooms.empty());
            if (written)
                services.dialogs->show_info(this, "Success", "PDF Exported Successfully");
            else
                show_error("Failed to export PDF: " + written.message());
        });
}

void brisaneApp::set_project_modified(bool modified) {
    project_modified = modified;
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
    switch (services.dialogs->ask_unsaved_changes(
        this, name + " has unsaved changes. Save them before going on?")) {
        case UnsavedChoice::save:
            return project_save();
        case UnsavedChoice::discard:
            return true;
        case UnsavedChoice::cancel:
            return false;
    }
    return false;
}

void brisaneApp::take_project(Project project, std::filesystem::path path) {
    *current_project = std::move(project);
    project_path = std::move(path);
    project_name->setText(QString::fromStdString(current_project->name));
    set_project_modified(false);
    refresh_project_table();
}

void brisaneApp::project_new() {
    if (!confirm_unsaved_changes()) return;
    take_project(Project{}, {});
}

void brisaneApp::project_open() {
    if (!confirm_unsaved_changes()) return;
    const QString chosen = services.dialogs->ask_open_path(this, kProjectFilter);
    if (chosen.isEmpty()) return;
    const std::filesystem::path path(chosen.toStdU16String());
    auto loaded = load_project(path);
    if (!loaded) {
        show_error(loaded.message());
        return;
    }
    take_project(std::move(loaded.value()), path);
    show_frame("project");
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
    project_path = path;
    set_project_modified(false);
    return true;
}

void brisaneApp::closeEvent(QCloseEvent* event) {
    if (confirm_unsaved_changes())
        event->accept();
    else
        event->ignore();
}

}  // namespace brisane
