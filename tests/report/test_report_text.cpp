// Report text read back from the written file: outside WinAnsi, the Unicode font embedded
// only when needed, left-to-right scripts extracted exactly as typed, Arabic joined and in
// its order on the rendered page, and "?" for what no font has; in the header, a project
// line too wide for its space made smaller and then wrapped, never clipped.

#include <gtest/gtest.h>

#include "report/pdf_report.hpp"
#include "tests/report/pdf_probe.hpp"
#include "tests/support/calculation_records.hpp"

namespace brisane::testing {
namespace {

struct FontRow {
    std::string name, type, encoding, embedded;
};

std::vector<FontRow> fonts_of(const fs::path& pdf) {
    std::istringstream listing(run("pdffonts " + shell_quote(pdf)));
    std::vector<FontRow> rows;
    std::string line;
    std::getline(listing, line);
    std::getline(listing, line);
    static const std::regex kRow(R"(^(\S+)\s+(Type 1|CID TrueType)\s+(\S+)\s+(yes|no)\s)");
    while (std::getline(listing, line)) {
        std::smatch m;
        if (std::regex_search(line, m, kRow)) rows.push_back({m[1], m[2], m[3], m[4]});
    }
    return rows;
}

class ReportTextTest : public ::testing::Test {
  protected:
    ReportTextTest() : folder(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        request.system_type = "Clean Agent";
        request.calculation =
            record_of_rows({{"System", "HFC-227ea (FM-200)"}, {"Hazard", "Class A"}}, 10);
        request.space_tag = "Server Room 1";
        request.project_name = "Harbour Tower";
        request.clock = [] {
            std::tm time{};
            time.tm_year = 2026 - 1900;
            time.tm_mday = 1;
            return time;
        };
    }

    fs::path write() {
        const fs::path target = folder.path() / "report.pdf";
        const auto outcome = write_report(target, request);
        EXPECT_TRUE(outcome.ok()) << (outcome.ok() ? "" : outcome.message());
        return target;
    }

    // The printed lines of the page's body, top to bottom.
    std::vector<std::string> body_lines(const fs::path& pdf) {
        std::vector<std::string> body;
        for (const Line& line : lines_of(pdf)) {
            if (line.baseline < kPageH - 90 && line.baseline > 45) body.push_back(line.text);
        }
        return body;
    }

    ScratchFolder folder;
    ReportRequest request;
};

TEST_F(ReportTextTest, EmbedsDejaVuSansOnlyInAReportThatNeedsIt) {
    {
        SCOPED_TRACE("WinAnsi only");
        for (const FontRow& font : fonts_of(write())) EXPECT_EQ(font.type, "Type 1") << font.name;
    }
    request.space_tag = "Серверная";
    std::vector<std::string> names;
    for (const FontRow& font : fonts_of(write())) {
        names.push_back(font.name.substr(font.name.find('+') + 1));
        if (font.type == "CID TrueType") {
            EXPECT_EQ(font.embedded, "yes") << font.name;
            EXPECT_EQ(font.encoding, "Identity-H") << font.name;
        } else {
            EXPECT_EQ(font.embedded, "no") << font.name;
            EXPECT_EQ(font.encoding, "WinAnsi") << font.name;
        }
    }
    std::sort(names.begin(), names.end());
    // The tag line is bold: only the bold cut is embedded, the rest stays in Helvetica.
    EXPECT_EQ(names,
              (std::vector<std::string>{"DejaVuSans-Bold,Bold", "Helvetica", "Helvetica-Bold"}));
}

// The working folder for the life of the object: the resource folder of a program run
// from a build tree.
class WorkingFolder {
  public:
    explicit WorkingFolder(const fs::path& folder) : before_(fs::current_path()) {
        fs::current_path(folder);
    }
    ~WorkingFolder() { fs::current_path(before_); }

