/*
 * Builds the guide as one HTML text and puts it in a dialog with a text browser. The prose is a
 * template from the program's resources; its three place markers are filled with tables written at
 * call time from the field help, the check texts kept here and the design data of both
 * calculators. The small HTML helpers assemble those tables and leave escaping to whoever supplies
 * a cell. A change of units does not patch the open guide: the whole text is made again and set
 * into the same browser, which is found by its object name.
 */
#include "app/user_guide.hpp"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <array>
#include <cmath>

#include "app/field_help.hpp"
#include "clean_agent/clean_agent_calc.hpp"
#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"

// The guide's resources live in a static library, whose registration nothing else would
// pull in; called outside any namespace, as the macro requires.
static void register_guide_resources() {
    Q_INIT_RESOURCE(guide);
}

namespace brisane {

namespace {

constexpr std::array<CheckHelp, 17> kChecks{{
    {"peak-concentration", Calculator::clean_agent,
     "The concentration the supplied agent (the design quantity with the safety factor) reaches "
     "at the maximum temperature, or at the minimum where no maximum is given, against the "
     "agent's NOAEL and LOAEL. Where the stepped altitude correction gives more agent than the "
     "thinner air calls for, the peak is raised accordingly. OK within the NOAEL; above it a "
     "warning in a normally occupied space, a note otherwise.",
     "Above the NOAEL in an occupied space: lower the design concentration or the safety "
     "factor where the standard allows, enter the true maximum temperature, or limit the "
     "exposure as NFPA 2001 requires (egress time, pre-discharge alarm). Above the LOAEL the "
     "space must not be normally occupied."},
    {"below-default-concentration", Calculator::clean_agent,
     "The design concentration typed is below the agent's and class's default, NFPA 2001's "
     "minimum design concentration.",
     "Use at least the default (pick the agent or the class again to write it), unless a "
     "listed design concentration for the actual fuel justifies a lower one."},
    {"temperature-order", Calculator::clean_agent,
     "The maximum temperature is below the minimum: the peak concentration is then taken at "
     "the minimum.",
     "Check both temperatures: Min Temp is the lowest and Max Temp the highest ambient "
     "temperature expected in the enclosure."},
    {"altitude-shortfall", Calculator::clean_agent,
     "The stepped altitude correction is below the standard atmosphere's pressure ratio at the "
     "site (just above each step, e.g. 0.78 against 0.80 at {1830 m}): the agent supplied "
     "reaches less than the design concentration before the safety factor. A note where the "
     "safety factor makes up for it, a warning where it does not.",
     "Keep a safety factor that covers the shortfall, or raise the design concentration by "
     "the ratio the check states."},
    {"altitude-beyond-table", Calculator::clean_agent,
     "The altitude is above the top of the altitude correction table: the correction stays at "
     "the last step and does not follow the thinner air further.",
     "Work out the atmospheric correction for the site's actual pressure by hand and check the "
     "quantity against it."},
    {"surface-minimum", Calculator::co2,
     "The base weight of a surface fire is below NFPA 12's minimum quantity for the volume's "
     "step: the design takes the minimum, and the check states the total and the cylinders "
     "with it.",
     "Design with the design quantity shown in the check and under the result (the project "
     "totals add the line \"CO2 with NFPA 12 minimums\")."},
    {"conversion-factor", Calculator::co2,
     "The surface-fire flooding factors give NFPA 12's 34 % concentration, while the summary "
     "shows 40 %; the check states the quantity the concentration delivered needs (material "
     "conversion factor): the 40 % shown, or the Required Conc (%) typed.",
     "Enter the concentration the hazard's material needs in Required Conc (%) (34 % to "
     "75 %) and design with the design quantity shown under the result."},
    {"electrical-minimum", Calculator::co2,
     "A dry electrical hazard of {56.6 m\u00B3} or more needs at least 91 kg (200 lb) of CO2; "
     "the base weight is below it.",
     "Design with the minimum and the total and cylinders the check gives."},
    {"hazard-label-volume", Calculator::co2,
     "The electrical hazard picked names the other side of {56.6 m\u00B3} than the room's "
     "volume: the flooding factor follows the volume, not the label.",
     "Pick the electrical hazard that matches the volume, so that the report names it "
     "rightly."},
    {"opening-without-height", Calculator::co2,
     "An opening area is given with an opening height of 0: the leakage curve gives no rate "
     "at {0 m}, so the opening adds no compensation at all.",
     "Enter the height of the CO2 column above the openings' centre: the room height less the "
     "height of the openings' centre above the floor."},
    {"opening-column", Calculator::co2,
     "Whenever there is an opening area: the leakage rate used and the CO2 column it is read "
     "at, the height of the CO2 above the openings' centre.",
     "Check that the opening height is that column, not the opening's height above the floor: "
     "a grille at floor level in a {3 m} room has a column of about {2.7 m}."},
    {"opening-beyond-curve", Calculator::co2,
     "The opening height is above the last point of the leakage curve ({5 m}): the curve's last "
     "rate is used, without extrapolation.",
     "Check the leakage for such a column by other means, or close the opening."},
    {"opening-above-room", Calculator::co2,
     "The opening height is above the room's height. The leakage curve takes the height of the "
     "CO2 column above the opening's centre, which the room cannot exceed.",
     "Enter the height of the CO2 column above the opening's centre, not the opening's "
     "elevation."},
    {"leakage-duration", Calculator::co2,
     "A deep-seated hazard with openings: the compensation covers one minute of leakage, while "
     "NFPA 12 requires the design concentration to be held for the whole holding time. A "
     "warning.",
     "Close the openings, or add compensation for the whole holding time."},
    {"temperature-correction", Calculator::co2,
     "The enclosure's normal temperature is above {93 \u00B0C} or below {-18 \u00B0C}: NFPA 12 "
     "adds 1 % of the quantity for each 2.78 \u00B0C (5 \u00B0F) above, or each 0.55 \u00B0C "
     "(1 \u00B0F) below, and "
     "the design quantity includes it.",
     "Design with the design quantity shown under the result."},
    {"ventilation", Calculator::co2,
     "Forced ventilation that cannot be shut down. For a surface fire one minute of it at the "
     "flooding factor and conversion factor is added to the design quantity (a note); in a "
     "deep-seated hazard the concentration cannot be held with it (a warning).",
     "Surface fire: design with the design quantity shown. Deep-seated hazard: interlock the "
     "ventilation to shut down before discharge."},
    {"life-safety", Calculator::co2,
     "CO2 at its design concentration is lethal. Always listed: a warning in a normally "
     "occupied space, a note otherwise.",
     "Provide what NFPA 12 requires: a lock-out, a pre-discharge alarm with a time delay, and "
     "warning signs."},
}};

// The length is passed on because a string_view need not end in a zero byte. The bytes are read as
// UTF-8, which the °, ³ and similar characters in the tables depend on.
QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For plain text bound for a cell: a "<" in a hazard's or agent's name would otherwise be read as
// the start of a tag.
QString html(std::string_view text) {
    return text_of(text).toHtmlEscaped();
}

QString number(double value) {
    return QString::fromStdString(format_shortest(value));
}

// Cells go in as markup, unescaped, so that a caller can pass "&ndash;" or a <tt> element; plain
// text must be escaped before it gets here. For example, row({"a", "b"}) gives
// <tr><td>a</td><td>b</td></tr>.
QString row(std::initializer_list<QString> cells, const char* tag = "td") {
    QString out = "<tr>";
    // Tag and cell are filled in by one arg call. With two chained calls, a "%1" or "%2" inside
    // the text put in first would be taken for a place marker by the second.
    for (const QString& cell : cells) out += QString("<%1>%2</%1>").arg(tag, cell);
    return out + "</tr>\n";
}

// The rows must be finished <tr> elements with as many cells as there are headings, in the same
// order; nothing here checks that. With no rows the table is its heading line alone.
QString table(std::initializer_list<QString> headings, const QString& rows) {
    QString out = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n<tr>";
    for (const QString& heading : headings) out += "<th align=\"left\">" + heading + "</th>";
    return out + "</tr>\n" + rows + "</table>\n";
}

// Units are converted first and the result escaped after, so that whatever field_text puts in is
// escaped too. The "takes" text is escaped but not converted, so a figure in braces there would
// show its braces.
QString fields_html(UnitSystem units) {
    QString rows;
    for (const FieldHelp& help : field_help_table())
        rows +=
            row({field_caption(help, units).toHtmlEscaped(),
                 field_text(help.meaning, units).toHtmlEscaped(),
                 help.unit.empty() ? QString("&ndash;") : field_unit(help, units).toHtmlEscaped(),
                 html(help.takes)});
    return table({"Field", "Meaning", "Unit", "Takes"}, rows);
}

// The page a check belongs to, as the guide's table names it.
QString page_name(Calculator calculator) {
    // Whatever is not co2 is named as the clean agent page, so a further calculator would need a
    // case of its own here.
    return calculator == Calculator::co2 ? "CO2" : "Clean agent";
}

// Rows follow the order of the check table, and the first column shows the same code that
// find_check_help matches.
QString checks_html(UnitSystem units) {
    QString rows;
    for (const CheckHelp& help : check_help_table())
        rows += row({"<tt>" + html(help.code) + "</tt>", page_name(help.calculator),
                     field_text(help.meaning, units).toHtmlEscaped(),
                     field_text(help.what_to_do, units).toHtmlEscaped()});
    return table({"Check", "Page", "What it means", "What to do"}, rows);
}

// A LOAEL is optional in the record; without one the cell says so in words, since a 0 or a blank
// could be read as a limit. The default concentrations come as ready text and go in unescaped,
// unlike the agent's name.
QString agents_html() {
    QString rows;
    for (const AgentEntry& agent : AGENT_DATA) {
        const AgentRecord& limits = agent.record;
        rows +=
            row({html(agent.name), number(agent.record.ka), number(agent.record.kb),
                 QString::fromStdString(default_concentration_text(agent.name, "Class A")),
                 QString::fromStdString(default_concentration_text(agent.name, "Class B")),
                 QString::fromStdString(default_concentration_text(agent.name, "Class C")),
                 number(limits.noael),
                 limits.loael ? number(*limits.loael) : QString("not established")});
    }
    // The headings stand apart from the cells they name: ka falls under k1 and kb under k2 by
    // position, so a column added or moved above must be added or moved here as well.
    return table({"Agent", "k1 (m\u00B3/kg)", "k2 (m\u00B3/kg/\u00B0C)", "Class A (%)",
                  "Class B (%)", "Class C (%)", "NOAEL (%)", "LOAEL (%)"},
                 rows);
}

QString altitude_html() {
    QString rows;
    for (const AltitudeStep& step : ALTITUDE_FACTORS)
        rows += row({number(step.level), number(step.factor)});
    return table({"From altitude (m)", "Correction factor"}, rows);
}

// The factors hold just the upper bound of each volume step, so the lower one is carried over from
// the row before. Bounds of 10, 20 and infinity would read "up to 10", "over 10 to 20" and "over
// 20". This needs the steps in ascending order with the infinite one last.
QString surface_html() {
    QString rows;
    const Co2Factors factors = default_co2_factors();
    double lower = 0;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        const QString range =
            std::isinf(factors[i].volume_bound)
                ? "over " + number(lower)
                : (i == 0 ? QString("up to ") : "over " + number(lower) + " to ") +
                      number(factors[i].volume_bound);
        // A minimum of 0 means the step has none, and is shown as a dash rather than as a quantity
        // of 0 kg.
        rows += row({range, number(factors[i].factor),
                     factors[i].minimum > 0 ? number(factors[i].minimum) : QString("&ndash;")});
        // Set after the row is written: moved up, it would make the row's own upper bound its
        // lower one.
        lower = factors[i].volume_bound;
    }
    return table({"Volume (m\u00B3)", "Flooding factor (kg/m\u00B3)", "Minimum (kg)"}, rows);
}

QString deep_seated_html() {
    QString rows;
    for (const DeepSeatedHazard& hazard : default_deep_seated_factors())
        rows += row({html(hazard.label), QString::number(hazard.conc), number(hazard.factor)});
    return table({"Hazard", "Design concentration (%)", "Flooding factor (kg/m\u00B3)"}, rows);
}

// The heights in the heading come from the first curve alone, and the rates below are placed by
// position. Every curve must therefore have the same heights in the same order, or a rate would
// stand under the wrong height. There must be at least one curve, as front() of an empty table is
// undefined. The row and table helpers don't serve here, because their lists are fixed in the
// source while the number of columns follows the data.
QString leakage_html() {
    QString heading_row = "<tr><th align=\"left\">Concentration (%)</th>";
    for (const LeakagePoint& point : LEAKAGE_DATA.front().second)
        heading_row += "<th align=\"left\">" + number(point.height) + " m</th>";
    QString rows;
    for (const auto& [concentration, curve] : LEAKAGE_DATA) {
        rows += "<tr><td>" + QString::number(concentration) + "</td>";
        for (const LeakagePoint& point : curve) rows += "<td>" + number(point.rate) + "</td>";
        rows += "</tr>\n";
    }
    // The heading row was left open above and is closed here. The table's attributes repeat those
    // in table(), so a change of look has to be made in both places.
    return "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n" + heading_row + "</tr>\n" +
           rows + "</table>\n";
}

}  // namespace

