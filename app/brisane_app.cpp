#include "app/brisane_app.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyleOptionMenuItem>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QUndoStack>
#include <QVBoxLayout>

#include "app/clean_agent_page.hpp"
#include "app/co2_page.hpp"
#include "app/field_help.hpp"
#include "app/icon_file.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/project_export.hpp"
#include "app/project_load.hpp"
#include "app/project_page.hpp"
#include "app/update_panel.hpp"
#include "app/theme.hpp"
#include "co2/co2_calc.hpp"
#include "core/number.hpp"
#include "core/resource_folder.hpp"
#include "core/shown_text.hpp"
#include "core/version.hpp"
#include "project/project.hpp"

namespace brisane {

brisaneApp::brisaneApp(Services services_in)
    : QWidget(nullptr),
      co2_factors(co2_factor_table()),
      deep_seated_factors(deep_seated_table()),
      services(std::move(services_in)) {
    setObjectName("brisaneApp");
    // Before anything is read from the installation: it may be half way through an update.
    repair_interrupted_update();
    setWindowTitle("Brisane Design Tool (NFPA Edition)");
    resize(900, 850);
    vcmd = new NumericRule(this);
    vcmd->setObjectName("vcmd");
    vcmd_signed = new NumericRule(this, validate_signed_numbers);
    vcmd_signed->setObjectName("vcmd_signed");
    setup_main_layout();
    // A missing or unreadable icon leaves the toolkit's own, silently.
    const QIcon icon = icon_of(read_icon_file(asset_path("logo.ico")));
    if (!icon.isNull() && !icon.availableSizes().isEmpty()) setWindowIcon(icon);
}

brisaneApp::~brisaneApp() {
    // Its last signals would reach a window whose members are already gone.
    delete project_page_;
    project_page_ = nullptr;
}

void brisaneApp::setup_main_layout() {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);

    nav_frame = new QFrame(this);
    nav_frame->setObjectName("nav_frame");
    nav_frame->setFixedWidth(230);
    fill_background(nav_frame, PANEL_COLOUR);
    grid->addWidget(nav_frame, 0, 0);
    nav_layout = new QVBoxLayout(nav_frame);
    nav_layout->setContentsMargins(0, 0, 0, 0);
    nav_layout->setSpacing(0);

    auto* title = new QLabel("Vandrel\nV1.0.0", nav_frame);
    title->setObjectName("nav_title");
    title->setFont(ui_font("Arial", 20, true));
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(10, 0, 10, 0);
    stack(nav_layout, title, 30, 30);

    btn_fm = add_page_button("Clean Agent Systems", "btn_fm", "fm");
    btn_co2 = add_page_button("CO2 System", "btn_co2", "co2");
    btn_project = add_page_button("Project", "btn_project", "project");

    auto* project_label = new QLabel("Project Name", nav_frame);
    project_label->setObjectName("project_label");
    stack(nav_layout, project_label, 50, 0);

    project_name = new QLineEdit(nav_frame);
    project_name->setObjectName("project_name");
    project_name->setFixedWidth(160);
    keep_whole_text(project_name);
    project_name->setMinimumHeight(CONTROL_HEIGHT);
    caption_field(project_label, project_name);
    stack(nav_layout, project_name, 0, 0);
    apply_field_tooltips(nav_frame);

    CURRENT_VERSION = std::string(brisane::CURRENT_VERSION);
    UPDATE_URL = services.update.manifest_url;

    ver_label = new QLabel(QString::fromStdString("Version: " + CURRENT_VERSION), nav_frame);
    ver_label->setObjectName("ver_label");
    ver_label->setFont(ui_font("Segoe UI", 11));
    stack(nav_layout, ver_label, 10, 0);

    // The update area: filled and shown only when a newer version is announced.
    update_panel_ = new UpdatePanel(*nav_frame, *nav_layout, *ver_label);
    connect(update_panel_, &UpdatePanel::update_pressed, this, [this] { start_update(); });
    nav_layout->addStretch(1);

    if (!UPDATE_URL.empty()) check_for_updates();

