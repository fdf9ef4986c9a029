/*
 * Builds the CO2 page on first need and runs its calculation. ensure_co2_page makes the widgets
 * once, and both the hazard menu's handler and the calculation call it first, so either may run
 * before the page has been opened. A calculation settles on one hazard name, computes the
 * quantity, checks it against the same factors and stores a record, which then fills the result
 * box and the list of checks. The two table accessors build their tables once each and share them
 * by reference.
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
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "project/project.hpp"

namespace brisane {

// Meant to run once per frame, through ensure_co2_page: a widget takes a single layout, and Qt
// would refuse the second one.
void brisaneApp::setup_co2_ui(QWidget* frame) {
    co_res.clear();
    co_record.reset();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    stack(column, page_heading(frame, "CO2 Calculation (NFPA 12)"), 10, 10);

    auto* space_block = page_block(frame, column, "co2_space_frm", 10);
    space_tag_co2 =
        space_tag_row(space_block, headed_grid(space_block, "Space Tag :", 0), "space_tag_co2");

    auto* dim_block = page_block(frame, column, "co2_dim_f", 10);
    auto* dim_column = headed_column(dim_block, "Space Dimensions:", 0);
    auto* dim_row = new QWidget(dim_block);
    dim_column->addWidget(dim_row);
    co2_l = create_input(dim_row, "Length (m)");
    co2_w = create_input(dim_row, "Width (m)");
    co2_h = create_input(dim_row, "Height (m)");
    co2_l->setObjectName("co2_l");
    co2_w->setObjectName("co2_w");
    co2_h->setObjectName("co2_h");

    auto* hazard_block = page_block(frame, column, "co2_hazard_f", 5);
    auto* hazard_column = headed_column(hazard_block, "Hazard:", 0);
    auto* hazard_row = new QHBoxLayout;
    hazard_row->setContentsMargins(0, 5, 0, 5);
    hazard_row->setSpacing(20);
    hazard_column->addLayout(hazard_row);
    auto* type_label = padded_label(hazard_block, "Hazard Type ", 10, 0);
    hazard_row->addWidget(type_label);
    co2_type = new QComboBox(hazard_block);
    co2_type->setObjectName("co2_type");
    caption_field(type_label, co2_type);
    co2_type->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    // The wording matters: the picked text is compared with SURFACE_FIRE, and whatever differs
    // from it counts as deep seated.
    co2_type->addItems({"Surface Fire", "Deep Seated"});
    hazard_row->addWidget(co2_type);
    co2_subtype = new QComboBox(hazard_block);
    co2_subtype->setObjectName("co2_subtype");
    // The row's caption names the type menu beside it; this one says what it picks.
    co2_subtype->setAccessibleName("Deep Seated Hazard");
    co2_subtype->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    // The label picked here is passed to the calculation unchanged as the hazard's name.
    for (const auto& hazard : deep_seated_factors)
        co2_subtype->addItem(QString::fromStdString(hazard.label));
    // Agrees with the type menu, which starts on its first entry, Surface Fire.
    co2_subtype->setEnabled(false);
    hazard_row->addWidget(co2_subtype);
    hazard_row->addStretch(1);
    // activated reports picks by the user only; code that changes co2_type has to call
    // co2_type_action as well, or the second menu keeps its old state.
    connect(co2_type, &QComboBox::activated, this,
            [this](int index) { co2_type_action(co2_type->itemText(index)); });

    auto* openings = page_block(frame, column, "co2_openings_f", 5);
    auto* grid = new QGridLayout(openings);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);
    auto* openings_heading = block_heading(openings, "Openings:");
    openings_heading->setContentsMargins(10, 0, 10, 0);
    grid->addWidget(openings_heading, 0, 0, Qt::AlignLeft);
    auto* openings_note = new QLabel("Openings That Cannot Be Closed", openings);
    openings_note->setFont(ui_font("Arial", 12));
    grid->addWidget(openings_note, 0, 1, Qt::AlignLeft);
    auto* area_label = padded_label(openings, "Opening Area (m\u00B2):", 10, 0);
    grid->addWidget(area_label, 1, 0, Qt::AlignLeft);
    co2_area = new NumericEntry(vcmd, openings);
    co2_area->setObjectName("co2_area");
    caption_field(area_label, co2_area);
    grid->addWidget(co2_area, 1, 1, Qt::AlignLeft);
    // The opening fields start at 0, so a calculation with them untouched gets a number rather
    // than an empty text.
    co2_area->insert_text(0, "0");
    auto* height_label = padded_label(openings, "Opening Height (m):", 10, 0);
    height_label->setObjectName("co2_height_label");
    grid->addWidget(height_label, 2, 0, Qt::AlignLeft);
    co2_height = new NumericEntry(vcmd, openings);
    co2_height->setObjectName("co2_height");
    caption_field(height_label, co2_height);
    // The leakage curve reads the CO2 column above the opening, not the opening's elevation.
    const QString height_meaning =
        "Height of the CO2 column above the opening's centre (the leakage curve's height)";
    height_label->setToolTip(height_meaning);
    co2_height->setToolTip(height_meaning);
    grid->addWidget(co2_height, 2, 1, Qt::AlignLeft);
    co2_height->insert_text(0, "0");
    // Indented like the labels above it.
    auto* occupancy = new QWidget(openings);
    auto* occupancy_row = new QHBoxLayout(occupancy);
    occupancy_row->setContentsMargins(10, 0, 10, 0);
    co2_occupied = occupied_box(occupancy, "co2_occupied");
    occupancy_row->addWidget(co2_occupied);
    grid->addWidget(occupancy, 3, 0, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    co2_calc_btn = action_button(frame, "Calculate", "co2_calc_btn");
    connect(co2_calc_btn, &QPushButton::clicked, this, [this] { run_co2_calc(); });
    stack(column, co2_calc_btn, 20, 20);

    co2_res_box = result_box(frame, "co2_res_box", 500, 170);
    co2_res_box->setAccessibleName("Result");
    stack(column, co2_res_box, 10, 10);
    co2_res_stale = make_result_notice("co2", column, co2_res_box);

    co2_pdf_btn = action_button(frame, "Generate PDF", "co2_pdf_btn");
    connect(co2_pdf_btn, &QPushButton::clicked, this, [this] { export_page_result("co2"); });
    stack(column, co2_pdf_btn, 20, 10);

    co2_add_btn = action_button(frame, "Add to Project", "co2_add_btn");
    connect(co2_add_btn, &QPushButton::clicked, this, [this] { add_to_project("co2"); });
    stack(column, co2_add_btn, 0, 20);

    co2_checks = checks_list(frame, column, "co2_checks", 500);
    column->addStretch(1);
}

// co2_type doubles as the mark that the page exists: setup_co2_ui sets it, so it has to be null
// until then.
void brisaneApp::ensure_co2_page() {
    if (co2_type != nullptr) return;
    setup_co2_ui(frame("co2"));
    // Follows the build because the page's fields do not exist before it.
    watch_page_inputs("co2");
}

// The table is made at the first call and lives until the program ends, so callers may keep the
// reference.
const Co2Factors& brisaneApp::co2_factor_table() {
    static const Co2Factors table = default_co2_factors();
    return table;
}

// Same scheme with a static of its own, made at this method's first call.
const DeepSeatedFactors& brisaneApp::deep_seated_table() {
    static const DeepSeatedFactors table = default_deep_seated_factors();
    return table;
}

void brisaneApp::co2_type_action(const QString& selected_options) {
    ensure_co2_page();
    // Disabling keeps the second menu's selection, so going back to Deep Seated finds the earlier
    // pick. fromUtf8 gets a bare pointer here and reads to the terminating zero, which
    // SURFACE_FIRE has to have.
    co2_subtype->setEnabled(selected_options != QString::fromUtf8(SURFACE_FIRE.data()));
}

void brisaneApp::run_co2_calc() {
    ensure_co2_page();
    try {
        const QString type = co2_type->currentText();
        // Surface Fire is itself the hazard's name, while Deep Seated only points to the second
        // menu, whose entry is sent instead. That menu keeps a current text while disabled, so the
        // type has to decide.
        const std::string hazard = to_utf8(
            type == QString::fromUtf8(SURFACE_FIRE.data()) ? type : co2_subtype->currentText());
        const std::string l = to_utf8(co2_l->text()), w = to_utf8(co2_w->text()),
                          h = to_utf8(co2_h->text()), area = to_utf8(co2_area->text()),
                          opening = to_utf8(co2_height->text());
        const auto result = compute_co2_quantity({hazard, l, w, h, area, opening}, co2_factors);
        if (!result) {
            show_error(result.message());
            return;
        }
        // Returns the checks directly, with no refusal to handle, and takes the same co2_factors
        // the quantity was computed from.
        const DesignChecks checks =
            check_co2_design(result.value(), co2_factors, {co2_occupied->isChecked()});
        // Assigned only once quantity and checks exist, so a refused input leaves the earlier
        // result on the page.
        co_record = make_calculation_record(Calculator::co2, page_room("co2").texts, result.value(),
                                            checks);
        co_res = co_record->summary();
        co2_res_box->setPlainText(QString::fromStdString(co_res));
        show_checks(co2_checks, co_record->checks);
    } catch (const std::exception& e) {
        show_error(std::string("Check Inputs: ") + e.what());
    }
}

}  // namespace brisane
