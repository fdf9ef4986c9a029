// The report as a design calculation, read back from the written file: the inputs as typed
// with their units, the design basis with its constants, the document block with lines to
// sign, "Page N of M" in the footer, and the project report's figures right-aligned.

#include <gtest/gtest.h>

#include <sstream>

#include "project/calculation_record.hpp"
#include "report/pdf_report.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::testing {
namespace {

// Writes reports for single rooms and for a whole project, then reads the files back to check what
// is printed and where. write_room computes a room, fills a request and writes room.pdf;
// layout_rows gives that file as plain text for wording and order, while value_beside and
// has_signing_line work from positions and rendered pixels. The two project tests call
// write_project_report themselves and compare coordinates. Baselines are measured in points up
// from the foot of the page, so a line further down has a smaller one. The clock passed to each
// request is fixed, so the printed date does not depend on the day of the run.
std::tm report_time() {
    std::tm time{};
    // tm_year counts from 1900, and the month left at zero is January. The day counts from 1, so
    // it has to be set: a zero there would mean the day before the first.
    time.tm_year = 2026 - 1900;
    time.tm_mday = 1;
    return time;
}

// The page's text as pdftotext -layout sets it, each line's runs of blanks made one.
std::vector<std::string> layout_rows(const fs::path& pdf) {
    std::vector<std::string> rows;
    std::istringstream text(run("pdftotext -layout " + shell_quote(pdf) + " - 2>/dev/null"));
    for (std::string line; std::getline(text, line);) {
        std::string row;
        // A blank is kept only after something that is not a blank, so "Length     7.5 m" becomes
        // "Length 7.5 m" and the indent goes. The form feed pdftotext puts between pages is no
        // blank: the first row of a later page starts with it.
        for (const char c : line)
            if (c != ' ' || (!row.empty() && row.back() != ' ')) row += c;
        while (!row.empty() && row.back() == ' ') row.pop_back();
        // Empty rows are dropped, so a row's index tells its order among the printed rows and
        // nothing about the space between them.
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The whole row must match. Where just the start of a row is known, the tests use rfind(start, 0)
// instead.
bool has_row(const std::vector<std::string>& rows, const std::string& wanted) {
    return std::find(rows.begin(), rows.end(), wanted) != rows.end();
}

// The file name is the same at each call, so a second call with the same folder replaces the first
// report; read a file before writing the next. The checks are EXPECT_ because ASSERT_ can't be
// used in a function that returns a value.
fs::path write_room(const ScratchFolder& folder, const ProjectRoom& room,
                    const ProjectDetails& details = {}) {
    const Outcome<RoomRecord> record = compute_room(room);
    EXPECT_TRUE(record) << (record ? "" : record.message());
    ReportRequest request;
    request.system_type = room.calculator == Calculator::clean_agent ? "Clean Agent" : "CO2";
    request.calculation = room_calculation(room, record.value());
    request.space_tag = room.space_tag;
    request.details = details;
    request.clock = report_time;
    const fs::path pdf = folder.path() / "room.pdf";
    const auto written = write_report(pdf, request);
    EXPECT_TRUE(written) << (written ? "" : written.message());
    return pdf;
}

// The cell that follows `label` in its row of the inputs (the table above them has some of
// the same labels).
const Line* value_beside(const std::vector<Line>& lines, const std::string& label) {
    // Without the heading there is no telling the inputs from the table above them, so the search
    // gives up with null. The pointer returned points into `lines`, which the caller must keep
    // alive and unchanged.
    const Line* heading = find_line(lines, 1, "Inputs");
    if (!heading) return nullptr;
    for (const Line& line : lines) {
        // A baseline above the heading's belongs to the table over the inputs, where the same
        // label may stand beside another value.
        if (line.text != label || line.page != 1 || line.baseline > heading->baseline) continue;
        // Of the lines on the label's baseline, within half a point, the one that starts nearest
        // to its right is taken. Another cell further along the same row is thereby not mistaken
        // for the value.
        const Line* next = nullptr;
        for (const Line& other : lines)
            if (other.page == line.page && std::abs(other.baseline - line.baseline) < 0.5 &&
                other.x_min > line.x_max && (!next || other.x_min < next->x_min))
                next = &other;
        return next;
    }
    return nullptr;
}

TEST(ReportDesign, PrintsEveryInputAsTypedWithItsUnitAndTheDesignBasis) {
    ScratchFolder folder("inputs");
    struct Case {
        const char* name;
        ProjectRoom room;
        std::vector<std::pair<std::string, std::string>> inputs;  // label, value as printed
        std::string basis;                                        // the start of a line
    };
    // The values are compared as text, not as numbers: "3.20" must keep its last zero, while the
    // blank typed in " 5" must be gone. Inputs left out of a room are expected too, such as 20 °C
    // for the minimum temperature and "not given" for the maximum.
    const Case cases[] = {
        {"clean agent, temperatures and occupancy left to their defaults",
         make_room(Calculator::clean_agent, "Server Hall",
                   {{"length", "7.5"}, {"width", " 5"}, {"height", "3.20"}, {"altitude", "1200"}}),
         {{"Agent", "HFC-227ea (FM-200)"},
          {"Fire Class", "Class A"},
          {"Length", "7.5 m"},
          {"Width", "5 m"},
          {"Height", "3.20 m"},
          {"Minimum Temperature", "20 \u00B0C"},
          {"Maximum Temperature", "not given"},
          {"Altitude", "1200 m"},
          {"Design Concentration", "6.70 %"},
          {"Safety Factor", "10 %"},
          {"Normally Occupied", "Yes"}},
         "HFC-227ea (FM-200): k1 = 0.1269 m\u00B3/kg, k2 = 0.0005 m\u00B3/(kg\u00B7\u00B0C); "
         "altitude correction 0.89 from the stepped"},
        {"clean agent, every input typed",
         make_room(Calculator::clean_agent, "Fuel Store",
                   {{"length", "5"},
                    {"width", "4"},
                    {"height", "3"},
                    {"agent", "FK-5-1-12 (Novec 1230)"},
                    {"class", "Class B"},
                    {"temp", "-10"},
                    {"max_temp", "40"},
                    {"conc", "5.85"},
                    {"safety", "7"},
                    {"occupied", "false"}}),
         {{"Agent", "FK-5-1-12 (Novec 1230)"},
          {"Fire Class", "Class B"},
          {"Minimum Temperature", "-10 \u00B0C"},
          {"Maximum Temperature", "40 \u00B0C"},
          {"Altitude", "0 m"},
          {"Design Concentration", "5.85 %"},
          {"Safety Factor", "7 %"},
          {"Normally Occupied", "No"}},
         "FK-5-1-12 (Novec 1230): k1 = 0.0664 m\u00B3/kg, k2 = 0.000274"},
        {"CO2, with the flooding factor the calculation used",
         make_room(Calculator::co2, "Records",
                   {{"length", "3"},
                    {"width", "3"},
                    {"height", "5"},
                    {"hazard", "Surface Fire"},
                    {"area", "0.1"},
                    {"opening_height", "6"}}),
         {{"Hazard", "Surface Fire"},
          {"Length", "3 m"},
          {"Height", "5 m"},
          {"Opening Area", "0.1 m\u00B2"},
          {"CO2 Column Height", "6 m"},
          {"Normally Occupied", "Yes"},
          {"Flooding Factor", "1.01 kg/m\u00B3"},
          {"Required Conc.", "40 % (as shown)"}},
         "Surface Fire: flooding factor 1.01 kg/m\u00B3 from the surface-fire volume steps, which "
         "give NFPA 12's 34 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = write_room(folder, c.room);
        const std::vector<Line> lines = lines_of(pdf);
        const std::vector<std::string> rows = layout_rows(pdf);
        EXPECT_TRUE(has_row(rows, "Inputs"));
        EXPECT_TRUE(has_row(rows, "Design basis"));
        for (const auto& [label, value] : c.inputs) {
            const Line* printed = value_beside(lines, label);
            // An assertion, since the next line dereferences the pointer; a missing label
            // therefore ends the test with the later cases not run.
            ASSERT_NE(printed, nullptr) << label;
            EXPECT_EQ(printed->text, value) << label;
        }
        const bool clean_agent = c.room.calculator == Calculator::clean_agent;
        const std::string standard = clean_agent ? "NFPA 2001, total flooding with a halocarbon"
                                                 : "NFPA 12, total flooding with carbon dioxide:";
        // Both texts are looked for as the start of a row, because each is just the beginning of
        // what is printed there.
        for (const std::string& start : {standard, c.basis})
            EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const std::string& row) {
                // With position 0, rfind tries a match at the start of the row alone, which makes
                // it a test for a prefix.
                return row.rfind(start, 0) == 0;
            })) << start;
    }
}

// The inputs, the basis and the checks follow the table, and the document block ends it.
TEST(ReportDesign, TheBlocksFollowTheTableInTheirOrder) {
    ScratchFolder folder("order");
    const auto rows = layout_rows(write_room(folder, worked_examples_project().rooms[0]));
    // Gives the index of the first row with this start. A start that is not found is reported by
    // name, and the size returned then lies past the last row, so the comparisons can still run.
    const auto at = [&](const std::string& start) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].rfind(start, 0) == 0) return i;
        ADD_FAILURE() << start;
        return rows.size();
    };
    EXPECT_LT(at("Total Weight Required"), at("Inputs"));
    EXPECT_LT(at("Inputs"), at("Design basis"));
    EXPECT_LT(at("Design basis"), at("Design checks"));
    EXPECT_LT(at("Design checks"), at("Project No."));
    EXPECT_EQ(page_count(folder.path() / "room.pdf"), 1);
}