    // The page area scrolls rather than forcing the window past its size when a
    // page is taller or wider than the space it has.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("page_scroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Tab goes from the panel straight to the page's first control: the area itself
    // is no stop, and it scrolls to whatever control takes the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    quiet_scroll_bars(scroll);
    grid->addWidget(scroll, 0, 1);
    container = new QWidget(scroll);
    container->setObjectName("container");
    scroll->setWidget(container);
    page_grid_ = new QGridLayout(container);
    page_grid_->setContentsMargins(20, 20, 20, 20);
    // The project first: the pages tell it of their every change.
    setup_project_page();
    setup_fm_ui(container);
    build_file_menu(grid);
    // The CO2 page is hidden at start: it is made at the main loop's first turn, once the
    // window is on the screen, or before that by whatever reads or shows it first.
    post([this] { ensure_co2_page(); });

    show_frame("fm");
    // Typing goes to the first field from the start.
    fm_page_->findChild<QWidget*>("space_tag_fm")->setFocus(Qt::OtherFocusReason);
    // One Enter binding for the whole window, whatever has the focus inside it.
    qApp->installEventFilter(this);
}

void brisaneApp::build_file_menu(QGridLayout* grid) {
    auto* bar = new QMenuBar(this);
    bar->setObjectName("menu_bar");
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("file_menu");
    const auto add = [&](QAction*& action, const QString& text, const char* name, QKeySequence keys,
                         auto slot) {
        action = file->addAction(text);
        action->setObjectName(name);
        action->setShortcut(keys);
        // Shortcuts work wherever the focus is in the window, also with the menu closed.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    add(new_action, "&New Project", "new_action", QKeySequence(Qt::CTRL | Qt::Key_N),
        [this] { project_new(); });
    add(open_action, "&Open\u2026", "open_action", QKeySequence(Qt::CTRL | Qt::Key_O),
        [this] { project_open(); });
    add(save_action, "&Save", "save_action", QKeySequence(Qt::CTRL | Qt::Key_S),
        [this] { project_save(); });
    add(save_as_action, "Save &As\u2026", "save_as_action",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [this] { project_save_as(); });
    file->addSeparator();
    add(details_action, "Project &Details\u2026", "details_action", QKeySequence(),
        [this] { edit_project_details(); });
    file->addSeparator();
    add(export_action, "&Export Report\u2026", "export_action", QKeySequence(Qt::CTRL | Qt::Key_E),
        [this] { export_page_on_view(); });
    add(project_report_action, "&Project Report\u2026", "project_report_action", QKeySequence(),
        [this] { project_page_->generate_report(); });
    file->addSeparator();
    add(quit_action, "&Quit", "quit_action", QKeySequence(Qt::CTRL | Qt::Key_Q),
        [this] { project_quit(); });
    build_edit_menu(bar);
    build_view_menu(bar);
    build_units_menu(bar);
    build_help_menu(bar);
    grid->setMenuBar(build_status_line(bar));
    build_units_label(status_line->parentWidget());
    show_units();
}

// The pages by key: Ctrl+1, Ctrl+2, Ctrl+3, as the navigation buttons show them.
void brisaneApp::build_view_menu(QMenuBar* bar) {
    QMenu* view = bar->addMenu("&View");
    view->setObjectName("view_menu");
    const std::pair<const char*, const char*> pages[] = {
        {"&Clean Agent Systems", "fm"}, {"C&O2 System", "co2"}, {"&Project", "project"}};
    int number = 1;
    for (const auto& [text, key] : pages) {
        QAction* action = view->addAction(text);
        action->setObjectName(QString("show_") + key + "_action");
        action->setShortcut(QKeySequence(Qt::CTRL | (Qt::Key_0 + number++)));
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this,
                [this, page = std::string(key)] { show_frame(page); });
    }
}

void brisaneApp::build_edit_menu(QMenuBar* bar) {
    QMenu* edit = bar->addMenu("&Edit");
    edit->setObjectName("edit_menu");
    QUndoStack& undo_stack = project_page_->undo_stack();
    undo_action = undo_stack.createUndoAction(this, "&Undo");
    undo_action->setObjectName("undo_action");
    undo_action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    redo_action = undo_stack.createRedoAction(this, "&Redo");
    redo_action->setObjectName("redo_action");
    redo_action->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // Run after the stack's own step, so the other side's text is the step just taken.
    connect(undo_action, &QAction::triggered, this,
            [this] { show_status("Undone: " + project_page_->undo_stack().redoText()); });
    connect(redo_action, &QAction::triggered, this,
            [this] { show_status("Redone: " + project_page_->undo_stack().undoText()); });
    for (QAction* action : {undo_action, redo_action}) {
        // With the menu closed too; a field with the focus takes Ctrl+Z for its own
        // typing first, as a text field does everywhere.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        edit->addAction(action);
    }
}

