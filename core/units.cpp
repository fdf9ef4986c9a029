/*
 * Converts figures between SI and US customary units and formats them for a reader. One table,
 * indexed by Quantity, holds symbols and factors; a second leads from the unit text of a result
 * row to its Quantity. Single figures pass through from_si and to_si, while convert_rows rewrites
 * result rows in place and rounds echoed figures through settled.
 */
#include "core/units.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/number.hpp"
#include "core/result_rows.hpp"
#include "core/text_writer.hpp"

namespace brisane {
namespace {

// The definitions (exact): the international foot and pound.
constexpr double kFoot = 0.3048;         // m
constexpr double kSquareFoot = 0.09290304;  // m², kFoot²
constexpr double kCubicFoot = 0.028316846592;  // m³, kFoot³
constexpr double kPound = 0.45359237;    // kg

struct QuantityUnits {
    std::string_view si;
    std::string_view us;
    // One US unit in SI units, for the quantities that convert by a factor.
    double factor;
};

// Indexed by the value of a Quantity, so the entries must stand in the order of its enumerators.
// Compound factors are quotients: 1 lb/ft³ is 0.45359237 / 0.028316846592, about 16.02 kg/m³.
constexpr std::array<QuantityUnits, 9> kQuantities{{
    {"m", "ft", kFoot},
    {"m\u00B2", "ft\u00B2", kSquareFoot},
    {"m\u00B3", "ft\u00B3", kCubicFoot},
    {"\u00B0C", "\u00B0F", 0},  // converts by its formula
    {"kg", "lb", kPound},
    {"m\u00B3/kg", "ft\u00B3/lb", kCubicFoot / kPound},
    {"kg/m\u00B3", "lb/ft\u00B3", kPound / kCubicFoot},
    {"kg/min/m\u00B2", "lb/min/ft\u00B2", kPound / kSquareFoot},
    {"m\u00B3/min", "ft\u00B3/min", kCubicFoot},
}};

const QuantityUnits& units_of(Quantity quantity) {
    return kQuantities[static_cast<std::size_t>(quantity)];
}

// The rows' units: what follows a row's value, its blank included.
constexpr std::array<RowUnit, 7> kRowUnits{{
    {" m", " ft", Quantity::length},
    {" m\u00B2", " ft\u00B2", Quantity::area},
    {" m\u00B3", " ft\u00B3", Quantity::volume},
    {" kg", " lb", Quantity::mass},
    {" m\u00B3/kg", " ft\u00B3/lb", Quantity::specific_volume},
    {" kg/min/m\u00B2", " lb/min/ft\u00B2", Quantity::leakage_rate},
    // The same 45 kg cylinders, as they are sold by the pound: the count is the same.
    {" x 45 kg", " x 100 lb", std::nullopt},
}};

}  // namespace

std::string_view units_key(UnitSystem units) {
    return units == UnitSystem::us ? "us" : "si";
}

std::optional<UnitSystem> find_units(std::string_view key) {
    if (key == "si") return UnitSystem::si;
    if (key == "us") return UnitSystem::us;
    return std::nullopt;
}

std::string_view units_title(UnitSystem units) {
    return units == UnitSystem::us ? "US customary" : "SI";
}

std::string_view unit_symbol(Quantity quantity, UnitSystem units) {
    const QuantityUnits& q = units_of(quantity);
    return units == UnitSystem::us ? q.us : q.si;
}

double from_si(Quantity quantity, UnitSystem units, double si) {
    if (units == UnitSystem::si) return si;
    // Temperature must branch off before the division, as its factor in the table is 0: 20 °C
    // gives 20 * 1.8 + 32 = 68 °F.
    if (quantity == Quantity::temperature) return si * 1.8 + 32;
    return si / units_of(quantity).factor;
}

double to_si(Quantity quantity, UnitSystem units, double shown) {
    if (units == UnitSystem::si) return shown;
    if (quantity == Quantity::temperature) return (shown - 32) / 1.8;
    return shown * units_of(quantity).factor;
}

void write_figure(TextWriter& out, Quantity quantity, UnitSystem units, double si, int decimals) {
    write_fixed(out, from_si(quantity, units, si), decimals);
    out.put(' ');
    out.put(unit_symbol(quantity, units));
}

// Matches the whole text, leading blank included: " m" is found, "m" is not. The pointer leads
// into a constant table, so it stays valid when the caller overwrites the row's unit.
const RowUnit* find_row_unit(std::string_view si_unit) {
    for (const RowUnit& unit : kRowUnits)
        if (unit.si == si_unit) return &unit;
    return nullptr;
}

// Rounds by writing the value as decimal digits and reading them back, which gives the double
// nearest to that decimal. Below 1e11 at most 11 digits stand before the point, so four decimals
// stay within the 15 a double keeps; 2e11 would need 16 and takes the scientific form. Zero,
// infinities and NaN return as they came.
double settled(double value) {
    if (!std::isfinite(value) || value == 0) return value;
    char digits[400];
    // Four decimals while the double holds them, else its 15 significant digits.
    const auto written =
        std::fabs(value) < 1e11
            ? std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4)
            : std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific,
                            14);
    double back = value;
    std::from_chars(digits, written.ptr, back);
    return back;
}

double echoed_figure(Quantity quantity, double si, UnitSystem units, UnitSystem typed) {
    if (units != UnitSystem::si) return settled(from_si(quantity, units, si));
    return typed == UnitSystem::si ? si : settled(si);
}

std::string figure_text(double value) {
    std::string text = format_fixed(value, 4);
    if (text.find('.') == std::string::npos) return text;  // "inf", "nan"
    while (text.back() == '0') text.pop_back();
    // The loop stops at the point, so "100.0000" is now "100." with its whole zeros kept.
    if (text.back() == '.') text.pop_back();
    return text;
}

void convert_rows(ResultRows& rows, UnitSystem units, UnitSystem typed) {
    // Figures shown in US units are converted alike whatever they were typed in, so `typed`
    // matters only when SI is shown.
    if (units != UnitSystem::si) return convert_rows(rows, units);
    if (typed == UnitSystem::si) return;
    for (ResultRow& row : rows.rows) {
        const RowUnit* unit = find_row_unit(row.unit);
        if (unit != nullptr && unit->quantity && row.form == RowForm::shortest)
            row.number = echoed_figure(*unit->quantity, row.number, units, typed);
    }
}

void convert_rows(ResultRows& rows, UnitSystem units) {
    if (units == UnitSystem::si) return;
    for (ResultRow& row : rows.rows) {
        const RowUnit* unit = find_row_unit(row.unit);
        if (unit == nullptr) continue;
        // The new text matches no SI entry, so a second pass would leave this row alone. A row
        // without a quantity, such as " x 45 kg", changes its text here and keeps its count.
        row.unit = unit->us;
        if (!unit->quantity) continue;
        switch (row.form) {
            case RowForm::fixed:
                row.number = from_si(*unit->quantity, units, row.number);
                break;
            case RowForm::shortest:
                row.number = echoed_figure(*unit->quantity, row.number, units, units);
                break;
            case RowForm::text:
            case RowForm::whole:
                break;
        }
    }
}

}  // namespace brisane
