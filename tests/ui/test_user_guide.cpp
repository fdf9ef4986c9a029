// The bundled user guide: complete without a network, its sections written from the
// tables the program computes with.
#include <gtest/gtest.h>

#include <QDialog>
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
