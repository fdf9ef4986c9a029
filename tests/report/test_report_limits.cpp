// Reports at the edges of what libharu holds and of what a user may type: more pages than
// its page list takes, a word longer than any of its strings, too little memory. Each is
// written whole or refused with a message; none may take the process down.

#include <gtest/gtest.h>

#include <fstream>

#include <stop_token>

#include "report/pdf_report.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/worked_project.hpp"

namespace brisane::testing {
namespace {

std::tm report_time() {
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mday = 1;
    return time;
}

ProjectRoom server_room(std::string tag) {
    return make_room(Calculator::clean_agent, tag,
                     {{"length", "10"}, {"width", "8"}, {"height", "3"}});
}

ProjectReportRequest rooms_request(std::size_t count) {
    ProjectReportRequest request;
    request.project.name = "Campus";
    for (std::size_t i = 1; i <= count; ++i)
        request.project.rooms.push_back(server_room("Room " + std::to_string(i)));
    request.clock = report_time;
    return request;
}

std::string page_text(const fs::path& pdf, int page) {
    const std::string number = std::to_string(page);
    return run("pdftotext -layout -f " + number + " -l " + number + " " + shell_quote(pdf) +
               " - 2>/dev/null");
}

std::size_t count_of(const std::string& text, std::string_view what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// libharu lists the pages of a document in one array of at most 32,767 entries; the largest
// project a report holds has more pages than that. It takes a while: the ctest entry
// report_many_pages (label "slow") runs it on its own.
TEST(ReportLimits, DISABLED_AProjectOfMorePagesThanLibharusPageListIsWrittenWhole) {
    ScratchFolder folder("many_pages");
    const ProjectReportRequest request = rooms_request(kMaxReportRooms);
    const fs::path target = folder.path() / "campus.pdf";
    const auto written = write_project_report(target, request);
    ASSERT_TRUE(written) << written.message();
    const int pages = page_count(target);
    EXPECT_GT(pages, 32767);
    EXPECT_NE(page_text(target, pages).find("Space Tag : Room 40000"), std::string::npos);
    EXPECT_NE(page_text(target, 1).find("Room 1 "), std::string::npos);
}

// A project of more rooms than a report holds is refused before any work: no page is built and
// whatever stood at the target stays.
TEST(ReportLimits, AProjectOfMoreRoomsThanAReportHoldsIsRefusedAtOnce) {
    ScratchFolder folder("too_many_rooms");
    const fs::path target = folder.path() / "campus.pdf";
    std::ofstream(target) << "kept";
    std::size_t progress_calls = 0;
    const auto written = write_project_report(target, rooms_request(kMaxReportRooms + 1),
                                              [&](std::size_t, std::size_t) {
                                                  ++progress_calls;
                                                  return true;
                                              });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.message(),
              "the project report holds at most 40,000 rooms; this project has 40001");
    EXPECT_EQ(progress_calls, 0u);
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

// One letter with 33,000 marks on it is narrow enough for one line, and longer in bytes
// than any string libharu takes.
const std::string kMarkedLetter = "a" + [] {
    std::string marks;
    for (int i = 0; i < 33000; ++i) marks += "\u0327";
    return marks;
}() + " and the words after it";

TEST(ReportLimits, ALetterWithThirtyThreeThousandMarksPrintsWholeInEitherReport) {
    ScratchFolder folder("marks");
    ReportRequest single;
    single.system_type = "CO2";
    single.space_tag = kMarkedLetter;
    single.project_name = kMarkedLetter;
    single.clock = report_time;
    ProjectReportRequest project = rooms_request(2);
    project.project.rooms[1].space_tag = kMarkedLetter;

    const fs::path single_pdf = folder.path() / "single.pdf";
    const fs::path project_pdf = folder.path() / "project.pdf";
    const Outcome<std::monostate> outcomes[] = {write_report(single_pdf, single),
                                                write_project_report(project_pdf, project)};
    for (const auto& outcome : outcomes) ASSERT_TRUE(outcome) << outcome.message();
    // pdftotext gives back the words and the letter, but folds the marks drawn on one spot;
    // the page contents show each of them, in the Unicode font's codes.
    for (const fs::path& pdf : {single_pdf, project_pdf}) {
        const std::string text = run("pdftotext " + shell_quote(pdf) + " - 2>/dev/null");
        EXPECT_NE(text.find("a\u0327"), std::string::npos) << pdf;
        EXPECT_NE(text.find("and the words after it"), std::string::npos) << pdf;
        EXPECT_GE(count_of(content_streams(pdf), "0327"), 33000u) << pdf;
    }
}

// The clock is read once for each page, so it tells how far the writing went.
TEST(ReportLimits, AStopEndsTheExportWithinARoomBetweenTwoOfItsLines) {
    ScratchFolder folder("stop");
    ProjectReportRequest request = rooms_request(3);
    std::string long_tag;
    for (int i = 0; i < 20000; ++i) long_tag += "word" + std::to_string(i) + " ";
    request.project.rooms[0].space_tag = long_tag;  // about 30 pages of its own
    std::stop_source stop;
    int pages_begun = 0;
    request.clock = [&] {
        if (++pages_begun == 4) stop.request_stop();  // inside the first room's tag
        return report_time();
    };
    std::vector<std::size_t> rooms_done;
    const fs::path target = folder.path() / "stopped.pdf";
    const auto written = write_project_report(
        target, request,
        [&](std::size_t done, std::size_t) {
            rooms_done.push_back(done);
            return true;
        },
        stop.get_token());
    ASSERT_FALSE(written);
    EXPECT_EQ(written.message(), "cancelled");
    EXPECT_EQ(pages_begun, 4);
    EXPECT_EQ(rooms_done, std::vector<std::size_t>{0});
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(folder.entries().empty()) << "no temporary file left behind";
}

}  // namespace
}  // namespace brisane::testing
