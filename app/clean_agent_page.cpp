/*
 * Builds the clean agent page and turns its fields into a stored, displayed result. Picking an
 * agent or fire class writes that pair's default design concentration into its field. The
 * Calculate button sends the field texts through the quantity calculation, then the design checks,
 * and only when both succeed replaces the page's record, from which the summary and the list of
 * checks are filled. setup_fm_ui has to run first, since the other two methods use the widgets it
 * creates.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/brisane_app.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/theme.hpp"
#include "clean_agent/clean_agent_calc.hpp"
#include "clean_agent/clean_agent_checks.hpp"
#include "project/project.hpp"

namespace brisane {

namespace {

// The label showing this has no word wrap turned on, so the line breaks and the leading spaces of
// the second Class B line are its whole layout.
const QString kClassDefinitions =
    "Class A Fire: A fire in ordinary combustible materials, such as wood, cloth, paper, rubber, "
    "and many plastics.\n"
    "Class B Fire: A fire in flammable liquids, combustible liquids, petroleum greases, tars, oils,\n"
    "                         oil-based paints, solvents, lacquers, alcohols, and flammable gases.\n"
    "Class C Fire. A fire that involves energized electrical equipment.\n";

}  // namespace

void brisaneApp::setup_fm_ui(QWidget* frame) {
    // A freshly built page has an empty result box, so the text and record of an earlier run must
    // go with it.
    fm_res.clear();
    fm_record.reset();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    stack(column, page_heading(frame, "Clean Agent Calculation (NFPA 2001)"), 10, 10);

    auto* space_frm = page_block(frame, column, "space_frm", 10);
    space_tag_fm = space_tag_row(space_frm, headed_grid(space_frm, "Space Tag :", 20), "space_tag_fm");

    auto* config_f = page_block(frame, column, "config_f", 10);
    // The title takes row 0 across four columns, hence the controls in row 1; the empty column 4
    // gets the stretch and keeps them packed to the left.
    auto* config_grid = headed_grid(config_f, "Agent / Fire Class :", 20);
    auto* agent_label = padded_label(config_f, "Agent:", 15, 5);
    config_grid->addWidget(agent_label, 1, 0, Qt::AlignLeft);
    agent_type = new QComboBox(config_f);
    agent_type->setObjectName("agent_type");
    caption_field(agent_label, agent_type);
    agent_type->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    agent_type->setFixedWidth(175);
    // The entry's text is also what update_fm_inputs and run_fm_calc pass on as the agent's name,
    // so a reworded entry changes what they ask for.
    for (const auto& agent : AGENT_DATA)
        agent_type->addItem(QString::fromUtf8(agent.name.data(), static_cast<int>(agent.name.size())));
    config_grid->addWidget(agent_type, 1, 1, Qt::AlignLeft);
    auto* class_label = padded_label(config_f, "Hazard:", 5, 5);
    config_grid->addWidget(class_label, 1, 2, Qt::AlignLeft);
    fire_class = new QComboBox(config_f);
    fire_class->setObjectName("fire_class");
    caption_field(class_label, fire_class);
    fire_class->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    for (const auto& label : FIRE_CLASSES)
        fire_class->addItem(QString::fromUtf8(label.data(), static_cast<int>(label.size())));
    config_grid->addWidget(fire_class, 1, 3, Qt::AlignLeft);
    config_grid->setColumnStretch(4, 1);
    // activated fires on every pick, also of the entry already shown.
    connect(agent_type, &QComboBox::activated, this, [this] { update_fm_inputs(); });
    // A pick in either menu overwrites a concentration typed by hand. Selections made by code do
    // not fire activated, so such code has to call update_fm_inputs itself.
    connect(fire_class, &QComboBox::activated, this, [this] { update_fm_inputs(); });

    auto* dim_f = page_block(frame, column, "dim_f", 10);
    auto* dim_column = headed_column(dim_f, "Space Dimensions :", 20);
    auto* dim_row = new QWidget(dim_f);
    dim_column->addWidget(dim_row);
    fm_l = create_input(dim_row, "Length (m)");
    fm_w = create_input(dim_row, "Width (m)");
    fm_h = create_input(dim_row, "Height (m)");

    auto* env_f = page_block(frame, column, "env_f", 10);
    auto* env_column = new QVBoxLayout(env_f);
    env_column->setContentsMargins(20, 0, 20, 0);
    env_column->setSpacing(0);  // the fields keep 5 px above and below of their own
    auto* env_row = new QWidget(env_f);
    env_column->addWidget(env_row);
    fm_temp = create_input(env_row, "Min Temp (\u00B0C)", "20", vcmd_signed);
    fm_alt = create_input(env_row, "Altitude (m)", "0");
    fm_conc_entry = create_input(env_row, "Design Conc (%)");
    s_factor = create_input(env_row, "Safety Factor (%)", "10");
    fm_l->setObjectName("fm_l");
    fm_w->setObjectName("fm_w");
    fm_h->setObjectName("fm_h");
    fm_temp->setObjectName("fm_temp");
    fm_alt->setObjectName("fm_alt");
    fm_conc_entry->setObjectName("fm_conc_entry");
    s_factor->setObjectName("s_factor");
    // What the design checks need besides: under the minimum temperature, the
    // maximum, and whether people work in the space.
    auto* checks_row = new QWidget(env_f);
    env_column->addWidget(checks_row);
    fm_max_temp = create_input(checks_row, "Max Temp (\u00B0C)", "", vcmd_signed);
    fm_max_temp->setObjectName("fm_max_temp");
    fm_occupied = occupied_box(checks_row, "fm_occupied");
    fm_occupied->setContentsMargins(10, 0, 0, 5);
    // The cast relies on create_input having given checks_row its horizontal layout. Inserting at
    // count() - 1 puts the box before the layout's last item: with three items it lands at index 2
    // and the old last one moves to 3.
    auto* checks_layout = qobject_cast<QHBoxLayout*>(checks_row->layout());
    checks_layout->insertWidget(checks_layout->count() - 1, fm_occupied, 0, Qt::AlignBottom);

    fm_calc_btn = action_button(frame, "Calculate", "fm_calc_btn");
    connect(fm_calc_btn, &QPushButton::clicked, this, [this] { run_fm_calc(); });
    stack(column, fm_calc_btn, 20, 20);

    fm_res_box = result_box(frame, "fm_res_box", 550, 180);
    fm_res_box->setAccessibleName("Result");
    stack(column, fm_res_box, 10, 10);
    fm_res_stale = make_result_notice("fm", column, fm_res_box);

    fm_pdf_btn = action_button(frame, "Generate PDF", "fm_pdf_btn");
    connect(fm_pdf_btn, &QPushButton::clicked, this,
            [this] { export_page_result("fm"); });
    stack(column, fm_pdf_btn, 20, 10);

    fm_add_btn = action_button(frame, "Add to Project", "fm_add_btn");
    connect(fm_add_btn, &QPushButton::clicked, this, [this] { add_to_project("fm"); });
    stack(column, fm_add_btn, 0, 20);

    fm_checks = checks_list(frame, column, "fm_checks", 550);

    class_def = new QLabel(kClassDefinitions, frame);
    class_def->setObjectName("class_def");
    class_def->setFont(ui_font("Arial", 12));
    class_def->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(class_def, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Has to come last: it reads both menus and writes the concentration field, and filling the
    // menus above did not fire activated.
    update_fm_inputs();
}

void brisaneApp::update_fm_inputs() {
    const std::string agent = to_utf8(agent_type->currentText());
    const std::string f_class = to_utf8(fire_class->currentText());
    // insert_text adds to what is there, so the field is emptied first: putting 8.5 before a
    // leftover 7 would give 8.57.
    fm_conc_entry->delete_all();
    fm_conc_entry->insert_text(0, QString::fromStdString(default_concentration_text(agent, f_class)));
}

void brisaneApp::run_fm_calc() {
    try {
        const std::string agent = to_utf8(agent_type->currentText());
        const std::string f_class = to_utf8(fire_class->currentText());
        const std::string l = to_utf8(fm_l->text()), w = to_utf8(fm_w->text()), h = to_utf8(fm_h->text()),
                          temp = to_utf8(fm_temp->text()), alt = to_utf8(fm_alt->text()),
                          conc = to_utf8(fm_conc_entry->text()), safety = to_utf8(s_factor->text());
        // These are matched by position and are strings throughout, so the compiler would not
        // notice two of them swapped.
        const auto result = compute_fm_quantity({agent, f_class, l, w, h, temp, alt, conc, safety});
        if (!result) {
            show_error(result.message());
            return;
        }
        const std::string max_temp = to_utf8(fm_max_temp->text());
        // The checks judge the computed result, so they follow it. The maximum temperature and the
        // occupancy are used only here and do not enter the quantity.
        const auto checks = check_fm_design(result.value(), {max_temp, fm_occupied->isChecked()});
        if (!checks) {
            show_error(checks.message());
            return;
        }
        // Reached only after both steps succeeded; the early returns above leave the previous
        // record, summary and list in place.
        fm_record = make_calculation_record(Calculator::clean_agent, page_room("fm").texts,
                                            result.value(), checks.value());
        fm_res = fm_record->summary();
        fm_res_box->setPlainText(QString::fromStdString(fm_res));
        show_checks(fm_checks, fm_record->checks);
    } catch (const std::exception& e) {
        // Qt does not support exceptions leaving a slot, so standard ones end here as a message.
        show_error(std::string("Invalid Inputs: ") + e.what());
    }
}

}  // namespace brisane
