/*
 * Holds the help texts of the inputs in one constant table and turns its entries into captions,
 * units, tooltips and messages. The texts are written in SI, and conversion happens only when they
 * are read: field_text finds the figures in braces and prose_figure converts each, while captions
 * and units have their symbol exchanged. si_quantity links the two by recognising a quantity from
 * its SI symbol. A figure or unit it does not recognise is given as written, so a slip in the
 * table shows up as unconverted text, not as an error.
 */
#include "app/field_help.hpp"

#include <QWidget>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>

namespace brisane {

namespace {

// Passes the length along, since a string_view, above all one cut out by substr, need not end in a
// zero byte.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr std::string_view kDimensionTakes =
    "a number of zero or more: a dimension cannot be negative, and the calculation needs more "
    "than zero";

// The size must equal the number of rows. A larger one would add blank entries at the end, and
// their empty object_name would match every unnamed widget in apply_field_tooltips. `unit` must be
// spelled as unit_symbol gives it and stand in round brackets in the caption, or field_caption
// leaves the caption in SI. Braces belong in `meaning` only, as `takes` is shown without
// conversion.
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
     "The site's elevation above sea level: the quantity is corrected in steps up to {2130 m}", "m",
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
     "floor: the room height less the height of the openings' centre (a floor grille in a {3 m} "
     "room: about {2.7 m}); the leakage curves end at {5 m}",
     "m", "a number of zero or more"},
    {"co2_occupied", "Normally occupied",
     "Whether people work in the space: the life-safety check is then a warning, otherwise a note",
     "", "checked or not"},
    {"co2_required_conc", "Required Conc (%)",
     "The concentration a surface fire's design quantity must deliver, as NFPA 12 lists it for "
     "the material; empty, the 40 % the summary shows. The summary stays as it is",
     "%", "a number from 34 to 75, or nothing; a surface fire only"},
    {"co2_enclosure_temp", "Enclosure Temp (\u00B0C)",
     "The enclosure's normal temperature: above {93 \u00B0C} or below {-18 \u00B0C} NFPA 12 adds "
     "to the design quantity; empty, within that range",
     "\u00B0C", "a number, below zero too, or nothing"},
    {"co2_ventilation", "Ventilation (m\u00B3/min)",
     "Forced ventilation that cannot be shut down: a surface fire's design quantity adds one "
     "minute of it; a deep-seated hazard's must be shut down",
     "m\u00B3/min", "a number of zero or more, or nothing"},
}};

// The quantity whose SI unit is `symbol` ("m", "\u00B0C", "m\u00B3/min"), or none (a per
// cent).
std::optional<Quantity> si_quantity(std::string_view symbol) {
    // Comparing with unit_symbol keeps the spelling of the symbols in one place. A quantity
    // missing from this list is never converted, and if two shared a symbol the earlier would win.
    for (const Quantity quantity :
         {Quantity::length, Quantity::area, Quantity::volume, Quantity::temperature, Quantity::mass,
          Quantity::specific_volume, Quantity::density, Quantity::leakage_rate,
          Quantity::volume_flow})
        if (unit_symbol(quantity, UnitSystem::si) == symbol) return quantity;
    return std::nullopt;
}

// "2130 m" (a figure, a blank, its SI unit) in `units`: in SI as written; in US
// converted exactly and rounded for reading, to one decimal below 1000 and whole from
// 1000 up, trailing zeros dropped ("6988 ft", "16.4 ft", "-0.4 \u00B0F").
QString prose_figure(std::string_view figure, UnitSystem units) {
    const auto blank = figure.find(' ');
    // Without a blank there is no unit to convert by, so the text is returned unchanged.
    if (units == UnitSystem::si || blank == std::string_view::npos) return text_of(figure);
    const auto quantity = si_quantity(figure.substr(blank + 1));
    double si = 0;
    const auto [end, error] = std::from_chars(figure.data(), figure.data() + blank, si);
    // from_chars stops at the first character that cannot belong to the number, so `end` must have
    // reached the blank. "2,130 m" would stop after the 2 and is therefore returned as written,
    // not converted as 2 m.
    if (!quantity || error != std::errc() || end != figure.data() + blank) return text_of(figure);
    const double shown = from_si(*quantity, units, si);
    // Room for any double in fixed notation: the largest has 309 digits before the point, so
    // to_chars cannot run out of space and its error code needs no check.
    char digits[400];
    // 5 m is 16.404 ft and gives "16.4"; 2130 m is 6988.19 ft and gives "6988". The test looks at
    // the value before rounding, so 999.96 is written "1000.0" and loses its ".0" below.
    const auto written = std::to_chars(digits, digits + sizeof digits, shown,
                                       std::chars_format::fixed, std::fabs(shown) < 1000 ? 1 : 0);
    std::string text(digits, written.ptr);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    // A small negative such as -0.04 is written "-0.0". The step above makes it "-0" and this one
    // "0", so the two must stay in this order.
    if (text == "-0") text = "0";
    return QString::fromStdString(text) + ' ' + text_of(unit_symbol(*quantity, units));
}

}  // namespace

