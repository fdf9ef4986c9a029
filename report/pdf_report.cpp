#include "report/pdf_report.hpp"

#include <hpdf.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <numeric>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "core/atomic_file.hpp"
#include "core/number.hpp"
#include "core/text.hpp"
#include "core/version.hpp"
#include "report/design_basis.hpp"
#include "report/fitted_text.hpp"
#include "report/hpdf_document.hpp"
#include "report/logo.hpp"
#include "report/typesetter.hpp"
#include "report/winansi.hpp"

namespace brisane {
namespace {

// A4 portrait in points, as ISO 216 defines it (210 mm x 297 mm).
constexpr double kPageWidth = 595.276;
constexpr double kPageHeight = 841.89;
constexpr double kMarginLeft = 40;
constexpr double kMarginRight = 40;
constexpr double kMarginTop = 90;
constexpr double kMarginBottom = 40;
constexpr double kBodyTop = kPageHeight - kMarginTop;
constexpr double kBodyWidth = kPageWidth - kMarginLeft - kMarginRight;

constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double kLabelColumn = 6 * kPointsPerCm;
constexpr double kValueColumn = 8 * kPointsPerCm;
constexpr double kSummaryColumns[] = {kLabelColumn, kValueColumn};

// The project report's list of rooms; the text columns take what the figures leave.
constexpr double kCoverNumber = 28;
constexpr double kCoverTag = 66;
constexpr double kCoverSystem = 74;
constexpr double kCoverHazard = 72;
constexpr double kCoverFigure = 55;
constexpr double kCoverCylinders = 55;
constexpr double kCoverChecks = 55;
// Volume, total, the design quantity where it differs, cylinders, and the count of
// warnings and notes ("2 W · 1 N"), so that the cover shows what the room pages say.
constexpr double kCoverColumns[] = {kCoverNumber, kCoverTag,    kCoverSystem,
                                    kCoverHazard, kCoverFigure, kCoverFigure,
                                    kCoverFigure, kCoverCylinders, kCoverChecks};
// A failed room's message stands where its figures would.
constexpr double kCoverFailedColumns[] = {kCoverNumber, kCoverTag, kCoverSystem, kCoverHazard,
                                          3 * kCoverFigure + kCoverCylinders + kCoverChecks};
// The figures stand right-aligned, so that their digits line up; a failed room's message
// (the fifth cell of its row) is text.
constexpr bool kCoverFigureColumns[] = {true, false, false, false, true, true, true, true, false};
constexpr bool kCoverFailedFigureColumns[] = {true, false, false, false, false};
constexpr bool kTotalsValueColumn[] = {false, true};
static_assert(kCoverNumber + kCoverTag + kCoverSystem + kCoverHazard + 3 * kCoverFigure +
                  kCoverCylinders + kCoverChecks <=
              kBodyWidth);

// The inputs and the document block: two label and value pairs side by side.
constexpr double kPairLabel = 120;
constexpr double kPairValue = (kBodyWidth - 2 * kPairLabel) / 2;
constexpr double kPairColumns[] = {kPairLabel, kPairValue, kPairLabel, kPairValue};
constexpr bool kPairValueColumns[] = {false, true, false, true};
constexpr double kLastPairColumns[] = {kPairLabel, kPairValue, kPairLabel + kPairValue};
constexpr bool kLastPairSigning[] = {false, true, false};
// A signature needs more room than a line of text.
constexpr double kSigningPadY = 5;
// The inputs are read as a list: closer rows than the summary's table.
constexpr double kInputPadY = 2.5;

constexpr double kCellFontSize = 10;
constexpr double kCellLeading = 12;
constexpr double kCellPadX = 6;
constexpr double kCellPadY = 4;
constexpr double kWhitesmoke = 245.0 / 255.0;
constexpr double kGridGrey = 128.0 / 255.0;
constexpr double kGridWidth = 0.5;

constexpr double kSpacerHeight = 20;
// Before each block that follows a calculation's table: inputs, basis, document block.
constexpr double kBlockGap = 8;
constexpr double kLogoBox = 70;

// The header's lines keep clear of the logo box: between it and the right margin.
constexpr double kHeaderLeft = kMarginLeft + kLogoBox;
constexpr double kHeaderWidth = kPageWidth - kMarginRight - kHeaderLeft;
constexpr FitLimits kTitleLimits{kHeaderWidth, 8, 2};
constexpr FitLimits kProjectLimits{kHeaderWidth, 8, 6};
constexpr double kHeaderLeading = 1.2;  // times the size, between the lines of one header text
// One more line fits above the header rule as it stands; each further one moves it and the
// body down.
constexpr double kHeaderSlack = kHeaderLeading * 8;

struct ParagraphStyle {
    FontRole role;
    double size;
    double leading;
    double space_before;  // dropped at the top of a page
    double space_after;
};

constexpr ParagraphStyle kHeading3{FontRole::bold, 14, 17, 6, 6};
constexpr ParagraphStyle kHeading5{FontRole::bold, 10, 12, 4, 4};

// The design checks after the table: a heading, then one entry per check, its level's
// word in bold and its text beside it, wrapped within the body.
constexpr ParagraphStyle kChecksHeading{FontRole::bold, 12, 15, 0, 4};
constexpr double kCheckSize = 10;
constexpr double kCheckLeading = 12;
constexpr double kCheckGap = 3;          // between two checks
constexpr double kCheckLevelWidth = 52;  // the longest word, "Warning", and a gap
constexpr ParagraphStyle kBasisText{FontRole::regular, 9, 11, 0, 1};
constexpr ParagraphStyle kLimitationsText{FontRole::regular, 9, 11, 0, 0};
constexpr ParagraphStyle kDesignQuantityText{FontRole::bold, 10, 12, 0, 0};

// How the cells of one table are set, beyond the grid that every table has.
struct TableStyle {
    bool shaded = false;                    // the row's background whitesmoke
    std::span<const bool> right_aligned{};  // per column; none: all left
    // Per column: an empty cell gets a line to sign on instead of its text.
    std::span<const bool> signing{};
    double pad_y = kCellPadY;
    // The width of the whole table, where a row has fewer cells than the others; 0: the row's.
    double table_width = 0;
};

// A table's header row, drawn again at the top of every page the table runs over.
struct HeaderRow {
    std::vector<std::string> cells;
    std::span<const double> widths;
    TableStyle style;
};

bool column_flag(std::span<const bool> flags, std::size_t column) {
    return column < flags.size() && flags[column];
}

// The baseline of a line sits this far above the bottom of its line box: room for descenders.
double descent_room(double size) {
    return 0.25 * size;
}

std::string format_date(const std::tm& time) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min);
    return text;
}

