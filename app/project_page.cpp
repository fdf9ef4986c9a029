/*
 * Runs the project page: a table of calculated rooms with its buttons, undo history, PDF report,
 * and file open and save. Rooms arrive from two calculator pages through add_room() and go back
 * through open_room(); for each calculator a PageOrigin ties the page to a row and keeps copies
 * that tell whether either side has changed since. Edits are pushed on the undo stack as pairs of
 * closures over small steps such as insert_room() and take_room(), which change the rooms, then
 * the ties, then the table model. The widgets are built late, so code that may run earlier tests
 * project_table or project_rows for null. While a file is read or a report written, load_ or
 * export_ is set and doubles as the busy flag.
 */
#include "app/project_page.hpp"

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

#include "app/calculator_page.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/project_commands.hpp"
#include "app/project_export.hpp"
#include "app/project_load.hpp"
#include "app/project_table.hpp"
#include "app/services.hpp"
#include "app/theme.hpp"
#include "core/number.hpp"
#include "core/resource_folder.hpp"
#include "core/shown_text.hpp"
#include "project/project.hpp"
#include "project/project_file.hpp"

namespace brisane {

namespace {

const QString kProjectFilter = "Brisane projects (*.brisane)";
const QString kEmptyProjectHint =
    "No rooms yet.\n\nCalculate a room on the Clean Agent or CO2 page and press "
    "\"Add to Project\", or open a project with File > Open.";

// The order counts where both pages are gone through: clean agent comes first in the unsaved
// changes question and in apply_page_edits(), which stops at the first failure.
constexpr Calculator kCalculators[] = {Calculator::clean_agent, Calculator::co2};

// The key of the calculator's page among the window's pages.
const char* page_of(Calculator calculator) {
    return calculator == Calculator::co2 ? "co2" : "fm";
}

QString page_title(Calculator calculator) {
    // A string_view need not end in a zero byte, so its length is handed on with the pointer.
    const std::string_view name = system_type(calculator);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// A name from outside as a dialog quotes it: escaped, so that it can neither break the
// question's line nor hide or reorder what follows.
QString shown(const QString& text) {
    return QString::fromStdString(escaped(text.toStdString()));
}

// Makes an action owned by the table. Being added to the table is what puts it in the context
// menu, lets its shortcut work there, and lets update_buttons() find it through actions(). Without
// keys the shortcut is empty and the action is reached by the menu alone.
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

// Runs once, from ensure_built(). The order matters: the model is set before the columns are
// configured, since a header has no sections without one, and the model's signals are connected
// last, since update_buttons() touches the buttons, the hint, the totals and the report button,
// which must all exist by then.
void ProjectPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    stack(column, page_heading(this, "Project"), 10, 10);

    project_table = new QTableView(this);
    project_table->setObjectName("project_table");
    project_table->setAccessibleName("Rooms");
    // The model works on the same Project object as the page; the edit steps below change the
    // rooms first and then tell it only which rows were affected.
    project_rows = new ProjectTableModel(*project_, project_table);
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
    // The page may be built while hidden or while on view, so the first column widths follow its
    // present state; later showEvent() and hideEvent() switch them.
    fit_columns(isVisible());
    header->setSectionResizeMode(C::tag, QHeaderView::Interactive);
    header->resizeSection(C::tag, 110);
    header->setSectionResizeMode(C::hazard, QHeaderView::Stretch);
    // Takes the row from the clicked index and not from the current one, which the buttons and the
    // menu use.
    connect(project_table, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { open_room(index.row()); });

    // A child of the viewport, so the hint lies over the empty table itself; the layout set on the
    // viewport keeps it centred with 60 pixels free at either side.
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
    // With no current room the index is invalid and its row is -1, which open_room() turns away.
    connect(table_action(project_table, "&Open Room", "table_open_action"), &QAction::triggered,
            this, [this] { open_room(project_table->currentIndex().row()); });
    connect(table_action(project_table, "&Remove", "table_remove_action", QKeySequence::Delete),
            &QAction::triggered, this, [this] { remove_rooms(); });
    connect(table_action(project_table, "Move &Up", "table_up_action",
                         QKeySequence(Qt::CTRL | Qt::Key_Up)),
            &QAction::triggered, this, [this] { move_room(-1); });
    connect(table_action(project_table, "Move &Down", "table_down_action",
                         QKeySequence(Qt::CTRL | Qt::Key_Down)),
            &QAction::triggered, this, [this] { move_room(1); });

    auto* buttons = new QWidget(this);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The lambda captures build()'s locals by reference, which is sound because it is called only
    // within build(); the action itself is copied into the connection and lives on with the
    // button.
    const auto add_button = [&](const QString& text, const char* name, auto action) {
        auto* button = new QPushButton(text, buttons);
        button->setObjectName(name);
        button->setMinimumSize(CONTROL_WIDTH - 30, CONTROL_HEIGHT);
        connect(button, &QPushButton::clicked, this, action);
        row->addWidget(button);
        return button;
    };
    project_open_btn = add_button("Open Room", "project_open_btn",
                                  [this] { open_room(project_table->currentIndex().row()); });
    project_remove_btn = add_button("Remove", "project_remove_btn", [this] { remove_rooms(); });
    project_up_btn = add_button("Move Up", "project_up_btn", [this] { move_room(-1); });
    project_down_btn = add_button("Move Down", "project_down_btn", [this] { move_room(1); });
    stack(column, buttons, 0, 10);

    project_totals = new QLabel(this);
    project_totals->setObjectName("project_totals");
    project_totals->setFont(ui_font("Consolas", 12));
    project_totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
    project_totals->setFixedWidth(625);
    project_totals->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stack(column, project_totals, 0, 0);

    project_report_btn = action_button(this, "Project Report", "project_report_btn");
    connect(project_report_btn, &QPushButton::clicked, this, [this] { generate_report(); });
    stack(column, project_report_btn, 10, 10);

    project_progress = new QProgressBar(this);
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

    // Edits reach the buttons and the totals by way of the model: each step tells the model, and
    // the model's signals bring the rest of the page up to date. An edit therefore need not call
    // update_buttons() itself.
    connect(project_rows, &QAbstractItemModel::modelReset, this, [this] { update_buttons(); });
    connect(project_rows, &QAbstractItemModel::rowsInserted, this, [this] { update_buttons(); });
    connect(project_rows, &QAbstractItemModel::rowsRemoved, this, [this] { update_buttons(); });
    connect(project_rows, &QAbstractItemModel::dataChanged, this, [this] { update_buttons(); });
    // No signal has come for the rooms already in the project, which can have been there before
    // the page was built, so the first state is set by hand.
    update_buttons();
}

// The project and the undo stack exist from here on, though no table does: a rename or an opened
// file must work before the page is first shown. The name field belongs to the caller and is used
// for as long as the page lives.
ProjectPage::ProjectPage(ProjectShell shell, Services& services, QLineEdit& project_name,
                         QWidget* parent)
    : QWidget(parent),
      shell_(std::move(shell)),
      services_(services),
      project_name_(project_name),
      project_(std::make_unique<Project>()) {
    setObjectName("page_project");
    undo_stack_ = new QUndoStack(this);
    undo_stack_->setObjectName("undo_stack");
    // Undoing back to the saved state makes the stack clean again, and with it the project
    // unmodified, unless a calculator page still holds changes.
    connect(undo_stack_, &QUndoStack::cleanChanged, this, [this] { update_modified(); });
    watch_project_name();
}

ProjectPage::~ProjectPage() {
    // Its last signals would reach a page whose members are already gone.
    delete undo_stack_;
    // The null makes update_modified() return at once if anything still calls it during the rest
    // of the teardown.
    undo_stack_ = nullptr;
}

// Nothing on the page is on view at start, so building it then would only delay the window.
void ProjectPage::ensure_built() {
    // project_table is the sign that the page is built: it is null until build() creates it, so a
    // second call does nothing.
    if (project_table == nullptr) build();
}

// Fitting a column to its contents measures the cells of every room, which Qt does again
// at each change of a room, the page on view or not: the calculator pages' Add to
// Project would pay for it in a large project. Hidden, the columns keep their widths;
// shown again, they fit the rooms at once, before the page is drawn.
void ProjectPage::fit_columns(bool on_view) {
    if (project_table == nullptr) return;
    QHeaderView* header = project_table->horizontalHeader();
    using C = ProjectTableModel::Column;
    // Only the columns listed below switch between the two modes. The tag column stays adjustable
    // by hand and the hazard column takes up the remaining width, as build() set them.
    const auto mode = on_view ? QHeaderView::ResizeToContents : QHeaderView::Fixed;
    for (int c : {C::number, C::calculator, C::volume, C::total, C::cylinders, C::checks})
        header->setSectionResizeMode(c, mode);
    // resizeSections is a protected slot of the header, so it is called by name through the meta
    // object. In the same thread the call runs at once, hence the widths are right before the
    // first paint.
    if (on_view) QMetaObject::invokeMethod(header, "resizeSections");
}

void ProjectPage::showEvent(QShowEvent* event) {
    fit_columns(true);
    QWidget::showEvent(event);
}

void ProjectPage::hideEvent(QHideEvent* event) {
    fit_columns(false);
    QWidget::hideEvent(event);
}

// The name belongs to the project from the start, whether or not its page was opened.
void ProjectPage::watch_project_name() {
    // textEdited comes from typing only, not from setText(). That keeps set_name() and
    // replace_project(), which fill the field from code, from pushing a rename of their own.
    connect(&project_name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Pushing a command also runs it, so project_->name follows every edit of the field. The
        // old name is read here, before that happens.
        undo_stack_->push(new RenameProject(project_->name, to_utf8(text),
                                            [this](const std::string& name) { set_name(name); }));
    });
}

// Any change of a page's inputs may make it differ from the room it was opened from,
// or agree with it again.
void ProjectPage::page_changed() {
    update_modified();
}

ProjectPage::PageOrigin& ProjectPage::page_origin(Calculator calculator) {
    return calculator == Calculator::co2 ? co2_origin_ : fm_origin_;
}

// A page counts as edited when either side has moved since tie_page(). The page is compared with
// what it read back just after being filled, not with the project's room, so a difference caused
// by the filling alone is no edit. With no tie, row -1, the function returns before it touches the
// two copies, which may still be null.
bool ProjectPage::page_edited(Calculator calculator) {
    const PageOrigin& origin = page_origin(calculator);
    if (origin.row < 0 || origin.row >= static_cast<int>(project_->rooms.size())) return false;
    // The project's room changed under the page (an undo) or the page's inputs did.
    return project_->rooms[static_cast<std::size_t>(origin.row)] != *origin.room ||
           shell_.page(calculator).room() != *origin.filled;
}

// Records the present state as unchanged. The page must already show the room and the project must
// already hold it, since both copies are taken here; called before show_room(), it would store the
// page's earlier inputs as the starting point. The row has to be a valid one.
void ProjectPage::tie_page(Calculator calculator, int row) {
    PageOrigin& origin = page_origin(calculator);
    origin.row = row;
    origin.room = std::make_unique<ProjectRoom>(project_->rooms[static_cast<std::size_t>(row)]);
    origin.filled = std::make_unique<ProjectRoom>(shell_.page(calculator).room());
    update_modified();
}

void ProjectPage::reset_pages() {
    // The ties are cut before the pages are emptied; otherwise the emptied inputs would differ
    // from the stored copies and count as edits of the tied rooms.
    fm_origin_.row = co2_origin_.row = -1;
    for (const Calculator calculator : kCalculators) shell_.page(calculator).reset();
}

// Rows count from 0 and labels from 1: row 2 tagged Lab gives Room 3 "Lab", and without a tag just
// Room 3. The room must be in the project at the time, so edits that move or remove it take the
// label first.
QString ProjectPage::room_label(int row) const {
    const std::string& tag = project_->rooms[static_cast<std::size_t>(row)].space_tag;
    const QString number = "Room " + QString::number(row + 1);
    return tag.empty() ? number : number + " \"" + shown(QString::fromStdString(tag)) + "\"";
}

// Ends in one of three ways: the room the page was opened from is replaced, a room with the same
// calculator and tag is replaced, or the room is appended. Nothing is changed if the calculation
// fails or a question is turned down with Cancel, or with No where a matching tag was found.
void ProjectPage::add_room(Calculator calculator) {
    // The page's own calculation: its summary on success, its error dialog otherwise.
    shell_.page(calculator).calculate();
    ProjectRoom room = shell_.page(calculator).room();
    if (!compute_room(room, project_->units)) return;
    ensure_built();

    auto& rooms = project_->rooms;
    // The label is taken before the push and again after it, because the push has already put the
    // new room in place. If a room tagged A is replaced by one tagged B, the undo entry names A
    // and the status line names B.
    const auto replace = [&](int row) {
        const QString label = room_label(row);
        ProjectRoom before = rooms[static_cast<std::size_t>(row)];
        undo_stack_->push(new ProjectEdit(
            "Replace " + label, [this, row, after = room] { set_room(row, after); },
            [this, row, before = std::move(before)] { set_room(row, before); }));
        shell_.show_status(room_label(row) + " replaced");
    };
    // A tie is enough to index the rooms: the steps that insert, remove and swap rooms keep its
    // row in step or set it to -1.
    if (const int origin = page_origin(calculator).row; origin >= 0) {
        // An equal room pushes no command, so the undo history gets no step that changes nothing
        // and the project stays as saved.
        if (rooms[static_cast<std::size_t>(origin)] == room) {
            shell_.show_status(room_label(origin) + " is in the project as the page shows it");
            return;
        }
        const QString question =
            "This page holds " + room_label(origin) +
            " of the project, changed since it was opened.\nReplace it with this one? "
            "No adds this one as a new room.";
        const Answer answer =
            services_.dialogs->ask_yes_no_cancel(window(), "Replace Room", question, true);
        if (answer == Answer::cancel) return;  // Escape too: nothing changes
        if (answer == Answer::yes) {
            replace(origin);
            // Tied again only after the replacement, so that the copies hold the new room and the
            // page no longer counts as changed.
            tie_page(calculator, origin);
            select_rows({origin});
            return;
        }
        // No means the page stops standing for its old room. The tie goes before the push below,
        // whose update_modified() would otherwise still count the page as an edit of that room.
        page_origin(calculator).row = -1;
    } else if (!room.space_tag.empty()) {
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            // Both calculator and tag must agree, so a clean agent room and a CO2 room may share a
            // tag. The first match is the one offered, and an untagged room is not looked up at
            // all.
            if (rooms[i].calculator != room.calculator || rooms[i].space_tag != room.space_tag)
                continue;
            const QString question =
                QString(
                    "The project already holds a %1 room tagged \"%2\" (room %3).\n"
                    "Replace it with this one?")
                    .arg(calculator == Calculator::co2 ? "CO2" : "clean agent",
                         shown(QString::fromStdString(room.space_tag)))
                    .arg(i + 1);
            if (!services_.dialogs->ask_yes_no(window(), "Replace Room", question)) return;
            replace(static_cast<int>(i));
            select_rows({static_cast<int>(i)});
            return;
        }
    }
    // The number of rooms before the push is the index of the new last row. Undo runs in reverse
    // order, so by the time this command is undone the room is at that row again and can be taken
    // by it.
    const int row = static_cast<int>(rooms.size());
    undo_stack_->push(new ProjectEdit(
        "Add Room " + QString::number(row + 1), [this, row, room] { insert_room(row, room); },
        [this, row] { take_room(row); }));
    shell_.show_status(room_label(row) + " added to the project");
    select_rows({row});
}

