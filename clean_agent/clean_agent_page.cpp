/*
 * Builds the clean agent page and ties its controls to the calculation. Building creates the
 * widgets from top to bottom and keeps those needed later in members, so it has to run before the
 * other two methods. Picking an agent or fire class rewrites the concentration field with the
 * default for that pair. Calculate passes the field texts to the calculation, then stores the
 * summary in fm_res and shows it in the result box. The PDF button hands on that stored text.
 */
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "app/brisane_app.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "clean_agent/clean_agent_calc.hpp"

namespace brisane {

namespace {

// The calculation compares agent and class names byte by byte with its UTF-8 tables, so the texts
// of the combo boxes have to go back to the same encoding they were filled from.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// A block stretched across the page with 20 px left and right, 10 above and below.
QWidget* page_block(QWidget* page, QVBoxLayout* column, const char* name) {
    // Only the vertical gaps are made here; the 20 px at the sides come from the margins each
    // caller sets on the block's own layout.
    auto* block = new QWidget(page);
    block->setObjectName(name);
    column->addSpacing(10);
    column->addWidget(block);
    column->addSpacing(10);
    return block;
}

// The run of spaces indents the continued Class B line under the text above it.
const QString kClassDefinitions =
    "Class A Fire: A fire in ordinary combustible materials, such as wood, cloth, paper, rubber, "
    "and many plastics.\n"
    "Class B Fire: A fire in flammable liquids, combustible liquids, petroleum greases, tars, oils,\n"
    "                         oil-based paints, solvents, lacquers, alcohols, and flammable gases.\n"
    "Class C Fire. A fire that involves energized electrical equipment.\n";

}  // namespace

// Everything is created under `frame`, so Qt deletes the widgets with it, and the member pointers
// are valid only as long as the frame lives.
void brisaneApp::setup_fm_ui(QWidget* frame) {
    // The new result box starts empty, so the stored text is emptied too; otherwise the PDF button
    // could hand on a result this page never showed.
    fm_res.clear();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    // With no automatic spacing the explicit gaps are the whole distance: two neighbouring blocks
    // stand 10 + 10 = 20 px apart.
    column->setSpacing(0);

    column->addSpacing(10);
    column->addWidget(page_heading(frame, "Clean Agent Calculation (NFPA 2001)"), 0, Qt::AlignHCenter);
    column->addSpacing(10);

    auto* space_frm = page_block(frame, column, "space_frm");
    auto* space_grid = new QGridLayout(space_frm);
    space_grid->setContentsMargins(20, 0, 20, 0);
    auto* space_heading = block_heading(space_frm, "Space Tag :");
    space_heading->setContentsMargins(10, 5, 10, 10);
    space_grid->addWidget(space_heading, 0, 0, 1, 4, Qt::AlignLeft);
    auto* tag_label = new QLabel("Space Tag:", space_frm);
    tag_label->setContentsMargins(15, 0, 5, 0);
    space_grid->addWidget(tag_label, 1, 0, Qt::AlignLeft);
    space_tag_fm = new QLineEdit(space_frm);
    space_tag_fm->setObjectName("space_tag_fm");
    space_tag_fm->setFixedWidth(160);
    space_grid->addWidget(space_tag_fm, 1, 1, Qt::AlignLeft);
    // Column 3 holds no field and takes the spare width, which keeps the label and entry at the
    // left.
    space_grid->setColumnStretch(3, 1);

    auto* config_f = page_block(frame, column, "config_f");
    auto* config_grid = new QGridLayout(config_f);
    config_grid->setContentsMargins(20, 0, 20, 0);
    auto* config_heading = block_heading(config_f, "Agent / Fire Class :");
    config_heading->setContentsMargins(10, 5, 10, 10);
    config_grid->addWidget(config_heading, 0, 0, 1, 4, Qt::AlignLeft);
    auto* agent_label = new QLabel("Agent:", config_f);
    agent_label->setContentsMargins(15, 0, 5, 0);
    config_grid->addWidget(agent_label, 1, 0, Qt::AlignLeft);
    agent_type = new QComboBox(config_f);
    agent_type->setObjectName("agent_type");
    agent_type->setFixedWidth(175);
    // A string_view carries no promise of a closing null, so the length is passed along. The first
    // entry of the table becomes the initial choice.
    for (const auto& agent : AGENT_DATA)
        agent_type->addItem(QString::fromUtf8(agent.name.data(), static_cast<int>(agent.name.size())));
    config_grid->addWidget(agent_type, 1, 1, Qt::AlignLeft);
    auto* hazard_label = new QLabel("Hazard:", config_f);
    hazard_label->setContentsMargins(5, 0, 5, 0);
    config_grid->addWidget(hazard_label, 1, 2, Qt::AlignLeft);
    fire_class = new QComboBox(config_f);
    fire_class->setObjectName("fire_class");
    for (const auto& label : FIRE_CLASSES)
        fire_class->addItem(QString::fromUtf8(label.data(), static_cast<int>(label.size())));
    config_grid->addWidget(fire_class, 1, 3, Qt::AlignLeft);
    // Columns 0 to 3 hold widgets here, so the spare width goes to an empty fifth column.
    config_grid->setColumnStretch(4, 1);
    // activated fires on every pick, also of the entry already shown.
    connect(agent_type, &QComboBox::activated, this, [this] { update_fm_inputs(); });
    connect(fire_class, &QComboBox::activated, this, [this] { update_fm_inputs(); });

    auto* dim_f = page_block(frame, column, "dim_f");
    auto* dim_column = new QVBoxLayout(dim_f);
    dim_column->setContentsMargins(20, 0, 20, 0);
    dim_column->setSpacing(0);
    auto* dim_heading = block_heading(dim_f, "Space Dimensions :");
    dim_heading->setContentsMargins(10, 0, 10, 0);
    dim_column->addWidget(dim_heading, 0, Qt::AlignLeft);
    auto* dim_row = new QWidget(dim_f);
    dim_column->addWidget(dim_row);
    fm_l = create_input(dim_row, "Length (m)");
    fm_w = create_input(dim_row, "Width (m)");
    fm_h = create_input(dim_row, "Height (m)");

    auto* env_f = page_block(frame, column, "env_f");
    auto* env_column = new QVBoxLayout(env_f);
    env_column->setContentsMargins(20, 0, 20, 0);
    auto* env_row = new QWidget(env_f);
    env_column->addWidget(env_row);
    fm_temp = create_input(env_row, "Min Temp (\u00B0C)", "20");
    fm_alt = create_input(env_row, "Altitude (m)", "0");
    // No starting text is given here: the default depends on agent and class, and update_fm_inputs
    // fills it in at the end of the setup.
    fm_conc_entry = create_input(env_row, "Design Conc (%)");
    s_factor = create_input(env_row, "Safety Factor (%)", "10");
    fm_l->setObjectName("fm_l");
    fm_w->setObjectName("fm_w");
    fm_h->setObjectName("fm_h");
    fm_temp->setObjectName("fm_temp");
    fm_alt->setObjectName("fm_alt");
    fm_conc_entry->setObjectName("fm_conc_entry");
    s_factor->setObjectName("s_factor");

    fm_calc_btn = action_button(frame, "Calculate", "fm_calc_btn");
    connect(fm_calc_btn, &QPushButton::clicked, this, [this] { run_fm_calc(); });
    column->addSpacing(20);
    column->addWidget(fm_calc_btn, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    fm_res_box = result_box(frame, "fm_res_box", 550, 180);
    column->addSpacing(10);
    column->addWidget(fm_res_box, 0, Qt::AlignHCenter);
    column->addSpacing(10);

    fm_pdf_btn = action_button(frame, "Generate PDF", "fm_pdf_btn");
    // fm_res is read at the click, not when the page is built, so the PDF gets the latest
    // successful result.
    connect(fm_pdf_btn, &QPushButton::clicked, this, [this] { generate_pdf("Clean Agent", fm_res); });
    column->addSpacing(20);
    column->addWidget(fm_pdf_btn, 0, Qt::AlignHCenter);
    column->addSpacing(20);

    class_def = new QLabel(kClassDefinitions, frame);
    class_def->setObjectName("class_def");
    class_def->setFont(ui_font("Arial", 12));
    class_def->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(class_def, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Filling the combo boxes does not emit activated, so the first default is written by hand.
    // Both boxes and the concentration field must exist by now; the first agent with Class A gives
    // 6.70.
    update_fm_inputs();
}

// Overwrites whatever the user typed as concentration. For HFC-227ea and Class B the default is
// 6.62 * 1.3 = 8.606, written as 8.61, and the calculation then works with the rounded 8.61.
void brisaneApp::update_fm_inputs() {
    const std::string agent = utf8(agent_type->currentText());
    const std::string f_class = utf8(fire_class->currentText());
    // Without emptying the field first, the insertion at position 0 would join old and new: 7.00
    // before 6.70 would read 7.006.70.
    fm_conc_entry->delete_all();
    fm_conc_entry->insert_text(0, QString::fromStdString(default_concentration_text(agent, f_class)));
}

void brisaneApp::run_fm_calc() {
    try {
        // FmInputs holds only views, so these strings must stay alive until the calculation
        // returns.
        const std::string agent = utf8(agent_type->currentText());
        const std::string f_class = utf8(fire_class->currentText());
        const std::string l = utf8(fm_l->text()), w = utf8(fm_w->text()), h = utf8(fm_h->text()),
                          temp = utf8(fm_temp->text()), alt = utf8(fm_alt->text()),
                          conc = utf8(fm_conc_entry->text()), safety = utf8(s_factor->text());
        // The values are matched to the fields of FmInputs by position. All are texts, so a
        // swapped pair would still compile.
        const auto result = compute_fm_quantity({agent, f_class, l, w, h, temp, alt, conc, safety});
        if (!result) {
            // The message already is the complete dialog text, so no prefix is added, unlike for
            // an exception below.
            show_error(result.message());
            return;
        }
        std::string summary = format_fm_summary(result.value());
        // Text and box are set together, so the PDF matches what the page shows.
        fm_res = std::move(summary);
        fm_res_box->setPlainText(QString::fromStdString(fm_res));
    } catch (const std::exception& e) {
        show_error(std::string("Invalid Inputs: ") + e.what());
    }
}

}  // namespace brisane