// Restores on every way out, an exception included: libharu frees a page's saved states
// only as they are restored. Without a page (the document has failed) there is nothing to save.
class SavedGraphicsState {
  public:
    explicit SavedGraphicsState(HPDF_Page page) : page_(page) {
        if (page_) HPDF_Page_GSave(page_);
    }
    ~SavedGraphicsState() {
        if (page_) HPDF_Page_GRestore(page_);
    }
    SavedGraphicsState(const SavedGraphicsState&) = delete;
    SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;

  private:
    HPDF_Page page_;
};

std::string calculations_title(std::string_view system_type) {
    return std::string(system_type) + " Calculations";
}

// "2 W \u00B7 1 N" (no-break spaces): how many warnings and notes the room's page lists; empty for none.
std::string check_counts(const ProjectRoom& room, const RoomRecord& record) {
    const auto checks = room_design_checks(room, record);
    if (!checks) return {};
    std::size_t warnings = 0, notes = 0;
    for (const DesignCheck& check : checks.value()) {
        warnings += check.level == CheckLevel::warning;
        notes += check.level == CheckLevel::note;
    }
    std::string text;
    // No-break spaces: the count never wraps within its cell.
    if (warnings > 0) text = std::to_string(warnings) + "\u00A0W";
    if (notes > 0)
        text += (text.empty() ? "" : "\u00A0\u00B7\u00A0") + std::to_string(notes) + "\u00A0N";
    return text;
}

std::vector<std::string> cover_row(std::size_t number, const ProjectRoom& room,
                                   const Outcome<RoomRecord>& record, UnitSystem units) {
    std::vector<std::string> cells{std::to_string(number), room.space_tag};
    if (!record) {
        const RoomFigures asked = requested_figures(room);
        cells.insert(cells.end(), {asked.system, asked.hazard, "Failed: " + record.message()});
        return cells;
    }
    const RoomFigures figures = room_figures(record.value());
    const bool design_differs = figures.design_mass != figures.mass ||
                                figures.design_cylinders != figures.cylinders;
    cells.insert(cells.end(),
                 {figures.system, figures.hazard,
                  format_fixed(from_si(Quantity::volume, units, figures.volume), 2),
                  format_fixed(from_si(Quantity::mass, units, figures.mass), 2),
                  design_differs ? format_fixed(from_si(Quantity::mass, units, figures.design_mass), 2)
                                 : "",
                  figures.cylinders ? format_whole(*figures.cylinders) : "",
                  check_counts(room, record.value())});
    return cells;
}

