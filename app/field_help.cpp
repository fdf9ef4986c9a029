#include "app/field_help.hpp"

#include <QWidget>
#include <array>

namespace brisane {

namespace {

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr std::string_view kDimensionTakes =
    "a number of zero or more: a dimension cannot be negative, and the calculation needs more "
    "than zero";

constexpr std::array<FieldHelp, 25> kFields{{
    {"project_name", "Project Name",
     "The project's name, printed in the header of every report page (\"General Project\" when "
     "empty)",
     "", "any text"},
    {"space_tag_fm", "Space Tag",
     "The room's name or tag, printed under the report's heading and listed in the project", "",
     "any text"},
    {"agent_type", "Agent",
     "The clean agent: its vapour volume, default concentrations and exposure "
     "limits come from the built-in tables",
     "", "one of the three agents"},
    {"fire_class", "Hazard",
     "The fire class: A ordinary combustibles, B flammable liquids and gases, C energized "
     "electrical equipment; picking it writes the class's default design concentration",
     "", "Class A, B or C"},
    {"fm_l", "Length (m)", "Inside length of the enclosure", "m", kDimensionTakes},
    {"fm_w", "Width (m)", "Inside width of the enclosure", "m", kDimensionTakes},
    {"fm_h", "Height (m)", "Inside height of the enclosure, floor to ceiling", "m",
     kDimensionTakes},
    {"fm_temp", "Min Temp (\u00B0C)",
     "The lowest ambient temperature expected in the enclosure: the agent's specific vapour "
     "volume is taken at it",
     "\u00B0C",
     "a number, below zero too: a temperature so low that the agent's vapour would take no "
     "volume is refused by the calculation"},
    {"fm_alt", "Altitude (m)",
     "The site's elevation above sea level: the quantity is corrected in steps up to 2130 m", "m",
     "a number of zero or more: a site below sea level is calculated as sea level"},
    {"fm_conc_entry", "Design Conc (%)",
     "The design concentration by volume; picking an agent or a class writes its default", "%",
     "a number of zero or more, below 100"},
    {"s_factor", "Safety Factor (%)", "Added to the quantity the concentration needs", "%",
     "a number of zero or more"},
    {"fm_max_temp", "Max Temp (\u00B0C)",
     "The highest ambient temperature expected: the design checks take the peak concentration "
     "at it; empty, they take the minimum temperature",
     "\u00B0C", "a number, below zero too, or nothing"},
    {"fm_occupied", "Normally occupied",
     "Whether people work in the space: above the agent's NOAEL the design checks then warn, "
     "otherwise they note",
     "", "checked or not"},
    {"space_tag_co2", "Space Tag",
     "The room's name or tag, printed under the report's heading and listed in the project", "",
     "any text"},
    {"co2_l", "Length (m)", "Inside length of the enclosure", "m", kDimensionTakes},
    {"co2_w", "Width (m)", "Inside width of the enclosure", "m", kDimensionTakes},
    {"co2_h", "Height (m)", "Inside height of the enclosure, floor to ceiling", "m",
     kDimensionTakes},
    {"co2_type", "Hazard Type",
     "Surface Fire: burning liquids, gases and surfaces, with the flooding factor of the "
     "volume's step; Deep Seated: smouldering hazards, with the hazard picked beside it",
     "", "Surface Fire or Deep Seated"},
    {"co2_subtype", "Deep Seated Hazard",
     "The deep-seated hazard: its design concentration and flooding factor come from the "
     "built-in table; the electrical rows follow the room's volume",
     "", "one of the four hazards, when the type is Deep Seated"},
    {"co2_area", "Opening Area (m\u00B2)",
     "The total area of the openings that cannot be closed: CO2 lost through them is added",
     "m\u00B2", "a number of zero or more: 0 when every opening can be closed"},
    {"co2_height", "Opening Height (m)",
     "Height of the CO2 column above the openings' centre, not the opening's height above the "
     "floor: the room height less the height of the openings' centre (a floor grille in a 3 m "
     "room: about 2.7 m); the leakage curves end at 5 m",
     "m", "a number of zero or more"},
    {"co2_occupied", "Normally occupied",
     "Whether people work in the space: the life-safety check is then a warning, otherwise a note",
     "", "checked or not"},
    {"co2_required_conc", "Required Conc (%)",
     "The concentration a surface fire's design quantity must deliver, as NFPA 12 lists it for "
     "the material; empty, the 40 % the summary shows. The summary stays as it is",
     "%", "a number from 34 to 75, or nothing; a surface fire only"},
    {"co2_enclosure_temp", "Enclosure Temp (\u00B0C)",
     "The enclosure's normal temperature: above 93 \u00B0C or below -18 \u00B0C NFPA 12 adds "
     "to the design quantity; empty, within that range",
     "\u00B0C", "a number, below zero too, or nothing"},
    {"co2_ventilation", "Ventilation (m\u00B3/min)",
     "Forced ventilation that cannot be shut down: a surface fire's design quantity adds one "
     "minute of it; a deep-seated hazard's must be shut down",
     "m\u00B3/min", "a number of zero or more, or nothing"},
}};

}  // namespace

std::span<const FieldHelp> field_help_table() {
    return kFields;
}

const FieldHelp* find_field_help(std::string_view object_name) {
    for (const FieldHelp& help : kFields)
        if (help.object_name == object_name) return &help;
    return nullptr;
}

QString field_tooltip(const FieldHelp& help) {
    return field_tooltip(help, help.unit);
}

QString field_tooltip(const FieldHelp& help, std::string_view unit) {
    QString tip = text_of(help.meaning) + '.';
    if (!unit.empty()) tip += " Unit: " + text_of(unit) + '.';
    tip += " Takes " + text_of(help.takes) + '.';
    return tip;
}

QString field_takes(const FieldHelp& help) {
    return text_of(help.caption) + " takes " + text_of(help.takes);
}

void apply_field_tooltips(QWidget* root) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        const QByteArray name = widget->objectName().toUtf8();
        if (const FieldHelp* help = find_field_help({name.constData(), size_t(name.size())}))
            widget->setToolTip(field_tooltip(*help));
    }
}

}  // namespace brisane