// The span views the constant table itself, so it stays valid for the whole run and nothing is
// copied.
std::span<const FieldHelp> field_help_table() {
    return kFields;
}

// Names are compared exactly, case included, and the first match is returned. The pointer leads
// into the constant table, so callers may keep it and must not delete it.
const FieldHelp* find_field_help(std::string_view object_name) {
    for (const FieldHelp& help : kFields)
        if (help.object_name == object_name) return &help;
    return nullptr;
}

// Each turn copies the text before a brace, adds the converted figure and cuts both off the front
// of `text`, a view of its own, so the caller's is untouched. In US units "up to {2130 m}, then"
// adds "up to ", then "6988 ft", and leaves ", then" for the last line.
QString field_text(std::string_view text, UnitSystem units) {
    QString out;
    for (;;) {
        const auto open = text.find('{');
        // Searching from `open` passes over a closing brace that stands before it. When there is
        // no opening brace, `open` is npos and this search finds nothing either.
        const auto close = text.find('}', open);
        // An opening brace that is never closed also ends the loop, and the rest is given as it
        // stands, brace included.
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        out += text_of(text.substr(0, open));
        out += prose_figure(text.substr(open + 1, close - open - 1), units);
        text.remove_prefix(close + 1);
    }
    return out + text_of(text);
}

QString field_caption(const FieldHelp& help, UnitSystem units) {
    const auto quantity = si_quantity(help.unit);
    QString caption = text_of(help.caption);
    if (!quantity || units == UnitSystem::si) return caption;
    // The brackets are part of the search, so that a bare "m" inside a word of the caption is not
    // replaced: "Length (m)" becomes "Length (ft)".
    return caption.replace("(" + text_of(help.unit) + ")",
                           "(" + text_of(unit_symbol(*quantity, units)) + ")");
}

// A unit that si_quantity does not know, such as "%", reads the same in both systems, and the
// empty unit of a choice stays empty.
QString field_unit(const FieldHelp& help, UnitSystem units) {
    const auto quantity = si_quantity(help.unit);
    return text_of(quantity ? unit_symbol(*quantity, units) : help.unit);
}

// The full stops are added here, so the table's texts must end without one. For s_factor the
// result is "Added to the quantity the concentration needs. Unit: %. Takes a number of zero or
// more."; an entry without a unit skips the middle sentence.
QString field_tooltip(const FieldHelp& help, UnitSystem units) {
    QString tip = field_text(help.meaning, units) + '.';
    if (!help.unit.empty()) tip += " Unit: " + field_unit(help, units) + '.';
    tip += " Takes " + text_of(help.takes) + '.';
    return tip;
}

// Has no unit system to go by, so the caption keeps its SI unit.
QString field_takes(const FieldHelp& help) {
    return text_of(help.caption) + " takes " + text_of(help.takes);
}

// Searches all levels below `root` but not `root` itself. Widgets the table does not know keep the
// tooltip they have, and the texts are in SI, field_tooltip's default.
void apply_field_tooltips(QWidget* root) {
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        // The bytes need a variable of their own, because the view passed to find_field_help only
        // points into them.
        const QByteArray name = widget->objectName().toUtf8();
        if (const FieldHelp* help = find_field_help({name.constData(), size_t(name.size())}))
            widget->setToolTip(field_tooltip(*help));
    }
}

}  // namespace brisane