class ReportWriter {
  public:
    // `title` heads every page: "{system type} Calculations" or "Project Report". A stop
    // requested through `stop` ends the writing at the next line.
    ReportWriter(PdfDocument& doc, const ReportRequest& request, std::string title,
                 std::stop_token stop = {})
        : doc_(doc),
          request_(request),
          text_(doc, request.unicode_fonts),
          page_title_(std::move(title)),
          stop_(std::move(stop)) {}

    // Whether the writing was asked to stop before it was done.
    bool cancelled() const { return cancelled_; }

    void write_body() {
        begin();
        write_section(request_.system_type, request_.space_tag,
                      request_.calculation ? &*request_.calculation : nullptr);
        // A report of no calculation has nothing to sign for.
        if (request_.calculation && !request_.calculation->rows.empty()) {
            write_limitations();
            write_document_block(request_.details);
        }
        number_pages();
    }

    // The list of rooms, the totals, then each computed room as its own report shows it.
    // Ends early when `progress` or the stop token asks it to, or the document fails.
    void write_project_body(const Project& project, const ProjectResults& results,
                            const ReportProgress& progress, UnitSystem shown) {
        const std::size_t total = project.rooms.size();
        const auto go_on = [&](std::size_t done) {
            if (stopped()) return false;
            if (progress && !progress(done, total)) cancelled_ = true;
            return !cancelled_;
        };
        if (!go_on(0)) return;
        begin();
        // The cover says what the document covers and who signs for it, before its rooms.
        write_limitations();
        write_document_block(project.details);
        space(kSpacerHeight);
        paragraph("Rooms:", kHeading3);
        space(kSpacerHeight);
        // The header row heads the list on every page it runs over, and never stands alone
        // at the foot of one.
        units_ = shown;
        const HeaderRow header{{"No.", "Space Tag", "System", "Hazard / Class",
                                "Volume (" + std::string(unit_symbol(Quantity::volume, shown)) + ")",
                                "Total (" + std::string(unit_symbol(Quantity::mass, shown)) + ")",
                                "Design (" + std::string(unit_symbol(Quantity::mass, shown)) + ")",
                                "Cylinders", "Checks"},
                               kCoverColumns,
                               {.shaded = true, .right_aligned = kCoverFigureColumns}};
        keep_together(2 * header_height(header));
        table_row(header.cells, header.widths, header.style);
        repeated_header_ = &header;
        for (std::size_t i = 0; i < total && !stopped(); ++i) {
            const bool failed = !results.rooms[i];
            table_row(cover_row(i + 1, project.rooms[i], results.rooms[i], shown),
                      failed ? std::span<const double>(kCoverFailedColumns)
                             : std::span<const double>(kCoverColumns),
                      {.right_aligned = failed ? std::span<const bool>(kCoverFailedFigureColumns)
                                               : std::span<const bool>(kCoverFigureColumns)});
        }
        repeated_header_ = nullptr;
        space(kSpacerHeight);
        paragraph("Project Totals:", kHeading3);
        space(kSpacerHeight);
        write_table(project_total_rows(results.totals, shown), kTotalsValueColumn);
        for (std::size_t i = 0; i < total; ++i) {
            if (results.rooms[i]) {
                const ProjectRoom& room = project.rooms[i];
                const CalculationRecord calculation =
                    room_calculation(room, results.rooms[i].value(), project.units, shown);
                space(kSpacerHeight);
                keep_together(section_height(room.space_tag) + design_height(calculation) +
                              checks_height(calculation.checks));
                write_section(std::string(system_type(room.calculator)), room.space_tag,
                              &calculation);
            }
            if (!go_on(i + 1)) return;
        }
        number_pages();
    }

  private:
    // Checked between lines: the first library error ends the writing, and so does a stop,
    // so that neither costs the rest of a long document.
    bool stopped() {
        if (stop_.stop_requested()) cancelled_ = true;
        return cancelled_ || doc_.failed();
    }

    void begin() {
        logo_ = load_logo(doc_, request_.logo_path);
        fit_header();
        start_page();
    }