// Fills the calculator page from the room, ties the two, shows the page and calculates. A row out
// of range is ignored, which covers the -1 of a table with no current room.
void ProjectPage::open_room(int row) {
    if (row < 0 || row >= static_cast<int>(project_->rooms.size())) return;
    const Calculator calculator = project_->rooms[static_cast<std::size_t>(row)].calculator;
    // Filling the page would drop what was changed on it since its room was opened.
    if (page_edited(calculator) && page_origin(calculator).row != row) {
        const int edited = page_origin(calculator).row;
        const QString question = room_label(edited) + " was changed on the " +
                                 page_title(calculator) +
                                 " page since it was opened.\nPut the changes into the project "
                                 "before opening " +
                                 room_label(row) + "? No drops them.";
        // Yes goes through apply_page_edits(), which takes in the changes of both calculator
        // pages, and a room that cannot be computed stops the opening. No carries on, and the
        // filling below overwrites the changes.
        if (services_.dialogs->ask_yes_no(window(), "Changed Room", question, true) &&
            !apply_page_edits())
            return;
    }
    // Filling must come before tying, because tie_page() reads the page back as its reference.
    shell_.page(calculator).show_room(project_->rooms[static_cast<std::size_t>(row)]);
    tie_page(calculator, row);
    shell_.show_frame(page_of(calculator));
    shell_.page(calculator).calculate();
}