// Rows of dark pixels across most of a cell: a line drawn there to sign on.
bool has_signing_line(const fs::path& pdf, const Line& label, double cell_left, double cell_width) {
    // At 144 dpi a point is two pixels. The strip runs from 12 pt above the label's baseline to 4
    // pt below it, and keeps 8 pt clear of either side so that the cell's borders are not taken
    // for the line.
    const int dpi = 144;
    const Raster cell = render_area(pdf, label.page, cell_left + 8, kPageH - label.baseline - 12,
                                    cell_width - 16, 16, dpi);
    for (int y = 0; y < cell.height; ++y) {
        int dark = 0;
        for (int x = 0; x < cell.width; ++x) dark += cell.dark(x, y) ? 1 : 0;
        // A value cell of 137.638 pt leaves a strip of about 243 pixels, so a row needs more than
        // 218 dark ones. Printed text has gaps between and within its letters and stays below
        // that.
        if (dark > cell.width * 9 / 10) return true;
    }
    return false;
}

TEST(ReportDesign, TheDocumentBlockLeavesALineToSignWhereNothingIsGiven) {
    ScratchFolder folder("signing");
    ProjectDetails details;
    details.project_no = "P-17";
    details.checked_by = "K. Checker";
    const fs::path pdf = write_room(folder, worked_examples_project().rooms[2], details);
    const std::vector<Line> lines = lines_of(pdf);
    constexpr double kLabel = 120;
    // Two pairs of label and value share the width: (515.276 - 240) / 2 = 137.638 pt for each
    // value.
    constexpr double kValue = (515.276 - 2 * kLabel) / 2;
    struct Cell {
        const char* label;
        bool right_pair;  // the label in the third column
        bool given;
    };
    const Cell cells[] = {{"Project No.", false, true},  {"Document No.", true, false},
                          {"Revision", false, false},    {"Date", true, false},
                          {"Prepared by", false, false}, {"Checked by", true, true},
                          {"Approved by", false, false}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.label);
        // The start of the label is looked for within its own column, so the same word elsewhere
        // across the page does not count. Left labels start near 40; right ones near 40 + 120 +
        // 137.638 = 297.638, inside the window from 250 to 320. If several lines fit, the last is
        // used.
        const Line* label = nullptr;
        for (const Line& line : lines)
            if (line.text.rfind(c.label, 0) == 0 && line.x_min > (c.right_pair ? 250 : 40) &&
                line.x_min < (c.right_pair ? 320 : 60))
                label = &line;
        ASSERT_NE(label, nullptr);
        // The value starts at 160 in the left pair and at 417.638 in the right one.
        const double value_left = 40 + kLabel + (c.right_pair ? kValue + kLabel : 0);
        // Checked both ways: an empty cell must have the line, and a cell with a value must not.
        EXPECT_EQ(has_signing_line(pdf, *label, value_left, kValue), !c.given);
    }
    const auto rows = layout_rows(pdf);
    // An empty cell leaves nothing in the text, so the next label follows at once or the row ends.
    EXPECT_TRUE(has_row(rows, "Project No. P-17 Document No."));
    EXPECT_TRUE(has_row(rows, "Prepared by Checked by K. Checker"));
}