    // What a one-room report's body holds: heading, space tag line, spacer, then the
    // calculation's table and checks where there is a calculation.
    void write_section(const std::string& system_type, const std::string& space_tag,
                       const CalculationRecord* calculation) {
        paragraph(calculations_title(system_type) + ":", kHeading3);
        if (!space_tag.empty()) {
            paragraph("Space Tag : " + bidi_isolated(space_tag) + " ", kHeading5);
        }
        space(kSpacerHeight);
        if (calculation == nullptr) return;
        units_ = calculation->units;
        write_table(calculation->rows);
        if (calculation->rows.empty()) return;  // nothing was calculated
        write_design_quantity(*calculation);
        write_inputs(*calculation);
        write_design_basis(*calculation);
        write_checks(calculation->checks);
    }

    // Two inputs to a row, as typed, with their units.
    void write_inputs(const CalculationRecord& calculation) {
        const std::vector<LabelledText> inputs = calculation_inputs(calculation);
        space(kBlockGap);
        keep_together(kChecksHeading.leading + kChecksHeading.space_after +
                      pair_rows_height(1, kInputPadY));
        paragraph("Inputs", kChecksHeading);
        for (std::size_t i = 0; i < inputs.size() && !stopped(); i += 2) {
            std::vector<std::string> cells{inputs[i].label, inputs[i].text};
            if (i + 1 < inputs.size())
                cells.insert(cells.end(), {inputs[i + 1].label, inputs[i + 1].text});
            table_row(cells, std::span(kPairColumns).first(cells.size()),
                      {.pad_y = kInputPadY, .table_width = kBodyWidth});
        }
    }

    static double pair_rows_height(std::size_t rows, double pad_y = kCellPadY) {
        return static_cast<double>(rows) * (2 * pad_y + kCellLeading);
    }

    void write_design_basis(const CalculationRecord& calculation) {
        space(kBlockGap);
        keep_together(kChecksHeading.leading + kChecksHeading.space_after + 2 * kBasisText.leading);
        paragraph("Design basis", kChecksHeading);
        for (const std::string& sentence : design_basis(calculation))
            paragraph(sentence, kBasisText);
    }

    // Where a CO2 design takes more than the summary's total: the figure to install.
    void write_design_quantity(const CalculationRecord& calculation) {
        const std::string line = design_quantity_line(calculation);
        if (line.empty()) return;
        space(kCheckGap);
        paragraph(line, kDesignQuantityText);
    }

    void write_limitations() {
        space(kBlockGap);
        keep_together(kChecksHeading.leading + kChecksHeading.space_after +
                      3 * kLimitationsText.leading);
        paragraph("Limitations", kChecksHeading);
        for (const std::string& sentence : limitations()) paragraph(sentence, kLimitationsText);
    }

    // Who made and approved the document, and under which numbers; what is not given is left
    // as a line to sign or write on, and the program that made it. The block stays on one page.
    void write_document_block(const ProjectDetails& details) {
        const std::string date;  // written by hand when the document is signed
        const std::string* texts[] = {
            &details.project_no,  &details.document_no, &details.revision,   &date,
            &details.prepared_by, &details.checked_by,  &details.approved_by};
        const std::string_view labels[] = {"Project No.", "Document No.", "Revision",   "Date",
                                           "Prepared by", "Checked by",   "Approved by"};
        space(kBlockGap);
        keep_together(pair_rows_height(4, kSigningPadY));
        const TableStyle style{
            .signing = kPairValueColumns, .pad_y = kSigningPadY, .table_width = kBodyWidth};
        for (std::size_t i = 0; i < std::size(labels) && !stopped(); i += 2) {
            std::vector<std::string> cells{std::string(labels[i]), *texts[i]};
            if (i + 1 < std::size(labels)) {
                cells.insert(cells.end(), {std::string(labels[i + 1]), *texts[i + 1]});
                table_row(cells, kPairColumns, style);
            } else {
                // The last label's pair shares its row with the program that made the document.
                cells.push_back(calculated_with());
                table_row(cells, kLastPairColumns, {.signing = kLastPairSigning,
                                                    .pad_y = kSigningPadY,
                                                    .table_width = kBodyWidth});
            }
        }
    }

    // "Page N of M" on every page, once M is known.
    void number_pages() {
        if (stopped()) return;
        const std::string of = " of " + std::to_string(pages_.size());
        for (std::size_t i = 0; i < pages_.size() && !stopped(); ++i) {
            const SavedGraphicsState saved(pages_[i]);
            const std::string text = "Page " + std::to_string(i + 1) + of;
            const double width = text_.width(text, FontRole::regular, 8);
            text_.draw(pages_[i], text, FontRole::regular, 8, kPageWidth / 2 - width / 2, 27);
        }
    }

