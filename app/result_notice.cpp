// The out-of-date notice of both calculator pages: once an input of a page differs
// from the inputs of its last summary, a line in the warning colour beside the result
// box says so, until a calculation succeeds again; the report button then asks first.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <vector>

#include "app/brisane_app.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"

namespace brisane {

namespace {

const QString kNotice = "The inputs have changed since this result: press Calculate.";
const QString kExportQuestion =
    "The inputs have changed since the last calculation. Export the last result anyway?";

}  // namespace

bool brisaneApp::result_out_of_date(const std::string& page_key) {
    const std::optional<CalculationRecord>& record = page_key == "co2" ? co_record : fm_record;
    // The space tag and the project name name the room; they are no input of its figures.
    return record && page_room(page_key).texts != record->inputs;
}

void brisaneApp::refresh_result_notice(const std::string& page_key) {
    QLabel* notice = page_key == "co2" ? co2_res_stale : fm_res_stale;
    if (notice != nullptr) notice->setVisible(result_out_of_date(page_key));
}

void brisaneApp::export_page_result(const std::string& page_key) {
    if (result_out_of_date(page_key) &&
        !services.dialogs->ask_yes_no(this, "Out-of-Date Result", kExportQuestion))
        return;
    if (page_key == "co2")
        generate_pdf("CO2", co_record);
    else
        generate_pdf("Clean Agent", fm_record);
}

void brisaneApp::watch_figure_inputs(const std::string& page_key,
                                     const std::function<void()>& changed) {
    const bool co2 = page_key == "co2";
    const std::vector<NumericEntry*> entries =
        co2 ? std::vector<NumericEntry*>{co2_l, co2_w, co2_h, co2_area, co2_height}
            : std::vector<NumericEntry*>{fm_l,        fm_w,   fm_h,          fm_temp,
                                         fm_max_temp, fm_alt, fm_conc_entry, s_factor};
    for (NumericEntry* entry : entries) connect(entry, &QLineEdit::textChanged, this, changed);
    const std::vector<QComboBox*> menus = co2 ? std::vector<QComboBox*>{co2_type, co2_subtype}
                                              : std::vector<QComboBox*>{agent_type, fire_class};
    for (QComboBox* menu : menus) connect(menu, &QComboBox::currentIndexChanged, this, changed);
    connect(co2 ? co2_occupied : fm_occupied, &QCheckBox::toggled, this, changed);
}

QLabel* brisaneApp::make_result_notice(const std::string& page_key, QVBoxLayout* column,
                                       QWidget* box) {
    auto* notice = new QLabel(kNotice, box->parentWidget());
    notice->setObjectName(page_key == "co2" ? "co2_res_stale" : "fm_res_stale");
    // One line as wide as the box; a wrapping label would have the page area lay the
    // page out anew, at full height, as soon as it scrolls.
    notice->setFixedWidth(box->width());
    QPalette palette = notice->palette();
    palette.setColor(QPalette::WindowText, level_colour(CheckLevel::warning));
    notice->setPalette(palette);
    notice->hide();
    stack(column, notice, 0, 0);

    // Checked at once, and again once the current action is over: an action that
    // writes the fields and the last result one after the other leaves the notice
    // as the two stand at its end.
    const auto refresh = [this, page_key] {
        refresh_result_notice(page_key);
        QTimer::singleShot(0, this, [this, page_key] { refresh_result_notice(page_key); });
    };
    watch_figure_inputs(page_key, refresh);
    // A calculation writes its summary into the box after keeping its record.
    if (auto* text_box = qobject_cast<QPlainTextEdit*>(box))
        connect(text_box, &QPlainTextEdit::textChanged, this, refresh);
    return notice;
}

}  // namespace brisane