TEST(ReportDesign, EveryPageIsNumberedOfAllInTheFooterCentre) {
    ScratchFolder folder("numbers");
    ProjectReportRequest request;
    request.project = worked_examples_project();
    request.clock = report_time;
    const fs::path pdf = folder.path() / "project.pdf";
    ASSERT_TRUE(write_project_report(pdf, request));
    const int pages = page_count(pdf);
    // With a single page the loop could not tell a running number from a fixed "Page 1 of 1".
    ASSERT_GE(pages, 2);
    const std::vector<Line> lines = lines_of(pdf);
    for (int page = 1; page <= pages; ++page) {
        const std::string text = "Page " + std::to_string(page) + " of " + std::to_string(pages);
        const Line* number = find_line(lines, page, text);
        const Line* left = find_line(lines, page, "Generated by Vandrel");
        ASSERT_NE(number, nullptr) << text;
        ASSERT_NE(left, nullptr);
        EXPECT_NEAR((number->x_min + number->x_max) / 2, kPageW / 2, 0.5) << text;
        EXPECT_NEAR(number->baseline, 27, 0.3) << text;
        // Tighter than the check against 27: the two footer texts must share one baseline,
        // wherever exactly it lies.
        EXPECT_NEAR(number->baseline, left->baseline, 0.01) << text;
        EXPECT_NEAR(number->size, 8, 0.1) << text;
    }
}