    // Nothing when there are none: a report without a calculation has no checks either.
    void write_checks(const DesignChecks& checks) {
        if (checks.empty()) return;
        space(kBlockGap);
        // The heading stays with the whole of the first check.
        keep_together(kChecksHeading.leading + kChecksHeading.space_after +
                      check_lines(checks[0]).size() * kCheckLeading);
        paragraph("Design checks", kChecksHeading);
        for (std::size_t i = 0; i < checks.size() && !stopped(); ++i) {
            if (i > 0) space(kCheckGap);
            write_check(level_word(checks[i].level), check_lines(checks[i]));
        }
    }

    std::vector<std::string> check_lines(const DesignCheck& check) {
        std::string text;
        check.append_text(text, units_);
        return text_.wrap(text, FontRole::regular, kCheckSize, kBodyWidth - kCheckLevelWidth);
    }

    // What write_checks takes of a page.
    double checks_height(const DesignChecks& checks) {
        if (checks.empty()) return 0;
        double height = kBlockGap + kChecksHeading.leading + kChecksHeading.space_after;
        for (std::size_t i = 0; i < checks.size(); ++i)
            height += (i > 0 ? kCheckGap : 0) + check_lines(checks[i]).size() * kCheckLeading;
        return height;
    }

    // One check's lines stay on one page where they fit on one.
    void write_check(std::string_view word, const std::vector<std::string>& lines) {
        keep_together(static_cast<double>(lines.size()) * kCheckLeading);
        for (std::size_t k = 0; k < lines.size() && !stopped(); ++k) {
            ensure_room(kCheckLeading);
            cursor_ -= kCheckLeading;
            const double baseline = cursor_ + descent_room(kCheckSize);
            if (k == 0)
                text_.draw(page_, std::string(word), FontRole::bold, kCheckSize, kMarginLeft,
                           baseline);
            text_.draw(page_, lines[k], FontRole::regular, kCheckSize,
                       kMarginLeft + kCheckLevelWidth, baseline);
            at_page_top_ = false;
        }
    }

    // The summary's rows, each cut where its line holds the colon; the rule is not a row.
    void write_table(const ResultRows& rows, std::span<const bool> right_aligned = {}) {
        for (std::size_t i = 0; i < rows.rows.size() && !stopped(); ++i) {
            const auto cells = row_cells(rows.rows[i]);
            table_row({cells.begin(), cells.end()}, kSummaryColumns,
                      {.shaded = i == 0, .right_aligned = right_aligned});
        }
    }

    // A room's section on one page where it can be: its table rows are single lines
    // unless a value is unusually long.
    double section_height(const std::string& space_tag) const {
        constexpr std::size_t kSummaryRows = 9;
        double height = kHeading3.space_before + kHeading3.leading + kHeading3.space_after +
                        kSpacerHeight + kSummaryRows * (2 * kCellPadY + kCellLeading);
        if (!space_tag.empty())
            height += kHeading5.space_before + kHeading5.leading + kHeading5.space_after;
        return height;
    }

    // What write_inputs and write_design_basis take of a page.
    double design_height(const CalculationRecord& calculation) {
        const std::size_t input_rows = (calculation_inputs(calculation).size() + 1) / 2;
        std::size_t basis_lines = 0;
        for (const std::string& sentence : design_basis(calculation))
            basis_lines +=
                text_.wrap(sentence, kBasisText.role, kBasisText.size, kBodyWidth).size();
        const double heading = kBlockGap + kChecksHeading.leading + kChecksHeading.space_after;
        const double design_line =
            design_quantity_line(calculation).empty() ? 0 : kCheckGap + kDesignQuantityText.leading;
        return design_line + 2 * heading + pair_rows_height(input_rows, kInputPadY) +
               static_cast<double>(basis_lines) * (kBasisText.leading + kBasisText.space_after);
    }

    void keep_together(double height) {
        if (!fits(height) && !at_page_top_) start_page();
    }

    // Once stopped, by a library error or by request, there is no page: nothing more is
    // drawn, and the body's loops end at their next check. The layout goes on as if there
    // were one, so that it ends.
    void start_page() {
        page_ = stopped() ? nullptr : HPDF_AddPage(doc_.get());
        if (page_) {
            HPDF_Page_SetWidth(page_, kPageWidth);
            HPDF_Page_SetHeight(page_, kPageHeight);
        }
        if (doc_.failed()) page_ = nullptr;
        if (page_) {
            pages_.push_back(page_);
            decorate();
        }
        cursor_ = kBodyTop - header_growth();
        at_page_top_ = true;
        if (const HeaderRow* header = std::exchange(repeated_header_, nullptr)) {
            table_row(header->cells, header->widths, header->style);
            at_page_top_ = true;  // a row that follows it still counts as the page's first
            repeated_header_ = header;
        }
    }

