// The design checks in the written report, read back with poppler-utils: after the
// table, under their heading, each with its level's word, wrapped, paginated.

#include <gtest/gtest.h>

#include <algorithm>

#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_checks.hpp"
#include "report/pdf_report.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/calculation_records.hpp"

namespace brisane::testing {
namespace {

constexpr double kBodyLeft = 40;
constexpr double kBodyRight = kPageW - 40;
constexpr double kTextColumn = kBodyLeft + 52;

class ReportChecksTest : public ::testing::Test {
  protected:
    ReportChecksTest() : folder(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        request.system_type = "CO2";
        request.project_name = "Harbour Tower";
        request.space_tag = "Archive";
        request.logo_path = (folder.path() / "no-logo.png").string();
        request.clock = [] {
            std::tm time{};
            time.tm_year = 2026 - 1900;
            time.tm_mon = 11;
            time.tm_mday = 20;
            return time;
        };
        // A surface fire below its minimum, with an opening above the curve: four checks.
        const Co2Factors factors = default_co2_factors();
        const auto result =
            compute_co2_quantity({"Surface Fire", "10", "13", "1", "0.5", "6"}, factors);
        EXPECT_TRUE(result.ok());
        request.calculation =
            record_of(result.value(), check_co2_design(result.value(), factors, {true}));
    }

    fs::path write() {
        const fs::path target = folder.path() / "report.pdf";
        const auto outcome = write_report(target, request);
        EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.message());
        return target;
    }

    // The body's printed rows from `first` on, in reading order: the words that share a
    // baseline on a page, left to right, whatever the gaps between them; what the page
    // decoration prints is left out.
    static std::vector<Line> body_after(const std::vector<Line>& lines, const Line* first) {
        std::vector<Line> rows;
        bool started = false;
        for (const Line& line : lines) {
            if (&line == first) started = true;
            // The document block that closes the report is no check.
            if (started && line.text.rfind("Project No.", 0) == 0) break;
            const bool decoration = line.baseline > kPageH - 90 || line.baseline < 40;
            if (!started || decoration) continue;
            Line* row = nullptr;
            for (Line& r : rows)
                if (r.page == line.page && std::abs(r.baseline - line.baseline) < 0.5) row = &r;
            if (row == nullptr) {
                rows.push_back(line);
                continue;
            }
            row->words.insert(row->words.end(), line.words.begin(), line.words.end());
            std::sort(row->words.begin(), row->words.end(),
                      [](const Word& a, const Word& b) { return a.x_min < b.x_min; });
            row->x_min = std::min(row->x_min, line.x_min);
            row->x_max = std::max(row->x_max, line.x_max);
        }
        for (Line& row : rows) {
            row.text.clear();
            for (const Word& word : row.words)
                row.text += (row.text.empty() ? "" : " ") + word.text;
        }
        std::stable_sort(rows.begin(), rows.end(), [](const Line& a, const Line& b) {
            return a.page != b.page ? a.page < b.page : a.baseline > b.baseline;
        });
        return rows;
    }