// The span views a constant that lasts as long as the program, so callers may keep it and the
// texts it leads to.
std::span<const CheckHelp> check_help_table() {
    return kChecks;
}

// Matches the whole code, case included, and gives null for one without an entry, which the caller
// has to test for. The result points into the constant table and is not to be deleted.
const CheckHelp* find_check_help(std::string_view code) {
    for (const CheckHelp& help : kChecks)
        if (help.code == code) return &help;
    return nullptr;
}

// Takes no units, as its figures stay in SI. The tables follow the data, but the prose around them
// does not: the 40 %, the factor 1.3 and the 5 m are typed here and must be changed by hand along
// with the data. In the formula shown, C is in percent: at C = 7 the last term is 7 / 93, about
// 0.075.
QString builtin_tables_html() {
    return "<p>The program computes with the tables below, built into it. Their figures follow "
           "NFPA 2001 and NFPA 12; which edition of each standard they were taken from is not "
           "recorded with them, so check them against the edition your authority having "
           "jurisdiction enforces.</p>"
           "<h3>Clean agents (NFPA 2001)</h3>"
           "<p>Specific vapour volume s = k1 + k2 &times; T (T the minimum temperature in "
           "&deg;C); quantity W = V / s &times; C / (100 &minus; C), times the altitude "
           "correction and 1 plus the safety factor. The Class B default is 1.3 times the "
           "agent's heptane extinguishing concentration. NOAEL and LOAEL are the exposure limits "
           "the peak-concentration check uses.</p>" +
           agents_html() +
           "<h3>Altitude correction (NFPA 2001)</h3><p>Stepped: each factor applies from its "
           "altitude up to the next.</p>" +
           altitude_html() +
           "<h3>CO2 surface fires (NFPA 12)</h3><p>Flooding factor by volume step, with the "
           "minimum quantity of each step; the summary shows 40 %.</p>" +
           surface_html() + "<h3>CO2 deep-seated hazards (NFPA 12)</h3>" + deep_seated_html() +
           "<h3>CO2 leakage through openings (NFPA 12)</h3><p>Leakage rate in kg/min/m\u00B2 "
           "by the height of the CO2 column above the opening's centre, interpolated linearly; "
           "above 5 m the last rate. Cylinders hold " +
           number(CYLINDER_SIZE_KG) + " kg.</p>" + leakage_html();
}