    // The height of a row of single lines or of the header's wrapped cells.
    double header_height(const HeaderRow& header) {
        std::size_t lines = 1;
        for (std::size_t c = 0; c < header.cells.size() && c < header.widths.size(); ++c)
            lines = std::max(lines, text_
                                        .wrap(header.cells[c], FontRole::regular, kCellFontSize,
                                              header.widths[c] - 2 * kCellPadX)
                                        .size());
        return 2 * header.style.pad_y + static_cast<double>(lines) * kCellLeading;
    }

    // The same on every page: only the date changes, and it never needs fitting.
    void fit_header() {
        const std::string name =
            request_.project_name.empty() ? "General Project" : request_.project_name;
        title_ = fit_text(text_, page_title_, FontRole::bold, 14, kTitleLimits);
        project_ =
            fit_text(text_, "Project: " + bidi_isolated(name), FontRole::bold, 12, kProjectLimits);
    }

    static double extra_height(const FittedText& fitted) {
        return static_cast<double>(fitted.lines.size() - 1) * kHeaderLeading * fitted.size;
    }

    double header_growth() const {
        return std::max(0.0, extra_height(title_) + extra_height(project_) - kHeaderSlack);
    }

    bool fits(double height) const { return cursor_ - height >= kMarginBottom - 1e-9; }

    void ensure_room(double height) {
        if (!fits(height) && !at_page_top_) start_page();
    }

    // Header and footer; the graphics state is restored so nothing set here reaches the body.
    void decorate() {
        const SavedGraphicsState saved(page_);
        draw_logo();
        const double title_extra = extra_height(title_);
        draw_header_text(title_, FontRole::bold, kPageHeight - 35);
        draw_header_text(project_, FontRole::bold, kPageHeight - 54 - title_extra);
        const std::string date = "Date: " + format_date(request_.clock());
        draw_header_line(date, FontRole::regular, 9,
                         kPageHeight - 69 - title_extra - extra_height(project_));
        // The header rule takes the line width in force when the page begins.
        const double rule = kPageHeight - 85 - header_growth();
        draw_line(kMarginLeft, rule, kPageWidth - kMarginRight, rule);
        HPDF_Page_SetLineWidth(page_, 0.4);
        draw_line(kMarginLeft, 45, kPageWidth - kMarginRight, 45);
        text_.draw(page_, "Generated by Vandrel", FontRole::regular, 8, 45, 27);
        const double web_width = text_.width(footer_web_address, FontRole::regular, 8);
        text_.draw(page_, footer_web_address, FontRole::regular, 8, kPageWidth - 45 - web_width,
                   27);
    }

    // Fitted into the box with its aspect ratio kept, centred where it is not square.
    void draw_logo() {
        if (!logo_ || !page_) return;
        const double width = HPDF_Image_GetWidth(logo_);
        const double height = HPDF_Image_GetHeight(logo_);
        if (width <= 0 || height <= 0) return;
        const double box = kLogoBox;
        const double scale = std::min(box / width, box / height);
        const double x = kMarginLeft + (box - width * scale) / 2;
        const double y = kPageHeight - 80 + (box - height * scale) / 2;
        HPDF_Page_DrawImage(page_, logo_, x, y, width * scale, height * scale);
    }

    void draw_header_text(const FittedText& fitted, FontRole role, double first_baseline) {
        double baseline = first_baseline;
        for (const std::string& line : fitted.lines) {
            draw_header_line(line, role, fitted.size, baseline);
            baseline -= kHeaderLeading * fitted.size;
        }
    }

    // Centred on the page where that keeps it clear of the logo box, else centred in the
    // space beside the box.
    void draw_header_line(const std::string& text, FontRole role, double size, double baseline) {
        const double width = text_.width(text, role, size);
        const double centred = kPageWidth / 2 - width / 2;
        const double x =
            centred >= kHeaderLeft ? centred : kHeaderLeft + (kHeaderWidth - width) / 2;
        text_.draw(page_, text, role, size, x, baseline);
    }

    void draw_line(double x1, double y1, double x2, double y2) {
        if (!page_) return;
        HPDF_Page_MoveTo(page_, x1, y1);
        HPDF_Page_LineTo(page_, x2, y2);
        HPDF_Page_Stroke(page_);
    }

