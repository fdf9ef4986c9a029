// The window's export: the save dialog, the report it writes from the page's stored
// summary and entries, and the one closing dialog.

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <QPushButton>
#include <fstream>

#include "tests/report/pdf_probe.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

// Clicks the window's PDF buttons and judges each export by three things: what the save dialog was
// asked, which message dialogs followed, and what landed on disk. A test fills fields, calculates
// if it needs a result, names the target with save_to and only then clicks, because the click
// itself runs the dialog and the writing. Written reports are read back as printed lines through
// the poppler probe, so the checks hold for what a reader sees. Files go into a scratch folder per
// test, whose entries also show whether anything was left behind.
class ExportTest : public WindowTest {
  protected:
    ExportTest() : folder(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    // An ASSERT returns only from this helper, not from the calling test, and needs a void
    // function. The 10 by 8 by 3 room is the source of the 138.48 kg and the "10 m" expected in
    // later tests.
    void calculate_clean_agent() {
        type(named<NumericEntry>(*window, "fm_l"), "10");
        type(named<NumericEntry>(*window, "fm_w"), "8");
        type(named<NumericEntry>(*window, "fm_h"), "3");
        QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
        ASSERT_FALSE(fm_res(*window).empty());
    }

    // Must come before the click. A test that never calls it gets a cancelled dialog.
    void save_to(const fs::path& path) { world.dialogs->save_path = path.string(); }

    // A wide gap splits a table row into two probe lines, so a label and its value come out one
    // under the other, as in "Length\n10 m\n".
    std::string printed_text(const fs::path& pdf) {
        std::string text;
        for (const Line& line : lines_of(pdf)) text += line.text + "\n";
        return text;
    }

    ScratchFolder folder;
};

TEST_F(ExportTest, CancelledDialogWritesAndShowsNothing) {
    calculate_clean_agent();
    // The suggested name has no folder, so a report written despite the cancel would land in the
    // working directory, not in the scratch folder.
    const fs::path cwd_before = fs::current_path();
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(world.dialogs->asked.size(), 1u);
    EXPECT_EQ(world.dialogs->asked[0].initial_name, "Brisane System_Clean Agent_Report.pdf");
    EXPECT_EQ(world.dialogs->asked[0].default_suffix, "pdf");
    EXPECT_EQ(world.dialogs->asked[0].filter, "PDF files (*.pdf)");
    EXPECT_TRUE(dialogs().empty());
    EXPECT_TRUE(folder.entries().empty());
    EXPECT_FALSE(fs::exists(cwd_before / "Brisane System_Clean Agent_Report.pdf"));
}

TEST_F(ExportTest, CleanAgentReportCarriesTheStoredSummaryAndTheCurrentEntries) {
    calculate_clean_agent();
    // What the user types into the result box is not the result.
    named<QPlainTextEdit>(*window, "fm_res_box")->setPlainText("Forged Total: 1 kg");
    // The markup characters must print literally. pdftotext escapes them in its output and the
    // probe turns them back, so the comparison below is on the characters as typed.
    type(named<QLineEdit>(*window, "space_tag_fm"), "Room <A> & B");
    type(named<QLineEdit>(*window, "space_tag_co2"), "not this one");
    type(named<QLineEdit>(*window, "project_name"), "Harbour Tower");
    save_to(folder.path() / "ca.pdf");
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    // One dialog means that no question came first: editing the result box, the tags or the
    // project name does not make the result count as outdated.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "info");
    EXPECT_EQ(dialogs()[0].title, "Success");
    EXPECT_EQ(dialogs()[0].text, "PDF Exported Successfully");
    const std::string text = printed_text(folder.path() / "ca.pdf");
    EXPECT_NE(
        text.find("Clean Agent Calculations\nProject: Harbour Tower\nDate: 2026-12-20 09:05\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("Space Tag : Room <A> & B\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Total Weight Required\n138.48 kg\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Forged"), std::string::npos) << text;
    EXPECT_EQ(text.find("not this one"), std::string::npos) << text;
}

// The inputs come from the calculation, not from fields changed since; the document block
// from the open project's details.
TEST_F(ExportTest, TheReportHoldsTheCalculationsInputsAndTheProjectsDetails) {
    calculate_clean_agent();
    type(named<NumericEntry>(*window, "fm_l"),
         "99");  // after the calculation: not what the figures came from
    // Works on a copy that is then moved back in, so the details change without touching the
    // calculation kept on the page.
    Project project = project_page(*window).project();
    project.details.revision = "C";
    project.details.prepared_by = "P. Engineer";
    project_page(*window).replace_project(std::move(project));
    save_to(folder.path() / "details.pdf");
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"),
                      Qt::LeftButton);  // "Export the last result anyway?" Yes
    // The changed length makes the result outdated, so a question comes before the success
    // message.
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[0].kind, "question");
    EXPECT_EQ(dialogs()[1].title, "Success");
    const std::string text = printed_text(folder.path() / "details.pdf");
    EXPECT_NE(text.find("Inputs\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Length\n10 m\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("99 m"), std::string::npos) << text;
    EXPECT_NE(text.find("Revision\nC\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Prepared by\nP. Engineer\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 of 1\n"), std::string::npos) << text;
}

TEST_F(ExportTest, Co2ReportUsesItsOwnTagAndTheLogoOfTheResourceFolder) {
    fs::copy_file(brisane::testing::source_dir() / "assets" / "logo.png",
                  fs::current_path() / "logo.png", fs::copy_options::overwrite_existing);
    type(named<QLineEdit>(*window, "space_tag_fm"), "not this one");
    type(named<QLineEdit>(*window, "space_tag_co2"), "Archive");
    save_to(folder.path() / "co2.pdf");
    QTest::mouseClick(named<QPushButton>(*window, "co2_pdf_btn"), Qt::LeftButton);
    // Removed after the click, which reads the logo, but before the first ASSERT, so that a
    // failing check cannot leave the logo in the working directory for other tests.
    fs::remove(fs::current_path() / "logo.png");
    ASSERT_EQ(world.dialogs->asked.size(), 1u);
    EXPECT_EQ(world.dialogs->asked[0].initial_name, "Brisane System_CO2_Report.pdf");
    // Nothing calculated on the page: asked first, and answered Yes.
    ASSERT_EQ(dialogs().size(), 2u);
    EXPECT_EQ(dialogs()[0].title, "No Result");
    EXPECT_EQ(dialogs()[1].title, "Success");
    const fs::path pdf = folder.path() / "co2.pdf";
    const std::string text = printed_text(pdf);
    // Nothing calculated yet: the heading and the tag, but no table; no project typed.
    EXPECT_EQ(text,
              "CO2 Calculations\nProject: General Project\nDate: 2026-12-20 09:05\n"
              "CO2 Calculations:\nSpace Tag : Archive\nGenerated by Vandrel\nPage 1 of 1\n"
              "www.vandrel-fire.example\n");
    const std::vector<ImageRow> images = images_of(pdf);
    // pdfimages lists a transparency mask as a row of its own, so one logo with alpha gives two
    // rows, the picture and then its smask.
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].type, "smask");
}

TEST_F(ExportTest, FailureShowsTheErrorAndLeavesTheExistingFile) {
    calculate_clean_agent();
    const fs::path existing = folder.path() / "kept.pdf";
    std::ofstream(existing) << "earlier report";
    struct Case {
        std::function<void()> arrange;
        std::string text;
    };
    // The clock case stays last: its throwing clock remains in place for the rest of the test. Its
    // target is writable, so only the clock can make that export fail.
    const Case cases[] = {
        {[&] { save_to(folder.path()); }, "Failed to export PDF: cannot write \"" +
                                              folder.path().string() +
                                              "\": it is a folder, not a regular file"},
        {[&] {
             save_to(existing);
             // The return type is spelled out because a body that only throws would be deduced as
             // void.
             window->services.local_clock = []() -> std::tm {
                 throw std::runtime_error("the clock is unavailable");
             };
         },
         "Failed to export PDF: the clock is unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared each round, so that the count of one below covers this export alone.
        dialogs().clear();
        c.arrange();
        QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
        ASSERT_EQ(dialogs().size(), 1u);
        EXPECT_EQ(dialogs()[0].kind, "error");
        EXPECT_EQ(dialogs()[0].title, "Error");
        EXPECT_EQ(dialogs()[0].text, c.text);
        EXPECT_EQ(read_bytes(existing), "earlier report");
        // The single entry shows that a failed export leaves no partial or temporary file beside
        // the old report.
        EXPECT_EQ(folder.entries(), (std::vector<std::string>{"kept.pdf"}));
        EXPECT_FALSE(fm_res(*window).empty());
    }
}

#ifndef _WIN32
// The window writes through the same writer as every other file: a link is followed and
// a pipe is refused without being opened.
TEST_F(ExportTest, ALinkIsFollowedAndAPipeIsRefused) {
    calculate_clean_agent();
    std::ofstream(folder.path() / "real.pdf") << "earlier report";
    // The relative target is resolved from the link's own folder, not from the working directory.
    fs::create_symlink("real.pdf", folder.path() / "link.pdf");
    save_to(folder.path() / "link.pdf");
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].text, "PDF Exported Successfully");
    // A writer that renamed a new file over the chosen path would replace the link with a regular
    // file; here the link must stay and its target must change.
    EXPECT_TRUE(fs::is_symlink(folder.path() / "link.pdf"));
    // rfind with position 0 tests only the start of the file, where a PDF has its signature.
    EXPECT_EQ(read_bytes(folder.path() / "real.pdf").rfind("%PDF-", 0), 0u);

    const fs::path pipe = folder.path() / "pipe.pdf";
    // Opening a pipe for writing normally blocks until a reader comes, so an export that tried it
    // would hang here instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    save_to(pipe);
    dialogs().clear();
    QTest::mouseClick(named<QPushButton>(*window, "fm_pdf_btn"), Qt::LeftButton);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    EXPECT_EQ(dialogs()[0].text, "Failed to export PDF: cannot write \"" + pipe.string() +
                                     "\": it is a named pipe, not a regular file");
    EXPECT_TRUE(fs::is_fifo(pipe));
    // The pipe is still there and neither export left an extra file.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"link.pdf", "pipe.pdf", "real.pdf"}));
}
#endif  // links and pipes are POSIX hazards

}  // namespace
}  // namespace brisane::testing
