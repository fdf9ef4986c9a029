// The bundled user guide: complete without a network, its sections written from the
// tables the program computes with.
#include <gtest/gtest.h>

#include <QDialog>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <variant>

#include "app/field_help.hpp"
#include "app/user_guide.hpp"
#include "clean_agent/clean_agent_calc.hpp"
#include "core/design_check.hpp"

namespace brisane::testing {
namespace {

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <std::size_t... I>
std::vector<std::string_view> check_codes(std::index_sequence<I...>) {
    return {std::variant_alternative_t<I, CheckKind>::kCode...};
}

TEST(UserGuide, ExplainsEveryDesignCheckTheCalculatorsCanRaise) {
    // Every kind of check there is, so that a new one cannot go unexplained.
    for (std::string_view code :
         check_codes(std::make_index_sequence<std::variant_size_v<CheckKind>>{})) {
        SCOPED_TRACE(std::string(code));
        const CheckHelp* help = find_check_help(code);
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(help->meaning.empty());
        EXPECT_FALSE(help->what_to_do.empty());
        EXPECT_TRUE(user_guide_html().contains(text_of(code)));
    }
}

TEST(UserGuide, HoldsEveryFieldTheFirstCalculationAndTheLimits) {
    const QString guide = user_guide_html();
    ASSERT_FALSE(guide.isEmpty());  // read from the program's own resources
    EXPECT_FALSE(guide.contains("{{"));
    for (const FieldHelp& field : field_help_table())
        EXPECT_TRUE(guide.contains(text_of(field.caption).toHtmlEscaped())) << field.caption;
    for (const char* part :
         {"A first calculation", "Total Weight Required: 138.48 kg",
          "What the program does not cover", "hold time", "The built-in tables and their sources"})
        EXPECT_TRUE(guide.contains(part)) << part;
    // The tables are the program's own figures.
    EXPECT_TRUE(guide.contains("0.1269"));
    EXPECT_TRUE(guide.contains(
        QString::fromStdString(default_concentration_text(AGENT_DATA[2].name, "Class B"))));
    EXPECT_TRUE(builtin_tables_html().contains("2130"));
}

// The figures the fields' meanings quote follow the units shown, in the tooltips and in
// the guide's field table alike; in SI as written.
TEST(UserGuide, FieldTextsQuoteTheirFiguresInTheUnitsShown) {
    struct Case {
        const char* field;
        const char* si;
        const char* us;  // converted exactly, rounded for reading
    };
    const Case cases[] = {
        {"fm_alt", "up to 2130 m", "up to 6988 ft"},  // 6988.19 ft
        {"co2_height", "in a 3 m room: about 2.7 m", "in a 9.8 ft room: about 8.9 ft"},
        {"co2_height", "curves end at 5 m", "curves end at 16.4 ft"},
        // 93 °C and -18 °C, the limits the calculation uses, are 199.4 °F and -0.4 °F
        {"co2_enclosure_temp", "above 93 \u00B0C or below -18 \u00B0C",
         "above 199.4 \u00B0F or below -0.4 \u00B0F"},
    };
    const QString si_guide = user_guide_html(UnitSystem::si);
    const QString us_guide = user_guide_html(UnitSystem::us);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const FieldHelp* help = find_field_help(c.field);
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(field_tooltip(*help).contains(QString::fromUtf8(c.si)))
            << field_tooltip(*help).toStdString();
        EXPECT_TRUE(field_tooltip(*help, UnitSystem::us).contains(QString::fromUtf8(c.us)))
            << field_tooltip(*help, UnitSystem::us).toStdString();
        EXPECT_TRUE(si_guide.contains(QString::fromUtf8(c.si).toHtmlEscaped()));
        EXPECT_TRUE(us_guide.contains(QString::fromUtf8(c.us).toHtmlEscaped()));
    }
    // The checks' explanations alike.
    const std::pair<const char*, const char*> checks[] = {
        {"at 1830 m)", "at 6004 ft)"},  // 6003.94 ft
        {"hazard of 56.6 m\u00B3 or more", "hazard of 1999 ft\u00B3 or more"},
        {"in a 3 m room has a column of about 2.7 m.",
         "in a 9.8 ft room has a column of about 8.9 ft."},
        {"above 93 \u00B0C or below -18 \u00B0C: NFPA 12",
         "above 199.4 \u00B0F or below -0.4 \u00B0F: NFPA 12"},
    };
    for (const auto& [si, us] : checks) {
        EXPECT_TRUE(si_guide.contains(QString::fromUtf8(si).toHtmlEscaped())) << si;
        EXPECT_TRUE(us_guide.contains(QString::fromUtf8(us).toHtmlEscaped())) << us;
    }
    for (const QString& guide : {si_guide, us_guide})
        EXPECT_FALSE(guide.contains(QRegularExpression("\\{[-0-9]")));
    // No field's text in US units quotes a metre or a degree Celsius, and no marker shows.
    const QRegularExpression si_unit("[0-9] m\\b|\\(m\\)|m\u00B2|m\u00B3|\u00B0C");
    for (const FieldHelp& help : field_help_table()) {
        SCOPED_TRACE(std::string(help.object_name));
        const QString us =
            field_tooltip(help, UnitSystem::us) + field_caption(help, UnitSystem::us);
        EXPECT_FALSE(us.contains(si_unit)) << us.toStdString();
        EXPECT_TRUE(us_guide.contains(field_caption(help, UnitSystem::us).toHtmlEscaped()));
        for (const QString& text : {us, field_tooltip(help)}) {
            EXPECT_FALSE(text.contains('{')) << text.toStdString();
            EXPECT_FALSE(text.contains('}')) << text.toStdString();
        }
    }
}

TEST(UserGuide, OpensInABrowserThatFollowsOnlyItsOwnAnchors) {
    auto guide = make_user_guide(nullptr);
    auto* browser = guide->findChild<QTextBrowser*>("user_guide_browser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(guide->windowTitle(), USER_GUIDE_TITLE);
    EXPECT_FALSE(browser->openExternalLinks());
    EXPECT_TRUE(browser->toPlainText().contains("A first calculation"));
    guide->show();
    EXPECT_EQ(browser->verticalScrollBar()->value(), 0);
    browser->scrollToAnchor("tables");
    EXPECT_GT(browser->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace brisane::testing