namespace {

// A line that shows as much of its text as fits, with an ellipsis where it is cut; text()
// stays whole, and the status line gives it as its tooltip.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, area.width()));
    }
};

// The rest of the menus' row, drawn as the menu bar draws the space after its menus.
class MenuBarRest : public QWidget {
  public:
    MenuBarRest(QMenuBar* bar, QWidget* parent) : QWidget(parent), bar_(bar) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QStyleOptionMenuItem option;
        option.palette = bar_->palette();
        option.state = QStyle::State_None;
        option.menuItemType = QStyleOptionMenuItem::EmptyArea;
        option.checkType = QStyleOptionMenuItem::NotCheckable;
        option.rect = rect();
        option.menuRect = rect();
        bar_->style()->drawControl(QStyle::CE_MenuBarEmptyArea, &option, &painter, bar_);
    }

  private:
    QMenuBar* bar_;
};

}  // namespace

// What the last action did, in one line to the right of the menus: it takes no height
// from the pages and no width from the menus, which always show whole.
QWidget* brisaneApp::build_status_line(QMenuBar* bar) {
    auto* row = new QWidget(this);
    row->setObjectName("menu_row");
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(0);
    bar->setParent(row);
    row_layout->addWidget(bar, 0);
    auto* area = new MenuBarRest(bar, row);
    area->setObjectName("status_area");
    auto* status_row = new QHBoxLayout(area);
    status_row->setContentsMargins(10, 0, 10, 0);
    status_row->setSpacing(10);
    status_line = new ElidedLabel(area);
    status_line->setObjectName("status_line");
    status_line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_line->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    status_row->addWidget(status_line, 1);
    area->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row_layout->addWidget(area, 1);
    // The row is the menu bar's own colour across the window's width.
    row->setAutoFillBackground(true);
    QPalette palette = row->palette();
    palette.setColor(QPalette::Window, bar->palette().color(QPalette::Window));
    row->setPalette(palette);
    return row;
}

// Built the first time a file takes long to read: nothing of it is on view before.
void brisaneApp::show_open_progress(bool shown) {
    if (!shown) {
        if (open_progress != nullptr) open_progress->hide();
        return;
    }
    if (open_progress == nullptr) {
        QWidget* area = status_line->parentWidget();
        open_progress = new QProgressBar(area);
        open_progress->setObjectName("open_progress");
        open_progress->setRange(0, 0);  // a file is read in one go: busy, not a fraction
        open_progress->setFixedSize(120, 12);
        open_progress->setTextVisible(false);
        area->layout()->addWidget(open_progress);
    }
    open_progress->show();
}

void brisaneApp::setup_fm_ui(QWidget* area) {
    fm_page_ = new CleanAgentPage({vcmd, vcmd_signed}, *services.dialogs, area);
    add_page("fm", *fm_page_);
}

// The project's page stands empty until it is first needed; the project, its undo stack and
// its actions are there from the start.
void brisaneApp::setup_project_page() {
    ProjectShell shell;
    shell.page = [this](Calculator calculator) -> CalculatorPage& { return page(calculator); };
    shell.show_frame = [this](const std::string& key) { show_frame(key); };
    shell.show_status = [this](const QString& text) { show_status(text); };
    shell.set_reading = [this](bool reading) { setEnabled(!reading); };
    shell.show_reading_progress = [this](bool shown) { show_open_progress(shown); };
    project_page_ = new ProjectPage(std::move(shell), services, *project_name, container);
    project_page_->hide();
    connect(project_page_, &ProjectPage::state_changed, this, [this] { update_window_title(); });
    connect(project_page_, &ProjectPage::units_changed, this, [this] { show_units(); });
    add_page("project", *project_page_);
}

void brisaneApp::setup_co2_ui(QWidget* area) {
    co2_page_ = new Co2Page(deep_seated_factors, {vcmd, vcmd_signed}, *services.dialogs, area);
    // Made after the window is shown: it stays hidden until its button shows it.
    co2_page_->hide();
    add_page("co2", *co2_page_);
}

void brisaneApp::ensure_co2_page() {
    if (co2_page_ == nullptr) setup_co2_ui(container);
}