  private:
    fs::path before_;
};

TEST_F(ReportTextTest, AFontShippedInTheResourceFolderComesFirst) {
    // Another font under DejaVu's file name shows which file the report took.
    const fs::path shipped = folder.path() / "resources";
    fs::create_directories(shipped);
    const fs::path liberation = "/usr/share/fonts/truetype/liberation2";
    fs::copy_file(liberation / "LiberationSans-Regular.ttf", shipped / "DejaVuSans.ttf");
    fs::copy_file(liberation / "LiberationSans-Bold.ttf", shipped / "DejaVuSans-Bold.ttf");
    {
        const WorkingFolder in_resources(shipped);
        request.unicode_fonts = system_unicode_fonts();
    }
    EXPECT_EQ(request.unicode_fonts.regular, shipped / "DejaVuSans.ttf");
    request.space_tag = "Серверная";
    std::vector<std::string> embedded;
    for (const FontRow& font : fonts_of(write()))
        if (font.type == "CID TrueType")
            embedded.push_back(font.name.substr(font.name.find('+') + 1));
    ASSERT_EQ(embedded.size(), 1u);
    EXPECT_EQ(embedded[0].rfind("LiberationSans-Bold", 0), 0u) << embedded[0];

    // Without a shipped copy, the system's DejaVu Sans.
    EXPECT_EQ(system_unicode_fonts().regular, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

TEST_F(ReportTextTest, ExtractsLeftToRightScriptsExactlyAsTyped) {
    struct Case {
        std::string tag;
        std::string printed;
    };
    const Case cases[] = {
        {"Серверная комната №1 (основная)", "Серверная комната №1 (основная)"},
        {"Щит управления — этаж 3, Δt = 5 K", "Щит управления — этаж 3, Δt = 5 K"},
        {"Ωmega ✓ Zürich Ελλάδα", "Ωmega ✓ Zürich Ελλάδα"},
        // Combining marks on letters Helvetica has: the letter joins its mark's font.
        {"Cafe\u0301 Zu\u0308rich", "Cafe\u0301 Zu\u0308rich"},
        // Nothing here has the glyph: one "?" each, and a broken byte stays one "?".
        {"中文 🔥 Д\xff"
         "Ж",
         "?? ? Д?Ж"},
        {"flame 🔥\uFE0F x", "flame ? x"},
        {std::string("nul\0Я", 6), "nul?Я"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        request.space_tag = c.tag;
        const std::vector<std::string> body = body_lines(write());
        ASSERT_FALSE(body.empty());
        EXPECT_EQ(body[1], "Space Tag : " + c.printed);
    }
}

TEST_F(ReportTextTest, GivesBackTheRussianTagOfAReportWithAnArabicProjectToPlainPdftotext) {
    request.project_name = "مشروع برج الميناء";
    request.space_tag = "Серверная комната №1 (основная)";
    const std::string text = run("pdftotext " + shell_quote(write()) + " - 2>/dev/null");
    EXPECT_NE(text.find("\nSpace Tag : Серверная комната №1 (основная)\n"), std::string::npos)
        << text;
}

TEST_F(ReportTextTest, CentresAProjectLineOfMixedFontsByItsDrawnWidth) {
    request.project_name = "Башня «Гавань» 2";
    const std::vector<Line> lines = lines_of(write());
    const Line* project = find_line(lines, 1, "Project: Башня «Гавань» 2");
    ASSERT_NE(project, nullptr);
    EXPECT_NEAR((project->x_min + project->x_max) / 2, kPageW / 2, 0.5);
    EXPECT_NEAR(project->baseline, kPageH - 54, 1.5);
}

TEST_F(ReportTextTest, WrapsALongCyrillicTagWithinTheMarginsInTypedOrder) {
    std::string tag;
    for (int i = 0; i < 300; ++i) tag += "зона-" + std::to_string(i) + " ";
    request.space_tag = tag;
    const fs::path pdf = write();
    std::string body;
    for (const Line& line : lines_of(pdf)) {
        EXPECT_GE(line.x_min, 40 - 0.01) << line.text;
        EXPECT_LE(line.x_max, kPageW - 40 + 0.01) << line.text;
        if (line.baseline < kPageH - 90 && line.baseline > 45) body += line.text + " ";
    }
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "зона-" + std::to_string(i) + " ";
    EXPECT_NE(body.find("Space Tag : " + expected), std::string::npos) << body;
}

// The words of the line that holds `anchor`, left to right as drawn.
std::vector<Word> words_on_line_of(const fs::path& pdf, const std::string& anchor) {
    const std::vector<Word> words = words_of(pdf);
    const auto found =
        std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == anchor; });
    if (found == words.end()) return {};
    std::vector<Word> line;
    for (const Word& w : words) {
        if (w.page == found->page && std::abs(w.y_max - found->y_max) < 3) line.push_back(w);
    }
    std::sort(line.begin(), line.end(),
              [](const Word& a, const Word& b) { return a.x_min < b.x_min; });
    return line;
}

std::u32string reversed(const std::string& utf8_text) {
    std::u32string text;
    for (std::size_t i = 0; i < utf8_text.size();) {
        const auto lead = static_cast<unsigned char>(utf8_text[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) c = (c << 6) | (utf8_text[i + k] & 0x3F);
        text.insert(text.begin(), c);
        i += length;
    }
    return text;
}

TEST_F(ReportTextTest, DrawsArabicJoinedAndRightToLeft) {
    request.project_name = "مشروع برج الميناء";
    const std::vector<Word> line = words_on_line_of(write(), "Project:");
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(line[0].text, "Project:");
    // Glyphs as drawn from left to right, read back in reading order: each word in its
    // presentation forms (initial, medial, final, isolated), the first word rightmost.
    EXPECT_EQ(reversed(line[3].text), U"\uFEE3\uFEB8\uFEAE\uFEED\uFEC9");  // مشروع
    EXPECT_EQ(reversed(line[2].text), U"\uFE91\uFEAE\uFE9D");              // برج
    EXPECT_EQ(reversed(line[1].text),
              U"\uFE8D\uFEDF\uFEE4\uFEF4\uFEE8\uFE8E\u0621");  // الميناء
}

TEST_F(ReportTextTest, DrawsHebrewRightToLeft) {
    request.project_name = "מגדל הנמל";
    const std::vector<Word> line = words_on_line_of(write(), "Project:");
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(reversed(line[2].text), U"מגדל");
    EXPECT_EQ(reversed(line[1].text), U"הנמל");
}

TEST_F(ReportTextTest, KeepsTheTypedOrderOfNumbersAndLatinInsideArabic) {
    request.project_name = "برج 12 ABC";
    const std::vector<Word> line = words_on_line_of(write(), "Project:");
    ASSERT_EQ(line.size(), 4u);
    // The name runs right to left as a whole: "ABC" left of "12", left of the Arabic word.
    EXPECT_EQ(line[1].text, "ABC");
    EXPECT_EQ(line[2].text, "12");
    EXPECT_EQ(reversed(line[3].text), U"\uFE91\uFEAE\uFE9D");
}

// The white pixel columns between the first and the last inked one of a word: a joined
// Arabic word is one stroke from end to end, letters set apart leave white between them.
int white_columns_inside(const fs::path& pdf, const Word& word) {
    const Raster area = render_area(pdf, word.page, word.x_min, word.y_min, word.x_max - word.x_min,
                                    word.y_max - word.y_min, 288);
    std::vector<bool> inked(area.width, false);
    for (int x = 0; x < area.width; ++x) {
        for (int y = 0; y < area.height && !inked[x]; ++y) inked[x] = area.dark(x, y);
    }
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    return first < last ? static_cast<int>(std::count(first, last, false)) : area.width;
}

TEST_F(ReportTextTest, JoinsArabicLettersIntoOneStrokeOnTheRenderedPage) {
    struct Case {
        std::string tag;
        bool joined;
    };
    // A zero-width non-joiner keeps letters apart and is not drawn itself.
    for (const Case& c :
         {Case{"بببببب", true}, Case{"ب\u200Cب\u200Cب\u200Cب\u200Cب\u200Cب", false}}) {
        SCOPED_TRACE(c.tag);
        request.space_tag = c.tag;
        const fs::path pdf = write();
        const std::vector<Word> line = words_on_line_of(pdf, "Tag");
        ASSERT_EQ(line.size(), 4u);
        const int white = white_columns_inside(pdf, line[3]);
        if (c.joined) {
            EXPECT_EQ(white, 0);
        } else {
            EXPECT_GT(white, 5);
        }
    }
}

TEST_F(ReportTextTest, PrintsAQuestionMarkPerCharacterWithoutAUnicodeFont) {
    std::ofstream(folder.path() / "not_a_font.ttf") << "plain text, no table directory";
    std::string truncated = read_bytes(system_unicode_fonts().regular);
    truncated.resize(truncated.size() / 3);
    std::ofstream(folder.path() / "truncated.ttf", std::ios::binary) << truncated;
    request.project_name = "مشروع";
    request.space_tag = "Серверная 1";
    for (const char* file : {"missing.ttf", "not_a_font.ttf", "truncated.ttf"}) {
        SCOPED_TRACE(file);
        request.unicode_fonts = {folder.path() / file, folder.path() / file};
        const fs::path pdf = write();
        for (const FontRow& font : fonts_of(pdf)) EXPECT_EQ(font.type, "Type 1") << font.name;
        const std::vector<Line> lines = lines_of(pdf);
        EXPECT_NE(find_line(lines, 1, "Project: ?????"), nullptr);
        EXPECT_EQ(body_lines(pdf)[1], "Space Tag : ????????? 1");
    }
}

TEST_F(ReportTextTest, SurvivesHostileText) {
    std::string huge;
    for (int i = 0; i < 4000; ++i) huge += i % 3 ? "مرحبا " : "zone ";
    const std::string cases[] = {
        huge,
        "\xd9\x85\xd8",           // Arabic cut in the middle of a letter
        "\u202E\u2067abc\u202C",  // stray overrides and isolates
        "\u0645\u064E\u0631\u0652\u062D\u064E\u0628\u064B\u0627",  // Arabic with its vowel marks
        "e\u0301\u0302\u0303\u0304\u0305 \u0301",  // stacked and leading combining marks
        std::string(2000, '\xd9'),                 // lead bytes without continuation
        "\xf4\x90\x80\x80 \xed\xbf\xbf \xc0\x80",  // beyond U+10FFFF, a surrogate, overlong NUL
    };
    for (const std::string& tag : cases) {
        SCOPED_TRACE(tag.substr(0, 40));
        request.space_tag = tag;
        const fs::path pdf = write();
        EXPECT_GE(page_count(pdf), 1);
        for (const Line& line : lines_of(pdf)) {
            EXPECT_GE(line.x_min, 40 - 0.01) << line.text;
            EXPECT_LE(line.x_max, kPageW - 40 + 0.01) << line.text;
        }
    }
}

// Between the logo box and the right margin.
constexpr double kHeaderLeft = 40 + 70;
constexpr double kHeaderRight = kPageW - 40;

std::string words(int count, const std::string& word) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? " " : "") + word + std::to_string(i);
    return text;
}

TEST_F(ReportTextTest, SetsAProjectLineTooWideForTheHeaderSmallerThenOnTwoLines) {
    struct Case {
        std::string name;
        double min_size, max_size;
        std::size_t lines;
    };
    const Case cases[] = {
        // Too wide to stand centred on the page clear of the logo, narrow enough for the
        // space beside it: 12 pt, centred in that space.
        {"Harbour Tower Extension, Levels B2 to 14, Riser C, Zones 4 to 7", 12, 12, 1},
        {"Harbour Tower Extension, Levels B2 to 14, Riser C and the Plant Rooms", 8, 11.9, 1},
        // 121 characters, as such names come.
        {"Warehouse and Logistics Centre, Jebel Ali Free Zone South, Plot S30115 - Fire "
         "Suppression Upgrade for Server and Archive Rooms",
         8, 8, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request.project_name = c.name;
        const fs::path pdf = write();
        const std::vector<Line> lines = lines_of(pdf);
        std::vector<const Line*> project;
        std::string printed;
        for (const Line& line : lines) {
            const bool first = line.text.rfind("Project: ", 0) == 0;
            if (first || (!project.empty() && project.size() < c.lines &&
                          line.baseline < project.back()->baseline && line.size < 8.5)) {
                if (!first && line.baseline < kPageH - 69) continue;
                project.push_back(&line);
                printed += (printed.empty() ? "" : " ") + line.text;
            }
        }
        ASSERT_EQ(project.size(), c.lines);
        EXPECT_EQ(printed, "Project: " + c.name);
        if (c.lines == 1) {
            EXPECT_NEAR((project[0]->x_min + project[0]->x_max) / 2,
                        (kHeaderLeft + kHeaderRight) / 2, 0.5);
        }
        EXPECT_NEAR(project[0]->baseline, kPageH - 54, 0.5);
        for (const Line* line : project) {
            EXPECT_GE(line->size, c.min_size - 0.1) << line->text;
            EXPECT_LE(line->size, c.max_size + 0.1) << line->text;
            EXPECT_GE(line->x_min, kHeaderLeft - 0.01) << line->text;
            EXPECT_LE(line->x_max, kHeaderRight + 0.01) << line->text;
        }
        const Line* date = find_line(lines, 1, "Date: 2026-01-01 00:00");
        ASSERT_NE(date, nullptr);
        const double moved = (c.lines - 1) * 1.2 * 8;
        EXPECT_NEAR(date->baseline, kPageH - 69 - moved, 0.5);
        EXPECT_GT(project.back()->baseline - kDescent * project.back()->size,
                  date->baseline + kAscent * date->size);
        // The header rule stays where it is: one more line fits above it.
        EXPECT_EQ(pixel_at(pdf, 1, kPageW / 2, kPageH - 85, 576), (Rgb{0, 0, 0}));
        EXPECT_GT(date->baseline - kDescent * date->size, kPageH - 85 + 1);
    }
}

TEST_F(ReportTextTest, GrowsTheHeaderForAVeryLongProjectNameAndEndsItVisiblyCut) {
    struct Case {
        std::string name;
        bool cut;  // after six lines
    };
    const Case cases[] = {{words(60, "Zone"), false}, {words(400, "Zone"), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.size());
        request.project_name = c.name;
        const fs::path pdf = write();
        const std::vector<Line> lines = lines_of(pdf);
        const Line* heading = find_line(lines, 1, "Clean Agent Calculations:");
        const Line* date = find_line(lines, 1, "Date: 2026-01-01 00:00");
        ASSERT_TRUE(heading && date);
        std::string printed;
        std::size_t count = 0;
        for (const Line& line : lines) {
            if (line.page != 1 || line.baseline <= date->baseline || line.baseline >= kPageH - 50)
                continue;
            ++count;
            printed += (printed.empty() ? "" : " ") + line.text;
            EXPECT_NEAR(line.size, 8, 0.1) << line.text;
            EXPECT_GE(line.x_min, kHeaderLeft - 0.01) << line.text;
            EXPECT_LE(line.x_max, kHeaderRight + 0.01) << line.text;
        }
        if (c.cut) {
            EXPECT_EQ(count, 6u);
            EXPECT_EQ(printed.substr(printed.size() - 3), "…");
            const std::string shown = printed.substr(0, printed.size() - 3);
            EXPECT_EQ(("Project: " + c.name).rfind(shown, 0), 0u) << shown;
        } else {
            EXPECT_GE(count, 3u);
            EXPECT_EQ(printed, "Project: " + c.name);
        }
        // The rule and the body move down together, below the date.
        const double growth = (static_cast<double>(count) - 2) * 1.2 * 8;
        EXPECT_NEAR(date->baseline, kPageH - 69 - (static_cast<double>(count) - 1) * 9.6, 0.5);
        EXPECT_EQ(pixel_at(pdf, 1, kPageW / 2, kPageH - 85 - growth, 576), (Rgb{0, 0, 0}));
        EXPECT_EQ(pixel_at(pdf, 1, kPageW / 2, kPageH - 85, 576), (Rgb{255, 255, 255}));
        EXPECT_LT(heading->baseline + kAscent * heading->size, kPageH - 90 - growth + 0.01);
    }
}

TEST_F(ReportTextTest, WrapsALongArabicProjectNameWithinTheHeader) {
    std::string name;
    for (int i = 0; i < 8; ++i) name += "مستودع الميناء ";  // 120 characters
    request.project_name = name;
    const fs::path pdf = write();
    std::size_t arabic_lines = 0;
    for (const Line& line : lines_of(pdf)) {
        if (line.page != 1 || line.baseline < kPageH - 85 || line.baseline > kPageH - 50) continue;
        EXPECT_GE(line.x_min, kHeaderLeft - 0.01) << line.text;
        EXPECT_LE(line.x_max, kHeaderRight + 0.01) << line.text;
        arabic_lines += line.text.find("ﺎ") != std::string::npos;
    }
    EXPECT_EQ(arabic_lines, 2u);
}

}  // namespace
}  // namespace brisane::testing