    void paragraph(const std::string& text, const ParagraphStyle& style) {
        if (!at_page_top_) space(style.space_before);
        for (const std::string& line : text_.wrap(text, style.role, style.size, kBodyWidth)) {
            if (stopped()) return;
            ensure_room(style.leading);
            cursor_ -= style.leading;
            text_.draw(page_, line, style.role, style.size, kMarginLeft,
                       cursor_ + descent_room(style.size));
            at_page_top_ = false;
        }
        space(style.space_after);
    }

    // Space that does not fit ends the page, and is not carried over to the next.
    void space(double height) {
        if (fits(height)) {
            cursor_ -= height;
        } else {
            start_page();
        }
    }

    // A row taller than a whole page is split between its lines.
    void table_row(const std::vector<std::string>& cells, std::span<const double> widths,
                   const TableStyle& style) {
        std::vector<std::vector<std::string>> lines;
        std::size_t line_count = 1;
        for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            lines.push_back(
                text_.wrap(cells[c], FontRole::regular, kCellFontSize, widths[c] - 2 * kCellPadX));
            line_count = std::max(line_count, lines.back().size());
        }
        std::size_t first = 0;
        while (first < line_count && !stopped()) {
            const std::size_t count = std::min(line_count - first, lines_that_fit(style.pad_y));
            if (count < line_count - first && !at_page_top_) {
                start_page();
                continue;
            }
            draw_row_part(lines, widths, first, std::max<std::size_t>(count, 1), style);
            first += std::max<std::size_t>(count, 1);
        }
    }

    std::size_t lines_that_fit(double pad_y) const {
        const double room = cursor_ - kMarginBottom - 2 * pad_y + 1e-9;
        return room < kCellLeading ? 0 : static_cast<std::size_t>(room / kCellLeading);
    }

    // Fills first, then the grid, then the text, so that no fill covers half of a
    // neighbour's grid line.
    void draw_row_part(const std::vector<std::vector<std::string>>& lines,
                       std::span<const double> widths, std::size_t first, std::size_t count,
                       const TableStyle& style) {
        const double height = 2 * style.pad_y + count * kCellLeading;
        const double bottom = cursor_ - height;
        const double row_width = std::accumulate(widths.begin(), widths.end(), 0.0);
        const double table_width = style.table_width > 0 ? style.table_width : row_width;
        const double left = kMarginLeft + (kBodyWidth - table_width) / 2;
        const SavedGraphicsState saved(page_);
        cursor_ = bottom;
        at_page_top_ = false;
        if (!page_) return;
        if (style.shaded) {
            HPDF_Page_SetRGBFill(page_, kWhitesmoke, kWhitesmoke, kWhitesmoke);
            HPDF_Page_Rectangle(page_, left, bottom, row_width, height);
            HPDF_Page_Fill(page_);
            HPDF_Page_SetRGBFill(page_, 0, 0, 0);
        }
        HPDF_Page_SetRGBStroke(page_, kGridGrey, kGridGrey, kGridGrey);
        HPDF_Page_SetLineWidth(page_, kGridWidth);
        double x = left;
        for (std::size_t c = 0; c < lines.size(); ++c) {
            HPDF_Page_Rectangle(page_, x, bottom, widths[c], height);
            x += widths[c];
        }
        HPDF_Page_Stroke(page_);
        x = left;
        for (std::size_t c = 0; c < lines.size(); ++c) {
            const Cell cell{x, widths[c], bottom + height - style.pad_y,
                            column_flag(style.right_aligned, c)};
            if (column_flag(style.signing, c) && lines[c].size() == 1 && lines[c][0].empty()) {
                draw_signing_line(cell, bottom + style.pad_y);
            } else {
                draw_cell_lines(lines[c], first, count, cell);
            }
            x += widths[c];
        }
    }

    struct Cell {
        double left, width;
        double text_top;  // below the padding
        bool right_aligned;
    };

    void draw_cell_lines(const std::vector<std::string>& lines, std::size_t first,
                         std::size_t count, const Cell& cell) {
        for (std::size_t k = first; k < first + count && k < lines.size(); ++k) {
            const double line_bottom = cell.text_top - (k - first + 1) * kCellLeading;
            const double x = cell.right_aligned
                                 ? cell.left + cell.width - kCellPadX -
                                       text_.width(lines[k], FontRole::regular, kCellFontSize)
                                 : cell.left + kCellPadX;
            text_.draw(page_, lines[k], FontRole::regular, kCellFontSize, x,
                       line_bottom + descent_room(kCellFontSize));
        }
    }

    // Black, like handwriting's guide on a form, where the cell's text would stand.
    void draw_signing_line(const Cell& cell, double padded_bottom) {
        const double y = padded_bottom + descent_room(kCellFontSize);
        HPDF_Page_SetRGBStroke(page_, 0, 0, 0);
        HPDF_Page_SetLineWidth(page_, kGridWidth);
        draw_line(cell.left + kCellPadX, y, cell.left + cell.width - kCellPadX, y);
    }

    PdfDocument& doc_;
    const ReportRequest& request_;
    Typesetter text_;
    FittedText title_;
    FittedText project_;
    HPDF_Image logo_ = nullptr;
    HPDF_Page page_ = nullptr;
    std::vector<HPDF_Page> pages_;  // every page begun, for their numbers
    double cursor_ = kBodyTop;
    bool at_page_top_ = true;
    const HeaderRow* repeated_header_ = nullptr;  // while a table with one is written
    std::string page_title_;
    std::stop_token stop_;
    bool cancelled_ = false;
    UnitSystem units_ = UnitSystem::si;  // those of the section being written
};