// Every page stands in the container's one cell, at its top left, as large as it needs.
void brisaneApp::add_page(const std::string& key, QWidget& page) {
    frames.emplace_back(key, &page);
    page_grid_->addWidget(&page, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    if (auto* calculator = qobject_cast<CalculatorPage*>(&page)) watch_page(*calculator);
    // Every field says what it takes when pointed at, and what it refused when it beeps.
    apply_field_tooltips(&page);
    for (NumericEntry* field : page.findChildren<NumericEntry*>())
        connect(field, &NumericEntry::refused, this, &brisaneApp::show_status);
    use_extra_space();
}

void brisaneApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    use_extra_space();
}

// Up to the designed 900 x 850 nothing moves: the form keeps its place and sizes.
void brisaneApp::use_extra_space() {
    if (page_grid_ == nullptr) return;
    constexpr int kDesignedWidth = 900;
    constexpr int kDesignedHeight = 850;
    const int extra_width = std::max(0, width() - kDesignedWidth);
    const int extra_height = std::max(0, height() - kDesignedHeight);
    page_grid_->setContentsMargins(20 + extra_width / 2, 20, 20, 20);
    for (const auto& [key, page] : frames)
        if (auto* calculator = qobject_cast<CalculatorPage*>(page))
            calculator->set_extra_height(extra_height);
    auto* project_table =
        project_page_ ? project_page_->findChild<QTableView*>("project_table") : nullptr;
    if (project_table != nullptr) {
        // The table's height as its page built it, kept the first time.
        QVariant designed = project_table->property("designed_height");
        if (!designed.isValid()) {
            designed = project_table->minimumHeight();
            project_table->setProperty("designed_height", designed);
        }
        project_table->setFixedHeight(designed.toInt() + extra_height);
    }
}

QWidget* brisaneApp::frame(const std::string& key) const {
    for (const auto& [name, page] : frames)
        if (name == key) return page;
    return nullptr;
}

CalculatorPage& brisaneApp::page(Calculator calculator) {
    if (calculator == Calculator::clean_agent) return *fm_page_;
    ensure_co2_page();
    return *co2_page_;
}

QPushButton* brisaneApp::add_page_button(const QString& text, const char* object_name,
                                         const std::string& key) {
    auto* button = new QPushButton(text, nav_frame);
    button->setObjectName(object_name);
    button->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    mark_when_checked(button);
    // A click on the marked button would uncheck it; showing its page marks it again.
    connect(button, &QPushButton::clicked, this, [this, key] { show_frame(key); });
    page_buttons.emplace_back(key, button);
    stack(nav_layout, button, 10, 10);
    return button;
}

void brisaneApp::show_frame(const std::string& name) {
    if (name == "project") project_page_->ensure_built();
    if (name == "co2") ensure_co2_page();
    for (const auto& [key, page] : frames) page->hide();
    if (QWidget* page = frame(name)) page->show();
    for (const auto& [key, button] : page_buttons) button->setChecked(key == name);
    // Typing goes on in the page just shown.
    if (auto* calculator = qobject_cast<CalculatorPage*>(frame(name)))
        calculator->focus_first_field();
    else if (name == "project") {
        use_extra_space();  // the table is built the first time its page shows
        if (auto* table = project_page_->findChild<QTableView*>("project_table"))
            table->setFocus(Qt::OtherFocusReason);
    }
}

void brisaneApp::universal_enter_handler() {
    if (fm_page_->isVisible()) {
        run_fm_calc();
    } else if (co2_page_ != nullptr && co2_page_->isVisible()) {
        run_co2_calc();
    } else {
        project_page_->enter_pressed();
    }
}

void brisaneApp::ensure_project_page() {
    project_page_->ensure_built();
}

void brisaneApp::add_to_project(Calculator calculator) {
    project_page_->add_room(calculator);
}

void brisaneApp::open_project_room(int row) {
    project_page_->open_room(row);
}

void brisaneApp::refresh_project_table() {
    project_page_->refresh_table();
}

void brisaneApp::project_new() {
    project_page_->new_project();
}

void brisaneApp::project_open() {
    project_page_->open_project();
}

bool brisaneApp::project_save() {
    return project_page_->save();
}

bool brisaneApp::project_save_as() {
    return project_page_->save_as();
}

void brisaneApp::project_quit() {
    close();
}

void brisaneApp::edit_project_details() {
    project_page_->edit_details();
}

