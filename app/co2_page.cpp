/*
 * Builds the CO2 page's controls and translates between them and a room's values by RoomKey. The
 * controls are made once, during construction; after that input_text reads a single value out and
 * fill writes a whole room in, both finding the numeric fields through entry(). Two menus together
 * stand for one stored hazard text, so both directions split or join it the same way. The enabled
 * state of the required concentration field counts as data: input_text leaves its figure out while
 * it is disabled, so co2_type_action has to follow a change of type.
 */
#include "app/co2_page.hpp"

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
#include "co2/co2_calc.hpp"

namespace brisane {

namespace {

// Compared with the type menu's text in co2_type_action and input_text, so the first item added in
// build_hazard must read exactly the same.
const QString kSurfaceFire = QString::fromUtf8(SURFACE_FIRE.data(), SURFACE_FIRE.size());

// The field's start text: the default a room takes for the option (project/rooms.hpp).
QString start_text(RoomKey key) {
    const std::string_view text = default_text(Calculator::co2, key);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// findText gives -1 for a text the menu does not hold. The guard then keeps the current choice,
// where setCurrentIndex(-1) would leave the menu with none.
void select_text(QComboBox* menu, const std::string& text) {
    const int index = menu->findText(QString::fromStdString(text));
    if (index >= 0) menu->setCurrentIndex(index);
}

// The design quantity's conditions: optional, none when empty.
bool is_condition(RoomKey key) {
    // Each key named here needs a row in entry(): input_text calls text() on that field without a
    // null check.
    return key == RoomKey::required_conc || key == RoomKey::enclosure_temp ||
           key == RoomKey::ventilation;
}

}  // namespace

// The page keeps a reference to `deep_seated`, not a copy, so the caller's vector must outlive it.
// build() is called from this body because virtual calls made in the base constructor would not
// reach the overrides here, and deep_seated_factors would not be bound yet when build_hazard reads
// it.
Co2Page::Co2Page(const std::vector<DeepSeatedHazard>& deep_seated, FieldRules rules,
                 Dialogs& dialogs, QWidget* parent)
    : CalculatorPage(Calculator::co2,
                     {"co2", "CO2 Calculation (NFPA 12)", "co2_space_frm", 0, QSize(500, 170),
                      "Check Inputs: "},
                     rules, dialogs, parent),
      deep_seated_factors(deep_seated) {
    build();
}

// The blocks stand on the page in the order they are built. build_hazard connects co2_type_action
// before build_conditions has made co2_required_conc, which that slot uses; this works because the
// signal it is connected to comes only from a user's choice, not from filling the menu.
void Co2Page::build_inputs(QVBoxLayout* column) {
    auto* dim_block = page_block(this, column, "co2_dim_f", 10);
    auto* dim_column = headed_column(dim_block, "Space Dimensions:", 0);
    auto* dim_row = new QWidget(dim_block);
    dim_column->addWidget(dim_row);
    co2_l = create_input(dim_row, "Length (m)");
    co2_w = create_input(dim_row, "Width (m)");
    co2_h = create_input(dim_row, "Height (m)");
    // The object names are the keys of the table in field_help.cpp; a renamed field no longer gets
    // its tooltip from apply_field_tooltips.
    co2_l->setObjectName("co2_l");
    co2_w->setObjectName("co2_w");
    co2_h->setObjectName("co2_h");
    build_hazard(column);
    build_openings(column);
    build_conditions(column);
}

void Co2Page::build_conditions(QVBoxLayout* column) {
    auto* block = page_block(this, column, "co2_conditions_f", 5);
    auto* conditions_column = headed_column(block, "Design Quantity:", 0);
    auto* row = new QWidget(block);
    conditions_column->addWidget(row);
    co2_required_conc = create_input(row, "Required Conc (%)");
    // This field alone gets the signed rule, since an enclosure may be kept below zero, as at -25
    // °C in a cold store.
    co2_enclosure_temp = create_input(row, "Enclosure Temp (\u00B0C)", "", rules().with_sign);
    co2_ventilation = create_input(row, "Ventilation (m\u00B3/min)");
    co2_required_conc->setObjectName("co2_required_conc");
    co2_enclosure_temp->setObjectName("co2_enclosure_temp");
    co2_ventilation->setObjectName("co2_ventilation");
}

void Co2Page::build_hazard(QVBoxLayout* column) {
    auto* hazard_block = page_block(this, column, "co2_hazard_f", 5);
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
    co2_type->addItems({"Surface Fire", "Deep Seated"});
    hazard_row->addWidget(co2_type);
    co2_subtype = new QComboBox(hazard_block);
    co2_subtype->setObjectName("co2_subtype");
    // The row's caption names the type menu beside it; this one says what it picks.
    co2_subtype->setAccessibleName("Deep Seated Hazard");
    co2_subtype->setMinimumSize(CONTROL_WIDTH, CONTROL_HEIGHT);
    // The label is also the stored value: input_text returns it as the room's hazard and fill
    // looks it up again by its text, so a changed label no longer matches rooms saved with the old
    // one.
    for (const auto& hazard : deep_seated_factors)
        co2_subtype->addItem(QString::fromStdString(hazard.label));
    // Matches the type menu's start at its first item, Surface Fire. No signal announces that
    // first choice, so the state is set by hand; co2_required_conc is enabled from the start, as a
    // new widget is.
    co2_subtype->setEnabled(false);
    hazard_row->addWidget(co2_subtype);
    hazard_row->addStretch(1);
    // `activated` is sent when the user picks an item, not when code calls setCurrentIndex. That
    // is why fill has to call co2_type_action itself.
    connect(co2_type, &QComboBox::activated, this,
            [this](int index) { co2_type_action(co2_type->itemText(index)); });
}

void Co2Page::build_openings(QVBoxLayout* column) {
    auto* openings = page_block(this, column, "co2_openings_f", 5);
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
    co2_area = new NumericEntry(rules().plain, openings);
    co2_area->setObjectName("co2_area");
    caption_field(area_label, co2_area);
    grid->addWidget(co2_area, 1, 1, Qt::AlignLeft);
    co2_area->insert_text(0, start_text(RoomKey::area));
    auto* height_label = padded_label(openings, "Opening Height (m):", 10, 0);
    // The help table has no entry of this name, so apply_field_tooltips leaves the label's own
    // tooltip, set below, in place.
    height_label->setObjectName("co2_height_label");
    grid->addWidget(height_label, 2, 0, Qt::AlignLeft);
    co2_height = new NumericEntry(rules().plain, openings);
    co2_height->setObjectName("co2_height");
    caption_field(height_label, co2_height);
    // The leakage curve reads the CO2 column above the opening, not the opening's elevation:
    // the caption says so too, where the field's tooltip gives the whole meaning.
    height_label->setToolTip(
        "Height of the CO2 column above the openings' centre: the room height less the height "
        "of the openings' centre above the floor");
    grid->addWidget(co2_height, 2, 1, Qt::AlignLeft);
    co2_height->insert_text(0, start_text(RoomKey::opening_height));
    // Indented like the labels above it.
    auto* occupancy = new QWidget(openings);
    auto* occupancy_row = new QHBoxLayout(occupancy);
    occupancy_row->setContentsMargins(10, 0, 10, 0);
    co2_occupied = occupied_box(occupancy, "co2_occupied");
    occupancy_row->addWidget(co2_occupied);
    grid->addWidget(occupancy, 3, 0, 1, 2, Qt::AlignLeft);
    // Column 2 holds nothing and takes all the spare width, which keeps the captions and fields
    // together at the left.
    grid->setColumnStretch(2, 1);
}

// Exactly one of the two inputs is open at a time: Surface Fire enables the required
// concentration, any other text the deep-seated menu. Disabling does not clear, so a typed 50 is
// back when the user returns to Surface Fire.
void Co2Page::co2_type_action(const QString& selected_options) {
    co2_subtype->setEnabled(selected_options != kSurfaceFire);
    // A deep-seated hazard has its own design concentration.
    co2_required_conc->setEnabled(selected_options == kSurfaceFire);
}

// Gives nullptr for a key without a numeric field, such as hazard or occupied. input_text relies
// on that to go on to its other cases.
NumericEntry* Co2Page::entry(RoomKey key) const {
    const std::pair<RoomKey, NumericEntry*> fields[] = {
        {RoomKey::length, co2_l},
        {RoomKey::width, co2_w},
        {RoomKey::height, co2_h},
        {RoomKey::area, co2_area},
        {RoomKey::opening_height, co2_height},
        {RoomKey::required_conc, co2_required_conc},
        {RoomKey::enclosure_temp, co2_enclosure_temp},
        {RoomKey::ventilation, co2_ventilation},
    };
    for (const auto& [name, field] : fields)
        if (name == key) return field;
    return nullptr;
}

// The tests run from the exceptions to the general case: the two that drop a condition must come
// before the general read of a numeric field, which would return the text whatever the field's
// state. With Deep Seated chosen and 50 still in the required concentration, the result is
// nullopt, not "50".
std::optional<std::string> Co2Page::input_text(RoomKey key) const {
    // An empty condition is no input: a room without one is saved and compared as before.
    if (is_condition(key) && entry(key)->text().isEmpty()) return std::nullopt;
    // A deep-seated hazard takes no required concentration, whatever the field still holds.
    if (key == RoomKey::required_conc && !co2_required_conc->isEnabled()) return std::nullopt;
    // An empty dimension or opening field comes back as an empty string, unlike an empty
    // condition, which is nullopt.
    if (NumericEntry* field = entry(key)) return to_utf8(field->text());
    if (key == RoomKey::occupied) return std::string(co2_occupied->isChecked() ? "true" : "false");
    if (key == RoomKey::hazard) {
        // The page picks a hazard in two steps: the type, then for a deep-seated hazard
        // which one.
        if (co2_type->currentText() == kSurfaceFire) return to_utf8(co2_type->currentText());
        // The words "Deep Seated" are never returned: the room holds the hazard's own label, and
        // fill infers the type from it.
        return to_utf8(co2_subtype->currentText());
    }
    return std::nullopt;
}

// Unlike `activated`, these signals also fire when code changes a control, so one fill can call
// `changed` many times. Qt lets a callback take fewer arguments than the signal sends, so the new
// text or index is dropped.
void Co2Page::watch_figure_inputs(const std::function<void()>& changed) {
    for (NumericEntry* field : {co2_l, co2_w, co2_h, co2_area, co2_height, co2_required_conc,
                                co2_enclosure_temp, co2_ventilation})
        connect(field, &QLineEdit::textChanged, this, changed);
    for (QComboBox* menu : {co2_type, co2_subtype})
        connect(menu, &QComboBox::currentIndexChanged, this, changed);
    connect(co2_occupied, &QCheckBox::toggled, this, changed);
}

void Co2Page::fill(const ProjectRoom& room) {
    // Writes the room's text or, when the room gives none, `initial`, so that nothing of the room
    // shown before stays in the field. Use it only with keys that entry() knows, as the pointer is
    // not checked.
    const auto write = [&](RoomKey key, const QString& initial) {
        const auto text = given_text(room, key);
        entry(key)->write(text ? QString::fromStdString(*text) : initial);
    };
    set_space_tag(room.space_tag);
    // A room that names no hazard counts as a surface fire.
    const std::string hazard =
        given_text(room, RoomKey::hazard).value_or(std::string(SURFACE_FIRE));
    if (hazard == SURFACE_FIRE) {
        co2_type->setCurrentIndex(0);
    } else {
        // The indexes 0 and 1 follow the order of the items in build_hazard. Any hazard other than
        // the surface fire is taken as deep seated.
        co2_type->setCurrentIndex(1);
        select_text(co2_subtype, hazard);
    }
    // Needed in both cases, as setCurrentIndex above does not send `activated`; without it the
    // enabled states would still be those of the room shown before.
    co2_type_action(co2_type->currentText());
    for (const auto key : {RoomKey::length, RoomKey::width, RoomKey::height}) write(key, "");
    write(RoomKey::area, start_text(RoomKey::area));
    write(RoomKey::opening_height, start_text(RoomKey::opening_height));
    for (const auto key : {RoomKey::required_conc, RoomKey::enclosure_temp, RoomKey::ventilation})
        write(key, "");
    // Only the text "false" clears the box; a room without the value is shown as occupied.
    co2_occupied->setChecked(given_text(room, RoomKey::occupied).value_or("true") != "false");
}

// fill leaves the deep-seated menu alone for a surface fire, so an earlier pick would remain
// there, unseen until the type changes, if it were not put back here.
void Co2Page::start_values() {
    co2_subtype->setCurrentIndex(0);
    CalculatorPage::start_values();
}

}  // namespace brisane
