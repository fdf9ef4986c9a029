/*
 * Walks a panel's update offer through its stages inside a column layout that belongs to the
 * caller. The label and button exist hidden from construction; the offer inserts them, the
 * download puts a progress bar in the button's place, and the staged offer brings the same button
 * back below the bar. Positions are looked up afresh at each stage, so other items in the column
 * may shift between calls.
 */
#include "app/update_panel.hpp"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/theme.hpp"

namespace brisane {

namespace {

// Full scale of the bar: fine enough that a large package still moves it.
constexpr int kProgressScale = 10'000;

}  // namespace

UpdatePanel::UpdatePanel(QWidget& panel, QVBoxLayout& column, QWidget& above)
    : QObject(&panel), panel_(panel), column_(column), above_(above) {
    new_ver_label = new QLabel(&panel);
    new_ver_label->setObjectName("new_ver_label");
    // Hidden explicitly, or it would appear together with the panel while still outside the
    // column.
    new_ver_label->hide();
    update_btn = new QPushButton("Update Now", &panel);
    update_btn->setObjectName("update_btn");
    update_btn->hide();
    connect(update_btn, &QPushButton::clicked, this, &UpdatePanel::update_pressed);
}

bool UpdatePanel::show_offer(const std::string& version) {
    if (std::exchange(offered_, true)) return false;  // offered at most once per run

    // Plain text, so that markup in `version` is shown literally.
    new_ver_label->setTextFormat(Qt::PlainText);
    new_ver_label->setText(QString::fromStdString("Version " + version + " available!"));
    new_ver_label->setStyleSheet("color: #2ecc71;");
    new_ver_label->setFont(ui_font("Segoe UI", 11, true));

    update_btn->setText("Update Now");
    update_btn->setFixedWidth(120);
    update_btn->setStyleSheet(
        "QPushButton { background-color: #2ecc71; }"
        "QPushButton:hover { background-color: #27ae60; }");

    // With `above_` at 3, the label lands at 5 and the button at 7, with spacings at 4, 6 and 8.
    int index = column_.indexOf(&above_) + 1;
    column_.insertSpacing(index++, 5);
    column_.insertWidget(index++, new_ver_label, 0, Qt::AlignHCenter);
    column_.insertSpacing(index++, 10);
    column_.insertWidget(index++, update_btn, 0, Qt::AlignHCenter);
    column_.insertSpacing(index, 10);
    new_ver_label->show();
    update_btn->show();
    return true;
}

void UpdatePanel::focus_offer() {
    update_btn->setFocus(Qt::OtherFocusReason);
}

bool UpdatePanel::show_download() {
    if (upd_progress != nullptr) return false;  // one download per run
    int index = column_.indexOf(update_btn);
    // Without an offer the button is not in the column, and the bar goes to its end.
    if (index < 0) index = column_.count();
    column_.removeWidget(update_btn);
    // Leaving the layout does not hide a widget; it would stay drawn where it was.
    update_btn->hide();

    upd_progress = new QProgressBar(&panel_);
    upd_progress->setObjectName("upd_progress");
    upd_progress->setFixedWidth(150);
    upd_progress->setRange(0, kProgressScale);
    upd_progress->setTextVisible(false);
    upd_progress->setValue(0);
    column_.insertWidget(index, upd_progress, 0, Qt::AlignHCenter);
    upd_progress->show();
    return true;
}

void UpdatePanel::show_progress(std::uint64_t count, std::uint64_t total) {
    if (upd_progress == nullptr) return;
    const double share = static_cast<double>(count) / static_cast<double>(total);
    // 1 of 8 bytes gives 1250. The cap holds a `count` beyond `total` at full scale; a zero
    // `total` also fills the bar, as min returns 1.0 even against NaN.
    const double scaled = std::min(1.0, share) * kProgressScale;
    upd_progress->setValue(static_cast<int>(std::lround(scaled)));
}

// Needs the bar that show_download made, as the button is placed relative to it.
void UpdatePanel::offer_staged() {
    const int index = column_.indexOf(upd_progress) + 1;
    column_.insertSpacing(index, 10);
    column_.insertWidget(index + 1, update_btn, 0, Qt::AlignHCenter);
    update_btn->show();
}

void UpdatePanel::take_staged_offer() {
    const int index = column_.indexOf(update_btn);
    column_.removeWidget(update_btn);
    // takeAt hands over ownership of the item, hence the delete. Taking the button out first
    // leaves the index of the spacing before it unchanged.
    delete column_.takeAt(index - 1);  // the space above it
    update_btn->hide();
}

}  // namespace brisane
