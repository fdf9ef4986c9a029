/*
 * Builds the clean agent inputs on top of CalculatorPage and translates between its widgets and
 * the keyed texts of a ProjectRoom. The base class drives it: build() calls build_inputs, then
 * watch_figure_inputs, then build_below, while room() reads through input_text and show_room() and
 * restore() write through fill. The agent and fire class menus together decide the default design
 * concentration, so that field is rewritten after either is picked. The widgets are the only store
 * of the inputs; no copy is kept beside them.
 */
#include "app/clean_agent_page.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <utility>

#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/theme.hpp"
#include "clean_agent/clean_agent_calc.hpp"

namespace brisane {

namespace {

const QString kClassDefinitions =
    "Class A Fire: A fire in ordinary combustible materials, such as wood, cloth, paper, rubber, "
    "and many plastics.\n"
    "Class B Fire: A fire in flammable liquids, combustible liquids, petroleum greases, tars, "
    "oils,\n"
    "                         oil-based paints, solvents, lacquers, alcohols, and flammable "
    "gases.\n"
    "Class C Fire. A fire that involves energized electrical equipment.\n";

// The length is passed along because a string_view need not end in a null character.
QString from_view(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The field's start text: the default a room takes for the option (project/rooms.hpp).
QString start_text(RoomKey key) {
    return from_view(default_text(Calculator::clean_agent, key));
}

// A text that is not in the menu leaves the current selection alone, so the caller decides what an
// unknown name falls back to.
void select_text(QComboBox* menu, const std::string& text) {
    const int index = menu->findText(QString::fromStdString(text));
    if (index >= 0) menu->setCurrentIndex(index);
}

}  // namespace

CleanAgentPage::CleanAgentPage(FieldRules rules, Dialogs& dialogs, QWidget* parent)
    : CalculatorPage(Calculator::clean_agent,
                     {"fm", "Clean Agent Calculation (NFPA 2001)", "space_frm", 20, QSize(550, 180),
                      "Invalid Inputs: "},
                     rules, dialogs, parent) {
    // Called here and not in the base constructor, because build() calls virtual methods that
    // reach this class's overrides only once the base part is constructed.
    build();
    // Filling the menus selects their first entries without emitting activated, so the matching
    // concentration has to be written once by hand.
    update_fm_inputs();
}

void CleanAgentPage::build_inputs(QVBoxLayout* column) {
    auto* config_f = page_block(this, column, "config_f", 10);
    auto* config_grid = headed_grid(config_f, "Agent / Fire Class :", 20);
    auto* agent_label = padded_label(config_f, "Agent:", 15, 5);
    config_grid->addWidget(agent_label, 1, 0, Qt::AlignLeft);
    agent_type = new QComboBox(config_f);
    agent_type->setObjectName("agent_type");
    caption_field(agent_label, agent_type);
    agent_type->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    agent_type->setFixedWidth(175);
    for (const auto& agent : AGENT_DATA) agent_type->addItem(from_view(agent.name));
    config_grid->addWidget(agent_type, 1, 1, Qt::AlignLeft);
    auto* class_label = padded_label(config_f, "Hazard:", 5, 5);
    config_grid->addWidget(class_label, 1, 2, Qt::AlignLeft);
    fire_class = new QComboBox(config_f);
    fire_class->setObjectName("fire_class");
    caption_field(class_label, fire_class);
    fire_class->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    for (const auto& label : FIRE_CLASSES) fire_class->addItem(from_view(label));
    config_grid->addWidget(fire_class, 1, 3, Qt::AlignLeft);
    config_grid->setColumnStretch(4, 1);
    // activated fires on every pick, also of the entry already shown.
    connect(agent_type, &QComboBox::activated, this, [this] { update_fm_inputs(); });
    connect(fire_class, &QComboBox::activated, this, [this] { update_fm_inputs(); });

    auto* dim_f = page_block(this, column, "dim_f", 10);
    auto* dim_column = headed_column(dim_f, "Space Dimensions :", 20);
    auto* dim_row = new QWidget(dim_f);
    dim_column->addWidget(dim_row);
    // Captions start in SI, as units_ does. label_fields() later swaps the symbol in parentheses
    // by text replacement, so a caption must contain it exactly as unit_symbol() spells it.
    fm_l = create_input(dim_row, "Length (m)");
    fm_w = create_input(dim_row, "Width (m)");
    fm_h = create_input(dim_row, "Height (m)");

    auto* env_f = page_block(this, column, "env_f", 10);
    auto* env_column = new QVBoxLayout(env_f);
    env_column->setContentsMargins(20, 0, 20, 0);
    env_column->setSpacing(0);  // the fields keep 5 px above and below of their own
    auto* env_row = new QWidget(env_f);
    env_column->addWidget(env_row);
    fm_temp =
        create_input(env_row, "Min Temp (\u00B0C)", start_text(RoomKey::temp), rules().with_sign);
    fm_alt = create_input(env_row, "Altitude (m)", start_text(RoomKey::altitude));
    fm_conc_entry = create_input(env_row, "Design Conc (%)");
    s_factor = create_input(env_row, "Safety Factor (%)", start_text(RoomKey::safety));
    // label_fields() looks up each field's help by its object name, so renaming one here can lose
    // its tooltip on a change of units.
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
    fm_max_temp = create_input(checks_row, "Max Temp (\u00B0C)", "", rules().with_sign);
    fm_max_temp->setObjectName("fm_max_temp");
    fm_occupied = occupied_box(checks_row, "fm_occupied");
    fm_occupied->setContentsMargins(10, 0, 0, 5);
    auto* checks_layout = qobject_cast<QHBoxLayout*>(checks_row->layout());
    // Goes in before the row's last item: with two items in the layout the index is 1, and the
    // former last item moves to 2.
    checks_layout->insertWidget(checks_layout->count() - 1, fm_occupied, 0, Qt::AlignBottom);
}

void CleanAgentPage::build_below(QVBoxLayout* column) {
    auto* class_def = new QLabel(kClassDefinitions, this);
    class_def->setObjectName("class_def");
    class_def->setFont(ui_font("Arial", 12));
    class_def->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(class_def, 0, Qt::AlignHCenter);
}

// Replaces whatever concentration the field holds, a typed one included, with the default for the
// agent and class now selected.
void CleanAgentPage::update_fm_inputs() {
    const std::string agent = to_utf8(agent_type->currentText());
    const std::string f_class = to_utf8(fire_class->currentText());
    fm_conc_entry->delete_all();
    fm_conc_entry->insert_text(0,
                               QString::fromStdString(default_concentration_text(agent, f_class)));
}

// Null for the agent, the fire class and occupancy, which are no numeric fields; input_text relies
// on that to go on to them.
NumericEntry* CleanAgentPage::entry(RoomKey key) const {
    const std::pair<RoomKey, NumericEntry*> fields[] = {
        {RoomKey::length, fm_l},     {RoomKey::width, fm_w},
        {RoomKey::height, fm_h},     {RoomKey::temp, fm_temp},
        {RoomKey::altitude, fm_alt}, {RoomKey::conc, fm_conc_entry},
        {RoomKey::safety, s_factor}, {RoomKey::max_temp, fm_max_temp},
    };
    for (const auto& [name, field] : fields)
        if (name == key) return field;
    return nullptr;
}

// Returns the text as typed, without checking that it is a number; an empty field gives an empty
// string, not nullopt. room() leaves an option unset only on nullopt.
std::optional<std::string> CleanAgentPage::input_text(RoomKey key) const {
    if (NumericEntry* field = entry(key)) return to_utf8(field->text());
    if (key == RoomKey::occupied) return std::string(fm_occupied->isChecked() ? "true" : "false");
    if (key == RoomKey::agent) return to_utf8(agent_type->currentText());
    if (key == RoomKey::f_class) return to_utf8(fire_class->currentText());
    return std::nullopt;
}

// Runs once per watcher, after build_inputs has created the widgets. The menus use
// currentIndexChanged, which also fires when fill() changes the selection, unlike the activated
// signal that resets the concentration.
void CleanAgentPage::watch_figure_inputs(const std::function<void()>& changed) {
    for (NumericEntry* field :
         {fm_l, fm_w, fm_h, fm_temp, fm_max_temp, fm_alt, fm_conc_entry, s_factor})
        connect(field, &QLineEdit::textChanged, this, changed);
    for (QComboBox* menu : {agent_type, fire_class})
        connect(menu, &QComboBox::currentIndexChanged, this, changed);
    connect(fm_occupied, &QCheckBox::toggled, this, changed);
}

// The order matters: the menus come first, then the default concentration that follows from them,
// then the room's own figures over it. The other way round, the default would overwrite a
// concentration the room gives.
void CleanAgentPage::fill(const ProjectRoom& room) {
    // An option the room leaves out takes the value the page starts with.
    const auto write = [&](RoomKey key, const QString& initial) {
        const auto text = given_text(room, key);
        // The field is used without a null test, so write may only be called with keys that
        // entry() lists.
        entry(key)->write(text ? QString::fromStdString(*text) : initial);
    };
    set_space_tag(room.space_tag);
    // Back to the first entries, so that a room with no agent or class, or with a name the menu
    // lacks, does not inherit the previous room's choice.
    agent_type->setCurrentIndex(0);
    fire_class->setCurrentIndex(0);
    if (const auto agent = given_text(room, RoomKey::agent)) select_text(agent_type, *agent);
    if (const auto f_class = given_text(room, RoomKey::f_class)) select_text(fire_class, *f_class);
    // Setting an index from code does not emit activated, so the default has to be requested here.
    update_fm_inputs();
    for (const auto key : {RoomKey::length, RoomKey::width, RoomKey::height}) write(key, "");
    write(RoomKey::temp, start_text(RoomKey::temp));
    write(RoomKey::altitude, start_text(RoomKey::altitude));
    // The fallback is read from the field before write replaces it, so it is the default just put
    // there: a room giving an agent but no concentration ends up with that agent's default for the
    // selected class.
    write(RoomKey::conc, fm_conc_entry->text());
    write(RoomKey::safety, start_text(RoomKey::safety));
    write(RoomKey::max_temp, "");
    // Only the exact text "false" clears the box: a room without the option counts as occupied,
    // and so does one whose text is "False".
    fm_occupied->setChecked(given_text(room, RoomKey::occupied).value_or("true") != "false");
}

}  // namespace brisane