bool brisaneApp::confirm_unsaved_changes() {
    return project_page_->confirm_unsaved_changes();
}

ProjectRoom brisaneApp::page_room(Calculator calculator) {
    return page(calculator).room();
}

// Any change of a page's inputs may make it differ from the room it was opened from.
void brisaneApp::watch_page(CalculatorPage& page) {
    const Calculator calculator = page.calculator();
    connect(&page, &CalculatorPage::inputs_changed, project_page_, &ProjectPage::page_changed);
    connect(&page, &CalculatorPage::export_requested, this,
            [this, calculator] { export_page_result(calculator); });
    connect(&page, &CalculatorPage::add_requested, this,
            [this, calculator] { add_to_project(calculator); });
}

void brisaneApp::update_window_title() {
    const QString title = "Brisane Design Tool (NFPA Edition)";
    const bool modified = project_page_->modified();
    const std::filesystem::path& path = project_page_->path();
    if (path.empty() && !modified) {
        setWindowTitle(title);
        return;
    }
    const QString name = path.empty() ? QString("Untitled") : QFileInfo(path).fileName();
    setWindowTitle(name + (modified ? "*" : "") + " - " + title);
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

void brisaneApp::co2_type_action(const QString& selected_options) {
    ensure_co2_page();
    co2_page_->co2_type_action(selected_options);
}

void brisaneApp::update_fm_inputs() {
    fm_page_->update_fm_inputs();
}

void brisaneApp::run_fm_calc() {
    fm_page_->calculate();
}

void brisaneApp::run_co2_calc() {
    page(Calculator::co2).calculate();
}

bool brisaneApp::result_out_of_date(Calculator calculator) {
    return page(calculator).result_out_of_date();
}

void brisaneApp::export_page_result(Calculator calculator) {
    if (!page(calculator).record()) {
        if (!services.dialogs->ask_yes_no(
                this, "No Result",
                "This page has no result yet. Export a report without a calculation?"))
            return;
    } else if (result_out_of_date(calculator) &&
               !services.dialogs->ask_yes_no(this, "Out-of-Date Result",
                                             "The inputs have changed since the last calculation. "
                                             "Export the last result anyway?"))
        return;
    generate_pdf(calculator);
}

void brisaneApp::export_page_on_view() {
    for (Calculator calculator : {Calculator::clean_agent, Calculator::co2}) {
        if (calculator == Calculator::co2 && co2_page_ == nullptr) continue;
        if (page(calculator).isVisible()) return export_page_result(calculator);
    }
    // On the project page, its report.
    project_page_->generate_report();
}

bool brisaneApp::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QWidget::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != this && !isAncestorOf(widget))) return false;
    // A focused button is pressed, as Space presses it; the fields keep Enter for Calculate.
    if (auto* button = qobject_cast<QPushButton*>(widget); button && button->hasFocus()) {
        if (!key->isAutoRepeat()) button->click();
        return true;
    }
    // Consumed here, so Enter on a focused button or in a text box starts nothing else.
    universal_enter_handler();
    return true;
}

NumericEntry* brisaneApp::create_input(QWidget* parent, const QString& label,
                                       const QString& default_text, NumericRule* rule) {
    return labelled_field(parent, label, default_text, rule != nullptr ? rule : vcmd);
}

std::string brisaneApp::asset_path(const std::string& rel_path) const {
    return (resource_folder() / rel_path).string();
}

bool brisaneApp::validate_numbers(const QString& P) {
    const QByteArray utf8 = P.toUtf8();
    return brisane::validate_numbers(std::string_view(utf8.constData(), utf8.size()));
}

const Co2Factors& brisaneApp::co2_factor_table() {
    static const Co2Factors table = default_co2_factors();
    return table;
}

const DeepSeatedFactors& brisaneApp::deep_seated_table() {
    static const DeepSeatedFactors table = default_deep_seated_factors();
    return table;
}

void brisaneApp::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// A failure's description may quote what was typed or read from a file: shown escaped, so
// that it can neither break its line nor hide or reorder what follows.
void brisaneApp::show_error(const std::string& text) {
    services.dialogs->show_error(this, "Error", QString::fromStdString(escaped(text)));
}

void brisaneApp::show_info(const std::string& title, const std::string& text) {
    services.dialogs->show_info(this, QString::fromStdString(title), QString::fromStdString(text));
}

}  // namespace brisane
