// The navigation panel's marking, keyboard focus through the pages, and the pages'
// fit in the window's designed size with the fonts they are designed in.
#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <vector>

#include "app/page_widgets.hpp"
#include "app/theme.hpp"
#include "tests/ui/window_fixture.hpp"

namespace brisane::testing {
namespace {

using Navigation = WindowTest;

QColor fill_of(const QPushButton* button) {
    return button->palette().color(QPalette::Button);
}

// Each page button, checked and dark exactly when its page is the one on view.
void expect_marked(const brisaneApp& window, const std::string& on_view) {
    for (const std::string key : {"fm", "co2", "project"}) {
        SCOPED_TRACE(key);
        const auto* button = named<QPushButton>(window, ("btn_" + key).c_str());
        EXPECT_EQ(button->isChecked(), key == on_view);
        EXPECT_EQ(fill_of(button), key == on_view ? ACCENT_DARK : ACCENT);
    }
}

TEST_F(Navigation, TheButtonOfThePageOnViewIsMarked) {
    expect_marked(*window, "fm");
    QTest::mouseClick(named<QPushButton>(*window, "btn_project"), Qt::LeftButton);
    expect_marked(*window, "project");
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    expect_marked(*window, "co2");
    // A second click on the marked button leaves it marked.
    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    expect_marked(*window, "co2");
    EXPECT_TRUE(window->frame("co2")->isVisible());
    // Pages shown by the program, not by a click, move the mark too.
    window->show_frame("fm");
    expect_marked(*window, "fm");
}

TEST_F(Navigation, AButtonAddedLaterIsMarkedLikeTheOthers) {
    auto* extra = window->add_page_button("Extra", "btn_extra", "extra");
    EXPECT_EQ(extra->objectName(), "btn_extra");
    expect_marked(*window, "fm");
    QTest::mouseClick(extra, Qt::LeftButton);
    expect_marked(*window, "extra");
    EXPECT_FALSE(window->frame("fm")->isVisible());
    EXPECT_FALSE(window->frame("co2")->isVisible());
    QTest::mouseClick(named<QPushButton>(*window, "btn_fm"), Qt::LeftButton);
    expect_marked(*window, "fm");
}

bool takes_tab_focus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

// Every control inside `root` that Tab should reach.
std::vector<QWidget*> tab_stops(const QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (takes_tab_focus(child) && child->focusProxy() == nullptr) stops.push_back(child);
    return stops;
}

// Follows Tab from `start` until the focus comes back to it.
std::vector<QWidget*> tab_walk(QWidget* start) {
    std::vector<QWidget*> visited;
    start->setFocus(Qt::TabFocusReason);
    QWidget* current = QApplication::focusWidget();
    for (int step = 0; step < 200 && current != nullptr; ++step) {
        visited.push_back(current);
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
        if (current == start) break;
    }
    return visited;
}

// Reading order: the next control stands on a later row, or on the same row further right.
bool reads_before(const QWidget* a, const QWidget* b, const QWidget* page) {
    const QRect ra(a->mapTo(page, QPoint(0, 0)), a->size());
    const QRect rb(b->mapTo(page, QPoint(0, 0)), b->size());
    const bool same_row = rb.top() < ra.bottom() && ra.top() < rb.bottom();
    return same_row ? rb.left() > ra.left() : rb.top() >= ra.bottom();
}

std::string name_of(const QWidget* widget) {
    return widget->objectName().isEmpty() ? widget->metaObject()->className()
                                          : widget->objectName().toStdString();
}

TEST_F(Navigation, TabReachesEveryControlOfEachPageInReadingOrder) {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // A room in the project, so that its table has rows to walk past.
    type(named<NumericEntry>(*window, "fm_l"), "10");
    type(named<NumericEntry>(*window, "fm_w"), "8");
    type(named<NumericEntry>(*window, "fm_h"), "3");
    window->add_to_project(Calculator::clean_agent);
    ASSERT_TRUE(dialogs().empty());
    for (const std::string key : {"fm", "co2", "project"}) {
        SCOPED_TRACE(key);
        window->show_frame(key);
        QWidget* page = window->frame(key);
        const auto walk = tab_walk(named<QPushButton>(*window, "btn_fm"));
        // The panel first, top to bottom, then the page.
        std::vector<QWidget*> panel_part, page_part;
        for (QWidget* widget : walk) {
            // No stop where nothing visible has the focus: each is a control of the
            // panel or of the page on view.
            EXPECT_TRUE(widget->isVisible()) << name_of(widget);
            EXPECT_TRUE(named<QFrame>(*window, "nav_frame")->isAncestorOf(widget) ||
                        page->isAncestorOf(widget))
                << name_of(widget) << " is a stop outside the panel and the page";
            (named<QFrame>(*window, "nav_frame")->isAncestorOf(widget) ? panel_part : page_part)
                .push_back(widget);
        }
        ASSERT_FALSE(panel_part.empty());
        ASSERT_FALSE(page_part.empty());
        EXPECT_EQ(walk[panel_part.size()], page_part.front()) << "the panel's stops come first";
        for (const auto* part : {&panel_part, &page_part}) {
            for (std::size_t i = 1; i < part->size(); ++i) {
                EXPECT_TRUE(reads_before((*part)[i - 1], (*part)[i], window.get()))
                    << name_of((*part)[i - 1]) << " before " << name_of((*part)[i]);
            }
        }
        for (const QWidget* root :
             {static_cast<QWidget*>(named<QFrame>(*window, "nav_frame")), page}) {
            for (QWidget* stop : tab_stops(root)) {
                EXPECT_EQ(std::count(walk.begin(), walk.end(), stop), 1)
                    << name_of(stop) << " is reached once by Tab";
            }
        }
    }
}

QScrollArea* page_scroll(const brisaneApp& window) {
    return window.findChild<QScrollArea*>("page_scroll");
}

// Nothing on the page is cut: every visible control lies inside the page area and is
// at least as large as its text needs.
void expect_whole_page_in_view(const brisaneApp& window, const std::string& key) {
    QScrollArea* scroll = page_scroll(window);
    QWidget* viewport = scroll->viewport();
    for (QWidget* widget : window.frame(key)->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QRect in_view(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(viewport->rect().contains(in_view)) << name_of(widget);
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QComboBox*>(widget)) {
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name_of(widget);
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name_of(widget);
        }
    }
}

// The pages are designed in Arial and Consolas; where those are absent, their
// metric matches keep the designed widths.
TEST(PageFonts, ArialAndConsolasResolveToTheirMetricMatches) {
    const QStringList installed = QFontDatabase::families();
    const std::pair<const char*, const char*> cases[] = {{"Arial", "Liberation Sans"},
                                                         {"Consolas", "Liberation Mono"}};
    for (const auto& [wanted, match] : cases) {
        SCOPED_TRACE(wanted);
        const QString expected = installed.contains(wanted) ? wanted : match;
        ASSERT_TRUE(installed.contains(expected)) << "tools/setup.sh installs fonts-liberation2";
        EXPECT_EQ(QFontInfo(ui_font(wanted, 12)).family(), expected);
    }
}

void expect_page_fits(const brisaneApp& window, const std::string& key) {
    SCOPED_TRACE(key);
    EXPECT_FALSE(page_scroll(window)->verticalScrollBar()->isVisible());
    EXPECT_FALSE(page_scroll(window)->horizontalScrollBar()->isVisible());
    expect_whole_page_in_view(window, key);
}

TEST_F(Navigation, EveryPageFitsTheDesignedWindowWithoutScrollBars) {
    ASSERT_EQ(window->size(), QSize(900, 850));
    for (const std::string key : {"fm", "co2", "project"}) {
        window->show_frame(key);
        QApplication::processEvents();
        expect_page_fits(*window, key);
    }
}

// Nothing on the page is cut when the page scrolls: every visible control lies inside
// the page's width and inside the scrolled content, at least as large as its text needs.
void expect_whole_page_in_content(const brisaneApp& window, const std::string& key) {
    QScrollArea* scroll = page_scroll(window);
    QWidget* content = scroll->widget();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    for (QWidget* widget : window.frame(key)->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        const QRect in_content(widget->mapTo(content, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(content->rect().contains(in_content)) << name_of(widget);
        EXPECT_LE(in_content.right(), scroll->viewport()->width()) << name_of(widget);
        if (qobject_cast<QLabel*>(widget) || qobject_cast<QAbstractButton*>(widget) ||
            qobject_cast<QComboBox*>(widget)) {
            EXPECT_GE(widget->width(), widget->minimumSizeHint().width()) << name_of(widget);
            EXPECT_GE(widget->height(), widget->minimumSizeHint().height()) << name_of(widget);
        }
    }
}

// Rooms that raise four design checks each: the list below the summary shows them
// all, and the page scrolls down to it rather than squeeze or cut anything.
TEST_F(Navigation, BothPagesStayWholeWithTheirDesignChecksShown) {
    pick(named<QComboBox>(*window, "agent_type"), "HFC-125");
    pick(named<QComboBox>(*window, "fire_class"), "Class B");
    for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "fm_l"), "10"},
                               {named<NumericEntry>(*window, "fm_w"), "8"},
                               {named<NumericEntry>(*window, "fm_h"), "3"},
                               {named<NumericEntry>(*window, "fm_alt"), "3000"},
                               {named<NumericEntry>(*window, "fm_max_temp"), "10"}}) {
        entry->clear();
        type(entry, text);
    }
    named<NumericEntry>(*window, "fm_conc_entry")->clear();
    type(named<NumericEntry>(*window, "fm_conc_entry"), "5");
    QTest::mouseClick(named<QPushButton>(*window, "fm_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    EXPECT_EQ(named<QListWidget>(*window, "fm_checks")->count(), 4);

    QTest::mouseClick(named<QPushButton>(*window, "btn_co2"), Qt::LeftButton);
    for (auto [entry, text] : {std::pair{named<NumericEntry>(*window, "co2_l"), "10"},
                               {named<NumericEntry>(*window, "co2_w"), "13"},
                               {named<NumericEntry>(*window, "co2_h"), "1"},
                               {named<NumericEntry>(*window, "co2_area"), "0.1"},
                               {named<NumericEntry>(*window, "co2_height"), "6"}}) {
        entry->clear();
        type(entry, text);
    }
    QTest::mouseClick(named<QPushButton>(*window, "co2_calc_btn"), Qt::LeftButton);
    ASSERT_TRUE(dialogs().empty());
    // The minimum, the conversion, the CO2 column read, the opening above the curve and above
    // the room, life safety.
    EXPECT_EQ(named<QListWidget>(*window, "co2_checks")->count(), 6);

    for (const std::string key : {"fm", "co2"}) {
        SCOPED_TRACE(key);
        window->show_frame(key);
        QApplication::processEvents();
        expect_whole_page_in_content(*window, key);
    }
}

TEST_F(Navigation, ASmallerWindowScrollsThePage) {
    window->resize(700, 500);
    QApplication::processEvents();
    EXPECT_TRUE(page_scroll(*window)->verticalScrollBar()->isVisible());
    EXPECT_TRUE(page_scroll(*window)->horizontalScrollBar()->isVisible());
}

}  // namespace
}  // namespace brisane::testing
