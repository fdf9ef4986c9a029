// Dialogs that quote outside or typed text: the real message boxes show it as plain text,
// never as markup, and the window escapes what could act on the dialog or break its line.

#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

namespace fs = std::filesystem;

struct Seen {
    bool found = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
};

// Opens one of the production dialogs and records the message box it shows, then
// answers it with Escape as a user would.
Seen shown_by(const std::function<void(Dialogs&)>& open) {
    Seen seen;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        seen = {true, box->textFormat(), box->text()};
        look.stop();
        box->done(QMessageBox::Cancel);
    });
    look.start(10);
    Dialogs dialogs;
    open(dialogs);
    return seen;
}

struct DialogCase {
    const char* name;
    std::function<void(Dialogs&, const QString& text)> open;
};

class ProductionDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(ProductionDialog, ShowsMarkupAsTheCharactersItIs) {
    const QString text = "Update failed: <b>bold</b> <a href=\"x\">link</a> &amp;";
    const Seen seen = shown_by([&](Dialogs& d) { GetParam().open(d, text); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.format, Qt::PlainText);
    EXPECT_EQ(seen.text, text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProductionDialog,
    ::testing::Values(
        DialogCase{"error",
                   [](Dialogs& d, const QString& t) { d.show_error(nullptr, "Error", t); }},
        DialogCase{"info",
                   [](Dialogs& d, const QString& t) { d.show_info(nullptr, "Success", t); }},
        DialogCase{"question",
                   [](Dialogs& d, const QString& t) { d.ask_yes_no(nullptr, "Replace Room", t); }},
        DialogCase{"unsaved",
                   [](Dialogs& d, const QString& t) { d.ask_unsaved_changes(nullptr, t); }}),
    [](const auto& info) { return std::string(info.param.name); });

class EscapedText : public WindowTest {};

TEST_F(EscapedText, ATypedSpaceTagReachesTheReplaceQuestionEscaped) {
    const QString tag = QString::fromUtf8("UPS\x1b[2J<b>\xe2\x80\xa8");
    for (int i = 0; i < 2; ++i) {
        window->show_frame("fm");
        named<QLineEdit>(*window, "space_tag_fm")->setText(tag);
        for (auto* entry :
             {named<NumericEntry>(*window, "fm_l"), named<NumericEntry>(*window, "fm_w"),
              named<NumericEntry>(*window, "fm_h")}) {
            entry->delete_all();
            type(entry, "4");
        }
        QTest::mouseClick(named<QPushButton>(*window, "fm_add_btn"), Qt::LeftButton);
    }
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].kind, "question");
    EXPECT_NE(dialogs()[0].text.find("tagged \"UPS\\x1b[2J<b>\\xe2\\x80\\xa8\""), std::string::npos)
        << dialogs()[0].text;
}

TEST_F(EscapedText, AChosenPathReachesTheReportsFailureEscaped) {
    const fs::path folder =
        fs::temp_directory_path() / ("brisane-dialogs-" + std::to_string(::getpid()));
    // A quoted path escapes U+2028 itself but keeps a C1 control such as U+009B.
    world.dialogs->save_path = (folder /
                                "gone\xc2\x9b"
                                "2J" /
                                "two\xe2\x80\xa8lines.pdf")
                                   .string();
    window->generate_pdf(Calculator::clean_agent);
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0].title, "Error");
    const std::string& text = dialogs()[0].text;
    EXPECT_EQ(text.rfind("Failed to export PDF: ", 0), 0u) << text;
    EXPECT_NE(text.find("gone\\xc2\\x9b2J/two\\u2028lines.pdf"), std::string::npos) << text;
}

}  // namespace
}  // namespace brisane::testing