// The list of rooms and the totals: every figure ends at its cell's right edge, less the
// padding, so that the digits of a column line up; the texts stay left.
TEST(ReportDesign, TheProjectReportsFiguresAreRightAligned) {
    ScratchFolder folder("aligned");
    ProjectReportRequest request;
    request.project = worked_examples_project();
    request.clock = report_time;
    const fs::path pdf = folder.path() / "project.pdf";
    ASSERT_TRUE(write_project_report(pdf, request));
    // The table is 515 pt wide and centred in 515.276, which moves its left edge to 40.138. The
    // right edges that follow are 329.138 for volume, 384.138 for total, 439.138 for design and
    // 494.138 for cylinders.
    const double left = 40 + (515.276 - 515) / 2;
    // No. 28, tag 66, system 74, hazard 72, then volume, total, design and cylinders of 55
    // each, right-aligned within 6 pt of padding; the checks' counts after them.
    const double volume_end = left + 28 + 66 + 74 + 72 + 55 - 6;
    const double total_end = volume_end + 55;
    const double design_end = total_end + 55;
    const double cylinders_end = design_end + 55;
    // The totals table is 14 cm wide, about 396.85 pt, and centred in the same width. Its right
    // edge is half the sum of both widths from the margin; less the padding, its figures end near
    // 490.06.
    const double totals_end = 40 + (515.276 + 14 * 72 / 2.54) / 2 - 6;
    // The expectations in the loops below pass when no word is found at all, so the finds are
    // counted and the counts checked at the end.
    std::size_t figures = 0, totals = 0, numbers = 0;
    const std::vector<Line> lines = lines_of(pdf);
    const Line* totals_heading = find_line(lines, 1, "Project Totals:");
    const Line* rooms_heading = find_line(lines, 1, "Rooms:");
    ASSERT_NE(totals_heading, nullptr);
    ASSERT_NE(rooms_heading, nullptr);
    for (const Line& line : lines) {
        // Keeps the lines from the totals heading up to just below the rooms heading, which is
        // where the list of rooms stands.
        if (line.page != 1 || line.baseline < totals_heading->baseline ||
            line.baseline >= rooms_heading->baseline)
            continue;
        for (const Word& word : line.words) {
            // A figure starts with a digit and has a decimal point. The cast is needed because
            // isdigit is undefined for a negative char, which a byte of UTF-8 text may be.
            const bool figure = std::isdigit(static_cast<unsigned char>(word.text[0])) &&
                                word.text.find('.') != std::string::npos;
            // The right edge must lie between the start of the volume column, 274.138, and just
            // past the design column's end, so numbers within the texts to the left are passed
            // over.
            if (figure && word.x_max < design_end + 1 && word.x_max > volume_end - 55) {
                EXPECT_TRUE(std::abs(word.x_max - volume_end) < 0.5 ||
                            std::abs(word.x_max - total_end) < 0.5 ||
                            std::abs(word.x_max - design_end) < 0.5)
                    << word.text;
                ++figures;
            }
            // Digits alone, so a figure with its decimal point is never counted here as well.
            const bool count = word.text.find_first_not_of("0123456789") == std::string::npos;
            // Below the heading row, and left of the checks' counts ("1 W · 2 N").
            if (count && line.baseline < rooms_heading->baseline - 40 &&
                word.x_min < cylinders_end) {
                // the room's number, or its cylinders
                EXPECT_TRUE(std::abs(word.x_max - (left + 28 - 6)) < 0.5 ||
                            std::abs(word.x_max - cylinders_end) < 0.5)
                    << word.text;
                ++numbers;
            }
        }
    }
    for (const Line& line : lines) {
        if (line.page != 1 || line.baseline > totals_heading->baseline) continue;
        // The length is tested first: for a shorter text, size() - 3 would wrap round and substr
        // would throw.
        if (line.text.size() > 3 && line.text.substr(line.text.size() - 3) == " kg") {
            EXPECT_NEAR(line.x_max, totals_end, 0.5) << line.text;
            ++totals;
        }
    }
    // Volume and total of every room, and the design quantity of the two CO2 rooms, which
    // differs from their totals (274.84 and 123.78 kg).
    EXPECT_EQ(figures, 2 * request.project.rooms.size() + 2);
    // A lower bound, as each room gives at least its number, and its cylinders are counted on top
    // where they are printed.
    EXPECT_GE(numbers, request.project.rooms.size());
    EXPECT_GE(totals, 3u);
}

}  // namespace
}  // namespace brisane::testing