QString user_guide_html(UnitSystem units) {
    // Has to come before the file is opened: until the resources are registered, the ":/guide"
    // path does not exist.
    register_guide_resources();
    QFile file(":/guide/user_guide.html");
    // The caller gets an empty text and no error, so the guide's window would open blank.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // From here on this variable hides the helper function of the same name, so text cannot be
    // escaped with html(...) further down.
    QString html = QString::fromUtf8(file.readAll());
    // A marker missing from the template is no error; its section is just left out. The
    // replacements run in turn over the growing text, so a field text containing "{{CHECKS}}" or
    // "{{TABLES}}" would be expanded too.
    html.replace("{{FIELDS}}", fields_html(units));
    html.replace("{{CHECKS}}", checks_html(units));
    html.replace("{{TABLES}}", builtin_tables_html());
    return html;
}

// Returns the dialog without showing it. With a parent given, Qt's parent would delete it as well,
// so the holder of the pointer must let it go before the parent is destroyed. The widgets made
// with plain new below belong to the dialog and go with it.
std::unique_ptr<QDialog> make_user_guide(QWidget* parent, UnitSystem units) {
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName("user_guide");
    dialog->setWindowTitle(USER_GUIDE_TITLE);
    dialog->resize(820, 700);
    auto* column = new QVBoxLayout(dialog.get());
    auto* browser = new QTextBrowser(dialog.get());
    // show_user_guide_in looks the browser up by this name; if the two differ, a change of units
    // leaves the open guide as it was.
    browser->setObjectName("user_guide_browser");
    browser->setAccessibleName("User guide");
    // Only the guide's own anchors are followed; nothing is fetched from outside.
    browser->setOpenExternalLinks(false);
    browser->setHtml(user_guide_html(units));
    // The stretch of 1 gives the browser the extra height when the window grows, while the button
    // row keeps its own.
    column->addWidget(browser, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog.get());
    buttons->button(QDialogButtonBox::Close)->setText("&Close");
    // A Close button has the reject role, so pressing it emits rejected, not accepted. Rejecting
    // hides the dialog without deleting it, and its owner can show it again.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog.get(), &QDialog::reject);
    column->addWidget(buttons);
    // Puts the keyboard in the text, so that the arrow and page keys scroll the guide as soon as
    // it opens.
    browser->setFocus();
    return dialog;
}

// Setting new HTML sends the browser back to the top, so the scroll position is read before and
// put back after. It is an offset, not a place in the text: where captions or figures wrap
// differently in the other units, the reader lands near the old spot, and a value past the new end
// is cut to the end.
void show_user_guide_in(QDialog& guide, UnitSystem units) {
    auto* browser = guide.findChild<QTextBrowser*>("user_guide_browser");
    // A dialog without such a browser is left untouched.
    if (browser == nullptr) return;
    const int at = browser->verticalScrollBar()->value();
    browser->setHtml(user_guide_html(units));
    browser->verticalScrollBar()->setValue(at);
}

}  // namespace brisane