// Tells the caller whether the key was used up. With the focus in the table that is so even when
// no room is current and nothing opens.
bool ProjectPage::enter_pressed() {
    if (project_table == nullptr || !project_table->hasFocus()) return false;
    open_room(project_table->currentIndex().row());
    return true;
}

std::vector<int> ProjectPage::selected_rows() const {
    std::vector<int> rows;
    if (project_table == nullptr) return rows;
    for (const QModelIndex& index : project_table->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // With nothing selected the current room stands in, so Remove still has something to act on.
    if (rows.empty() && project_table->currentIndex().isValid())
        rows.push_back(project_table->currentIndex().row());
    // The selection comes in no promised order. take_rooms(), insert_rooms() and select_rows() go
    // through the rows once from the front and rely on them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Expects ascending rows. For 1, 2 and 5 it builds two ranges, 1 to 2 and 5 to 5, each reaching to
// the last column so that whole rows are selected.
void ProjectPage::select_rows(const std::vector<int>& rows) {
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
    // The current index moves without touching the selection, which the next call then replaces in
    // one go. Move and Open act on the current row, so it must be set along with the selection.
    project_table->selectionModel()->setCurrentIndex(project_rows->index(rows.front(), 0),
                                                     QItemSelectionModel::NoUpdate);
    project_table->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ProjectPage::remove_rooms() {
    ensure_built();
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    std::vector<ProjectRoom> removed;
    // The rooms are copied before the push removes them; the copies are what undo puts back.
    for (int row : rows) removed.push_back(project_->rooms[static_cast<std::size_t>(row)]);
    const QString what =
        rows.size() == 1 ? room_label(rows.front()) : QString::number(rows.size()) + " rooms";
    undo_stack_->push(new ProjectEdit(
        "Remove " + what,
        [this, rows] {
            take_rooms(rows);
            // The selection goes to the room that moved into the first gap, or to the last one.
            // Removing rows 3 and 4 of five rooms leaves three, and min(3, 2) selects row 2;
            // removing all of them gives -1 and selects nothing.
            const int next = std::min(rows.front(), static_cast<int>(project_->rooms.size()) - 1);
            if (next >= 0) select_rows({next});
        },
        [this, rows, removed] {
            // insert_rooms() takes its rooms by value, so the copy kept here stays whole and the
            // command can be undone again after a redo.
            insert_rooms(rows, removed);
            select_rows(rows);
        }));
    shell_.show_status(what + " removed");
}

void ProjectPage::move_room(int delta) {
    ensure_built();
    const int row = project_table->currentIndex().row();
    const int to = row + delta;
    // The row is tested as well as the target: with no current room, row is -1 and moving down
    // gives target 0, which would pass alone.
    if (row < 0 || to < 0 || to >= static_cast<int>(project_->rooms.size())) return;
    const QString what = room_label(row) + (delta < 0 ? " moved up" : " moved down");
    // A swap is its own inverse, so undo and redo make the same call and differ only in the row
    // selected afterwards. The labels are built before the push, while the room is still at its
    // old row.
    undo_stack_->push(new ProjectEdit(
        delta < 0 ? "Move Up " + room_label(row) : "Move Down " + room_label(row),
        [this, row, to] {
            swap_rooms(row, to);
            select_rows({to});
        },
        [this, row, to] {
            swap_rooms(row, to);
            select_rows({row});
        }));
    shell_.show_status(what);
}

// The ties of the pages follow their rooms as rooms come, go and move.
void ProjectPage::insert_room(int row, ProjectRoom room) {
    auto& rooms = project_->rooms;
    // Accepts a row from 0 up to the number of rooms, the last of which appends.
    rooms.insert(rooms.begin() + row, std::move(room));
    // A tie at or behind the new row moves on by one: inserting at 2 turns 2 into 3 and leaves 1
    // alone. An untied page, at -1, is below any valid row and stays untied.
    for (PageOrigin* origin : {&fm_origin_, &co2_origin_})
        if (origin->row >= row) ++origin->row;
    if (project_rows != nullptr) project_rows->room_inserted(row);
    update_modified();
}

ProjectRoom ProjectPage::take_room(int row) {
    auto& rooms = project_->rooms;
    ProjectRoom room = std::move(rooms[static_cast<std::size_t>(row)]);
    rooms.erase(rooms.begin() + row);
    for (PageOrigin* origin : {&fm_origin_, &co2_origin_}) {
        // Once cut, the tie is not brought back when undo inserts the room again; the page then
        // stands on its own until a room is opened on it.
        if (origin->row == row)
            origin->row = -1;  // the page holds a room the project no longer has
        else if (origin->row > row)
            --origin->row;
    }
    if (project_rows != nullptr) project_rows->room_removed(row);
    update_modified();
    return room;
}

// Splits the rooms into taken and kept in one pass, where erasing one by one would shift the rest
// each time. The rows must be ascending, distinct and in range. With rooms A to E and rows 1 and 3
// it takes B and D and keeps A, C and E.
std::vector<ProjectRoom> ProjectPage::take_rooms(const std::vector<int>& rows) {
    if (rows.size() == 1) return {take_room(rows.front())};
    auto& rooms = project_->rooms;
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
    for (PageOrigin* origin : {&fm_origin_, &co2_origin_}) {
        if (origin->row < 0) continue;
        // The position found is the number of removed rows ahead of the tied one, and the tie
        // moves back by that many. With rows 1 and 3 removed, a tie at 4 becomes 2, while a tie at
        // 3 is cut.
        const auto before = std::lower_bound(rows.begin(), rows.end(), origin->row);
        const bool gone = before != rows.end() && *before == origin->row;
        origin->row = gone ? -1 : origin->row - static_cast<int>(before - rows.begin());
    }
    if (project_rows != nullptr) project_rows->rooms_removed(rows);
    update_modified();
    return taken;
}

// The inverse of take_rooms(): rows are the positions the rooms have afterwards, ascending, with
// one room for each in the same order. Fewer rooms than rows would read past the end of the list.
void ProjectPage::insert_rooms(const std::vector<int>& rows, std::vector<ProjectRoom> inserted) {
    if (rows.size() == 1) return insert_room(rows.front(), std::move(inserted.front()));
    auto& rooms = project_->rooms;
    const std::size_t total = rooms.size() + inserted.size();
    std::vector<ProjectRoom> merged;
    merged.reserve(total);
    std::size_t next = 0;
    std::size_t old = 0;
    while (merged.size() < total) {
        // The next place to fill is merged.size(), and it takes an inserted room when that place
        // is next in rows, else the next old one. Putting B and D at 1 and 3 into A, C, E gives A,
        // B, C, D, E.
        const bool chosen =
            next < rows.size() && static_cast<std::size_t>(rows[next]) == merged.size();
        merged.push_back(std::move(chosen ? inserted[next++] : rooms[old++]));
    }
    // The ties are then moved row by row in ascending order, each test seeing the shift so far. A
    // tie at 2 with rows 1 and 3 goes to 3 at the first and to 4 at the second.
    rooms = std::move(merged);
    // Each room inserted at or before a page's room moves it on by one.
    for (PageOrigin* origin : {&fm_origin_, &co2_origin_})
        for (int row : rows)
            if (origin->row >= 0 && origin->row >= row) ++origin->row;
    if (project_rows != nullptr) project_rows->rooms_inserted(rows);
    update_modified();
}

void ProjectPage::set_room(int row, ProjectRoom room) {
    // The tie is left as it is: if undo changes a room under its page, the page's stored copy no
    // longer matches and it counts as edited. A caller that puts the page's own inputs here calls
    // tie_page() afterwards.
    project_->rooms[static_cast<std::size_t>(row)] = std::move(room);
    if (project_rows != nullptr) project_rows->room_changed(row);
    update_modified();
}

void ProjectPage::swap_rooms(int a, int b) {
    auto& rooms = project_->rooms;
    std::swap(rooms[static_cast<std::size_t>(a)], rooms[static_cast<std::size_t>(b)]);
    // The else matters: two separate tests would move a tie from the first row to the second and
    // straight back again.
    for (PageOrigin* origin : {&fm_origin_, &co2_origin_}) {
        if (origin->row == a)
            origin->row = b;
        else if (origin->row == b)
            origin->row = a;
    }
    if (project_rows != nullptr) project_rows->rooms_swapped(a, b);
    update_modified();
}

void ProjectPage::set_name(const std::string& name) {
    project_->name = name;
    const QString text = QString::fromStdString(name);
    // Typing has already put it there; an undo or a redo has not.
    if (project_name_.text() != text) project_name_.setText(text);
}

void ProjectPage::set_details(const ProjectDetails& details) {
    // No page widget shows the details, and the undo stack's clean state is what marks the change
    // as unsaved.
    project_->details = details;
}

void ProjectPage::edit_details() {
    const auto edited = services_.dialogs->ask_project_details(window(), project_->details);
    // A cancelled dialog gives no value, and unchanged details add no step to the undo history.
    if (!edited || *edited == project_->details) return;
    undo_stack_->push(new ProjectEdit(
        "Edit Project Details", [this, after = *edited] { set_details(after); },
        [this, before = project_->details] { set_details(before); }));
    shell_.show_status("Project details changed");
}

void ProjectPage::refresh_table() {
    // A page not built yet fills itself from the project when it is.
    if (project_table == nullptr) return;
    project_rows->reset();
    update_buttons();
}

void ProjectPage::update_buttons() {
    if (project_table == nullptr) return;
    const bool has_rooms = !project_->rooms.empty();
    for (QPushButton* button :
         {project_open_btn, project_remove_btn, project_up_btn, project_down_btn})
        button->setEnabled(has_rooms);
    // Disabling the actions also stops their shortcuts, not just the entries of the context menu.
    for (QAction* action : project_table->actions()) action->setEnabled(has_rooms);
    // Rooms may be edited while a report is written, which brings the code here, so the running
    // export has to keep the button off.
    project_report_btn->setEnabled(has_rooms && !export_);
    project_hint->setVisible(!has_rooms);
    project_totals->setText(
        has_rooms ? QString::fromStdString(
                        format_project_totals(project_rows->totals(), project_->units))
                  : QString());
}

void ProjectPage::generate_report() {
    if (export_ || project_->rooms.empty()) return;
    ensure_built();
    const QString initial_name = QString::fromStdString(default_report_file_name("Project"));
    const QString chosen =
        services_.dialogs->ask_save_path(window(), initial_name, "pdf", "PDF files (*.pdf)");
    if (chosen.isEmpty()) return;

    ProjectReportRequest request;
    // The export works on a copy, so rooms changed or removed in the meantime do not reach the
    // report.
    request.project = *project_;
    request.project.name = to_utf8(project_name_.text());
    request.logo_path = (resource_folder() / "logo.png").string();
    request.clock = services_.local_clock;

    project_report_btn->setEnabled(false);
    project_progress->setRange(0, static_cast<int>(project_->rooms.size()));
    project_progress->setValue(0);
    // A short export finishes before anyone could read a bar; a long one shows it.
    QTimer::singleShot(progress_delay_ms_, project_progress, [this] {
        if (export_) project_progress->show();
    });
    // Built from UTF-16, the path keeps letters outside the system's narrow code page on Windows.
    const std::filesystem::path target(chosen.toStdU16String());
    export_ = std::make_unique<ProjectExport>(
        this, target, std::move(request),
        [this](std::size_t done, std::size_t) {
            project_progress->setValue(static_cast<int>(done));
        },
        [this, target](const Outcome<std::monostate>& written) {
            export_.reset();
            project_progress->hide();
            // Not simply switched on: the last room may have been removed during the export.
            project_report_btn->setEnabled(!project_->rooms.empty());
            if (written) {
                services_.dialogs->file_used(QString::fromStdU16String(target.u16string()));
                shell_.show_status("Report written to " +
                                   QString::fromStdU16String(target.u16string()));
                services_.dialogs->show_info(window(), "Success", "PDF Exported Successfully");
            } else
                show_error("Failed to export PDF: " + written.message());
        });
}

void ProjectPage::update_modified() {
    if (undo_stack_ == nullptr) return;  // the page is being taken down
    // Changes that are still only on a calculator page count as unsaved too. The signal goes out
    // even if the value stays the same, so what listens must bear repeats.
    modified_ = !undo_stack_->isClean() || page_edited(Calculator::clean_agent) ||
                page_edited(Calculator::co2);
    emit state_changed();
}

// True means the caller may go on and replace or close the project. The question names each
// calculator page whose room has changes not yet in the project.
bool ProjectPage::confirm_unsaved_changes() {
    if (!modified_) return true;
    const QString name = path_.empty() ? QString("The new project")
                                       : "\"" + shown(QFileInfo(path_).fileName()) + "\"";
    QString text = name + " has unsaved changes.";
    for (const Calculator calculator : kCalculators)
        if (page_edited(calculator))
            text += " " + room_label(page_origin(calculator).row) + " was changed on the " +
                    page_title(calculator) + " page.";
    switch (
        services_.dialogs->ask_unsaved_changes(window(), text + " Save them before going on?")) {
        case UnsavedChoice::save:
            // The page changes go into the project first, since save() writes only what the
            // project holds. A room that fails to compute, a cancelled file dialog or a failed
            // write gives false, and the caller stops.
            return apply_page_edits() && save();
        case UnsavedChoice::discard:
            // Nothing is undone here: discarding only allows the caller to go on.
            return true;
        case UnsavedChoice::cancel:
            return false;
    }
    return false;
}

// Puts the inputs of each edited page into its tied room, as an undo step for each. On a failure
// it stops, but a step already made for the earlier page remains and can be undone.
bool ProjectPage::apply_page_edits() {
    for (const Calculator calculator : kCalculators) {
        if (!page_edited(calculator)) continue;
        const int row = page_origin(calculator).row;
        ProjectRoom room = shell_.page(calculator).room();
        // Computed before the push, so a room that cannot be calculated does not enter the
        // project.
        if (const auto computed = compute_room(room, project_->units); !computed) {
            show_error(computed.message());
            return false;
        }
        ProjectRoom before = project_->rooms[static_cast<std::size_t>(row)];
        undo_stack_->push(new ProjectEdit(
            "Replace " + room_label(row), [this, row, room] { set_room(row, room); },
            [this, row, before = std::move(before)] { set_room(row, before); }));
        // With fresh copies the page no longer counts as edited, so a second call would find
        // nothing to do.
        tie_page(calculator, row);
    }
    return true;
}

// Moves the new project into the existing object, which the table model was built on, instead of
// swapping the pointer. The rows, if given, are figures already computed for these rooms and are
// moved from.
void ProjectPage::replace_project(Project project, std::filesystem::path path,
                                  std::vector<RoomRow>* rows) {
    *project_ = std::move(project);
    path_ = std::move(path);
    // Cut before the undo stack is cleared: clearing can signal a change of its clean state, and
    // update_modified() would then compare the old project's ties with the new rooms.
    fm_origin_.row = co2_origin_.row = -1;
    project_name_.setText(QString::fromStdString(project_->name));
    // The commands hold row numbers and rooms of the old project and must not run on this one. An
    // emptied stack is also clean, so the project starts out unmodified.
    undo_stack_->clear();
    // A project has one unit system: the pages show their figures in it.
    pages_in_project_units();
    // Ready figures go straight into a built table. Otherwise refresh_table() has the model start
    // afresh, or does nothing while there is no table.
    if (rows != nullptr && project_rows != nullptr) {
        project_rows->reset(std::move(*rows));
        update_buttons();
    } else {
        refresh_table();
    }
    update_modified();
}

void ProjectPage::new_project() {
    // A file being read is about to replace the project, so nothing starts until it is done.
    if (load_ || !confirm_unsaved_changes()) return;
    // The empty path makes the next save ask for a name.
    replace_project(Project{}, {});
    reset_pages();
    update_modified();
    shell_.show_status("New project");
}

void ProjectPage::open_project() {
    if (load_ || !confirm_unsaved_changes()) return;
    const QString chosen = services_.dialogs->ask_open_path(window(), kProjectFilter);
    if (chosen.isEmpty()) return;
    const std::filesystem::path path(chosen.toStdU16String());
    const QString file_name = QFileInfo(chosen).fileName();
    shell_.show_status("Opening " + file_name + "\u2026");
    // Nothing may change the project while the file that replaces it is read.
    shell_.set_reading(true);
    // A small file opens before anyone could read a bar; a large one shows it.
    QTimer::singleShot(progress_delay_ms_, this, [this] {
        if (load_) shell_.show_reading_progress(true);
    });
    load_ = std::make_unique<ProjectLoad>(
        this, path, [this, path, file_name](Outcome<LoadedProject>& loaded) {
            shell_.show_reading_progress(false);
            // With load_ empty, New and Open are allowed again.
            load_.reset();
            shell_.set_reading(false);
            // The project is replaced only after a successful read, so on a failure the old one
            // stays with its path and undo history.
            if (!loaded) {
                shell_.show_status({});
                show_error(loaded.message());
                return;
            }
            services_.dialogs->file_used(QString::fromStdU16String(path.u16string()));
            // The page must be built before the project is replaced, because the figures computed
            // by the worker can be handed only to an existing table.
            ensure_built();
            // Unlike new_project(), this does not reset the calculator pages; it only unties them
            // from their old rooms.
            replace_project(std::move(loaded.value().project), path, &loaded.value().rows);
            shell_.show_frame("project");
            const auto rooms = project_->rooms.size();
            shell_.show_status("Opened " + file_name + ": " + QString::number(rooms) +
                               (rooms == 1 ? " room" : " rooms"));
        });
}

// False means that nothing was written, be it a cancelled dialog or a failed write;
// confirm_unsaved_changes() then does not go on.
bool ProjectPage::save() {
    if (path_.empty()) return save_as();
    // An installed example is a template: it is saved under a name of the user's own, in
    // the documents folder, and the installed copy stays as it is.
    if (is_installed_example(path_)) {
        services_.dialogs->start_in_documents();
        return save_as();
    }
    return write_file(path_);
}

bool ProjectPage::save_as() {
    // A project with a file offers that file's name. One without offers its own name, so Hall
    // gives Hall.brisane and an empty field Project.brisane.
    const QString initial =
        path_.empty()
            ? (project_name_.text().isEmpty() ? "Project" : project_name_.text()) + ".brisane"
            : QFileInfo(path_).fileName();
    const QString chosen =
        services_.dialogs->ask_save_path(window(), initial, "brisane", kProjectFilter);
    if (chosen.isEmpty()) return false;
    const std::filesystem::path target(chosen.toStdU16String());
    // Checked here as well as in save(), since an example's file can be picked in the dialog and
    // write_file() itself makes no such test.
    if (is_installed_example(target)) {
        show_error(
            "The example projects stay as installed: save under another name or in another "
            "folder.");
        return false;
    }
    return write_file(target);
}

// The path and the clean mark change only after a successful write, so a failed Save As leaves the
// project with its earlier file and still marked as unsaved.
bool ProjectPage::write_file(const std::filesystem::path& path) {
    project_->name = to_utf8(project_name_.text());
    const auto saved = save_project(path, *project_);
    if (!saved) {
        show_error(saved.message());
        return false;
    }
    services_.dialogs->file_used(QString::fromStdU16String(path.u16string()));
    path_ = path;
    undo_stack_->setClean();
    // Needed besides setClean(), which signals nothing if the stack was clean already. Changes
    // still on a calculator page were not written and keep the project modified.
    update_modified();
    shell_.show_status("Saved " + QFileInfo(path).fileName());
    return true;
}

// A failure's description may quote what was typed or read from a file: shown escaped, so
// that it can neither break its line nor hide or reorder what follows.
void ProjectPage::show_error(const std::string& text) {
    services_.dialogs->show_error(window(), "Error", QString::fromStdString(escaped(text)));
}

}  // namespace brisane