// libharu keeps a document's pages in one list of at most 32,767; grouped under nodes of
// this many, a document may hold far more than any report needs.
constexpr HPDF_UINT kPagesPerNode = 1024;

void prepare_document(PdfDocument& doc, const std::string& title_utf8) {
    // The logo's soft mask needs PDF 1.4; libharu offers no call for the version.
    doc.get()->pdf_version = HPDF_VER_14;
    HPDF_SetPagesConfiguration(doc.get(), kPagesPerNode);
    HPDF_SetCompressionMode(doc.get(), HPDF_COMP_ALL);
    const std::string title = utf8_to_winansi(title_utf8);
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_TITLE, title.c_str());
    const std::string creator = "Brisane Design Tool " + std::string(CURRENT_VERSION);
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_CREATOR, creator.c_str());
    HPDF_SetInfoAttr(doc.get(), HPDF_INFO_PRODUCER,
                     "Brisane Design Tool (libharu " HPDF_VERSION_TEXT ")");
}

Outcome<std::string> build_report(const ReportRequest& request) {
    if (!request.clock) return Failure{"no clock was given for the report date"};
    PdfDocument doc;
    if (doc.failed()) return doc.failure();
    const std::string title = calculations_title(request.system_type);
    prepare_document(doc, title);
    ReportWriter(doc, request, title).write_body();
    return doc.serialise();
}

Outcome<std::string> build_project_report(const ProjectReportRequest& request,
                                          const ReportProgress& progress, std::stop_token stop) {
    if (!request.clock) return Failure{"no clock was given for the report date"};
    const ProjectResults results = compute_project(request.project);
    PdfDocument doc;
    if (doc.failed()) return doc.failure();
    prepare_document(doc, std::string(kProjectReportTitle));
    ReportRequest header;
    header.project_name = request.project.name;
    header.logo_path = request.logo_path;
    header.clock = request.clock;
    header.unicode_fonts = request.unicode_fonts;
    ReportWriter writer(doc, header, std::string(kProjectReportTitle), std::move(stop));
    writer.write_project_body(request.project, results, progress,
                              request.shown_units.value_or(request.project.units));
    if (writer.cancelled()) return Failure{"cancelled"};
    return doc.serialise();
}

// Failures of the C++ library while a document is built become the export's message.
template <typename Build>
Outcome<std::monostate> build_and_replace(const std::filesystem::path& target, Build&& build) {
    try {
        Outcome<std::string> bytes = build();
        if (!bytes) return bytes.failure();
        return replace_file(target, bytes.value());
    } catch (const std::bad_alloc&) {
        return Failure{"out of memory while building the PDF document"};
    } catch (const std::exception& error) {
        return Failure{error.what()};
    }
}

}  // namespace

Outcome<std::monostate> write_report(const std::filesystem::path& target,
                                     const ReportRequest& request) {
    return build_and_replace(target, [&] { return build_report(request); });
}

Outcome<std::monostate> write_project_report(const std::filesystem::path& target,
                                             const ProjectReportRequest& request,
                                             const ReportProgress& progress, std::stop_token stop) {
    if (const std::size_t rooms = request.project.rooms.size(); rooms > kMaxReportRooms) {
        return Failure{"the project report holds at most 40,000 rooms; this project has " +
                       std::to_string(rooms)};
    }
    return build_and_replace(
        target, [&] { return build_project_report(request, progress, std::move(stop)); });
}

std::string default_report_file_name(std::string_view system_type) {
    return "Brisane System_" + std::string(system_type) + "_Report.pdf";
}

}  // namespace brisane