    ScratchFolder folder;
    ReportRequest request;
};

const Line* line_starting(const std::vector<Line>& lines, const std::string& start) {
    for (const Line& line : lines)
        if (line.text.rfind(start, 0) == 0) return &line;
    return nullptr;
}

// Each check prints as its level's word, then its text, broken only at blanks, so that
// joining its lines with blanks gives the text again.
std::vector<std::pair<std::string, std::string>> printed_checks(const std::vector<Line>& body) {
    std::vector<std::pair<std::string, std::string>> checks;
    for (const Line& line : body) {
        if (line.text == "Limitations") break;  // the checks end where the limitations begin
        const Word& first = line.words.front();
        const bool starts_check =
            std::abs(first.x_min - kBodyLeft) < 0.5 &&
            (first.text == "OK" || first.text == "Note" || first.text == "Warning");
        if (starts_check) {
            std::string text;
            for (std::size_t i = 1; i < line.words.size(); ++i)
                text += (i > 1 ? " " : "") + line.words[i].text;
            checks.push_back({first.text, text});
            EXPECT_NEAR(line.words[1].x_min, kTextColumn, 0.5) << line.text;
        } else if (!checks.empty() && line.text != "Design checks") {
            EXPECT_NEAR(line.x_min, kTextColumn, 0.5) << line.text;
            checks.back().second += " " + line.text;
        }
    }
    return checks;
}

TEST_F(ReportChecksTest, FollowTheTableUnderTheirHeadingOneEntryEach) {
    const fs::path pdf = write();
    const std::vector<Line> lines = lines_of(pdf);
    const Line* last_row = line_starting(lines, "Cylinder Size");
    const Line* heading = find_line(lines, 1, "Design checks");
    ASSERT_NE(last_row, nullptr);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(last_row->page, 1);
    EXPECT_LT(heading->baseline, last_row->baseline - 20);
    EXPECT_NEAR(heading->x_min, kBodyLeft, 0.5);
    EXPECT_NEAR(heading->size, 12, 0.2);

    const auto printed = printed_checks(body_after(lines, heading));
    ASSERT_EQ(printed.size(), request.calculation->checks.size());
    for (std::size_t i = 0; i < printed.size(); ++i) {
        EXPECT_EQ(printed[i].first, level_word(request.calculation->checks[i].level));
        EXPECT_EQ(printed[i].second, request.calculation->checks[i].text());
    }
    EXPECT_EQ(printed[0].first, "Warning");
    EXPECT_EQ(printed[1].first, "Note");
    // Long texts wrap within the body, never past its right edge.
    for (const Line& line : body_after(lines, heading)) EXPECT_LE(line.x_max, kBodyRight + 0.01);
    EXPECT_GT(body_after(lines, heading).size(), printed.size() + 1);
}

TEST_F(ReportChecksTest, NoChecksNoSection) {
    request.calculation->checks.clear();
    const fs::path pdf = write();
    EXPECT_EQ(find_line(lines_of(pdf), 1, "Design checks"), nullptr);
}

// Pushed to the foot of a page by a long space tag, the checks go on over the page
// break, each on one page, the heading never left alone, every page decorated.
TEST_F(ReportChecksTest, ContinueOnTheNextPageFullyDecorated) {
    for (int lines_of_tag = 20; lines_of_tag < 80; lines_of_tag += 3) {
        SCOPED_TRACE(lines_of_tag);
        std::string tag;
        for (int i = 0; i < lines_of_tag * 12; ++i) tag += "zone" + std::to_string(i % 10) + " ";
        request.space_tag = tag;
        const fs::path pdf = write();
        const std::vector<Line> lines = lines_of(pdf);
        const int pages = page_count(pdf);
        for (int page = 1; page <= pages; ++page) {
            EXPECT_NE(find_line(lines, page, "CO2 Calculations"), nullptr) << page;
            EXPECT_NE(find_line(lines, page, "Generated by Vandrel"), nullptr) << page;
        }
        const Line* heading = nullptr;
        for (const Line& line : lines)
            if (line.text == "Design checks") heading = &line;
        ASSERT_NE(heading, nullptr);
        const std::vector<Line> body = body_after(lines, heading);
        const auto printed = printed_checks(body);
        ASSERT_EQ(printed.size(), request.calculation->checks.size());
        for (std::size_t i = 0; i < printed.size(); ++i)
            EXPECT_EQ(printed[i].second, request.calculation->checks[i].text());
        // The heading shares its page with the first check; a check's lines share a page.
        ASSERT_GE(body.size(), 2u);
        EXPECT_EQ(body[1].page, heading->page);
        int check_page = heading->page;
        for (const Line& line : body) {
            const bool starts_check = std::abs(line.x_min - kBodyLeft) < 0.5;
            if (starts_check)
                check_page = line.page;
            else
                EXPECT_EQ(line.page, check_page) << line.text;
            EXPECT_GE(line.baseline - kDescent * line.size, 40 - 0.01) << line.text;
        }
    }
}

// The clean agent's checks, in the report as in the window, for a sub-zero room.
TEST_F(ReportChecksTest, PrintTheCleanAgentChecksOfTheCalculation) {
    const FmInputs in{"HFC-227ea (FM-200)", "Class B", "10", "8", "3", "-10", "3000", "8.61", "10"};
    const auto result = compute_fm_quantity(in);
    ASSERT_TRUE(result.ok());
    request.system_type = "Clean Agent";
    request.calculation =
        record_of(result.value(), check_fm_design(result.value(), {"", false}).value());
    const fs::path pdf = write();
    const std::vector<Line> lines = lines_of(pdf);
    const Line* heading = find_line(lines, 1, "Design checks");
    ASSERT_NE(heading, nullptr);
    const auto printed = printed_checks(body_after(lines, heading));
    ASSERT_EQ(printed.size(), 2u);
    EXPECT_EQ(printed[0].first, "Note");
    EXPECT_EQ(printed[0].second.rfind("Peak concentration 10.10 % at -10.00 \u00B0C", 0), 0u)
        << printed[0].second;
    EXPECT_EQ(printed[1].first, "Note");
    EXPECT_NE(line_starting(lines, "Specific Volume"), nullptr);
}

}  // namespace
}  // namespace brisane::testing
