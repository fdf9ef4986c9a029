#include "app/calculator_page.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

#include "app/field_help.hpp"
#include "app/numeric_field.hpp"
#include "app/page_widgets.hpp"
#include "app/services.hpp"
#include "core/design_check.hpp"
#include "core/number.hpp"
#include "core/shown_text.hpp"
#include "report/design_basis.hpp"

namespace brisane {

namespace {

const QString kNotice = "The inputs have changed since this result: press Calculate.";

QString named(const char* prefix, const char* rest) {
    return QString(prefix) + rest;
}

}  // namespace

CalculatorPage::CalculatorPage(Calculator calculator, Look look, FieldRules rules, Dialogs& dialogs,
                               QWidget* parent)
    : QWidget(parent),
      calculator_(calculator),
      look_(std::move(look)),
      rules_(rules),
      dialogs_(dialogs) {
    setObjectName(named("page_", look_.prefix));
}

void CalculatorPage::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    stack(column, page_heading(this, look_.heading), 10, 10);

    auto* space_block = page_block(this, column, look_.space_block, 10);
    const QByteArray tag_name = named("space_tag_", look_.prefix).toLatin1();
    space_tag_ =
        space_tag_row(space_block, headed_grid(space_block, "Space Tag :", look_.side_margin),
                      tag_name.constData());

    build_inputs(column);

    const QByteArray calc_name = named(look_.prefix, "_calc_btn").toLatin1();
    calc_btn_ = action_button(this, "Calculate", calc_name.constData());
    connect(calc_btn_, &QPushButton::clicked, this, [this] { calculate(); });
    stack(column, calc_btn_, 20, 20);

    const QByteArray box_name = named(look_.prefix, "_res_box").toLatin1();
    res_box_ = result_box(this, box_name.constData(), look_.result_size.width(),
                          look_.result_size.height());
    res_box_->setAccessibleName("Result");
    stack(column, res_box_, 10, 10);
    build_notice(column);

    const QByteArray pdf_name = named(look_.prefix, "_pdf_btn").toLatin1();
    pdf_btn_ = action_button(this, "Generate PDF", pdf_name.constData());
    connect(pdf_btn_, &QPushButton::clicked, this, &CalculatorPage::export_requested);
    stack(column, pdf_btn_, 20, 10);

    const QByteArray add_name = named(look_.prefix, "_add_btn").toLatin1();
    add_btn_ = action_button(this, "Add to Project", add_name.constData());
    connect(add_btn_, &QPushButton::clicked, this, &CalculatorPage::add_requested);
    stack(column, add_btn_, 0, 20);

    const QByteArray checks_name = named(look_.prefix, "_checks").toLatin1();
    checks_ = checks_list(this, column, checks_name.constData(), look_.result_size.width());
    build_below(column);
    column->addStretch(1);

    // The space tag is part of the project's room, though no input of its figures.
    connect(space_tag_, &QLineEdit::textChanged, this, &CalculatorPage::inputs_changed);
    watch_figure_inputs([this] { emit inputs_changed(); });
}

// Once an input differs from those of the last summary, a line in the warning colour
// beside the result box says so, until a calculation succeeds again.
void CalculatorPage::build_notice(QVBoxLayout* column) {
    res_stale_ = new QLabel(kNotice, this);
    res_stale_->setObjectName(named(look_.prefix, "_res_stale"));
    // One line as wide as the box; a wrapping label would have the page area lay the
    // page out anew, at full height, as soon as it scrolls.
    res_stale_->setFixedWidth(res_box_->width());
    QPalette palette = res_stale_->palette();
    palette.setColor(QPalette::WindowText, level_colour(CheckLevel::warning));
    res_stale_->setPalette(palette);
    res_stale_->hide();
    stack(column, res_stale_, 0, 0);

    // The quantity to install where it is not the summary's total (NFPA 12's minimum, the
    // concentration required, the enclosure's conditions): one line, in the warning colour.
    design_line_ = new QLabel(this);
    design_line_->setObjectName(named(look_.prefix, "_design_qty"));
    // As wide as the box; the reasons it names may take a second line.
    design_line_->setFixedWidth(res_box_->width());
    design_line_->setWordWrap(true);
    design_line_->setPalette(palette);
    design_line_->hide();
    stack(column, design_line_, 0, 0);

    // Checked at once, and again once the current action is over: an action that
    // writes the fields and the last result one after the other leaves the notice
    // as the two stand at its end.
    const auto refresh = [this] {
        refresh_notice();
        QTimer::singleShot(0, this, [this] { refresh_notice(); });
    };
    watch_figure_inputs(refresh);
    // A calculation writes its summary into the box after keeping its record.
    connect(res_box_, &QPlainTextEdit::textChanged, this, refresh);
}

void CalculatorPage::refresh_notice() {
    res_stale_->setVisible(result_out_of_date());
}

ProjectRoom CalculatorPage::room() const {
    ProjectRoom room;
    room.calculator = calculator_;
    const auto& options = calculator_form(calculator_).options;
    for (std::size_t i = 0; i < options.size(); ++i)
        if (const auto text = input_text(options[i].id)) room.texts.set(i, *text);
    room.space_tag = to_utf8(space_tag_->text());
    return room;
}

bool CalculatorPage::result_out_of_date() const {
    // The space tag and the project name name the room; they are no input of its figures.
    return record_ && room().texts != record_->inputs;
}

QString CalculatorPage::space_tag() const {
    return space_tag_->text();
}

void CalculatorPage::set_space_tag(const std::string& tag) {
    space_tag_->setText(QString::fromStdString(tag));
}

bool CalculatorPage::calculate() {
    const auto show_error = [this](const std::string& text) {
        // A failure's description may quote what was typed: shown escaped.
        dialogs_.show_error(window(), "Error", QString::fromStdString(escaped(text)));
        point_at_fault(text);
        return false;
    };
    try {
        const ProjectRoom room = this->room();
        RoomTextViews texts = room.texts.views();
        texts.units = units_;
        const auto result = compute_room(calculator_, texts);
        if (!result) return show_error(result.message());
        const auto checks = compute_room_checks(calculator_, texts, result.value());
        if (!checks) return show_error(checks.message());
        record_ = make_calculation_record(calculator_, room.texts, result.value(), checks.value(),
                                          units_);
        show_record();
        return true;
    } catch (const std::exception& e) {
        return show_error(to_utf8(look_.failure_prefix) + e.what());
    }
}

void CalculatorPage::show_record() {
    summary_ = record_ ? record_->summary() : std::string();
    res_box_->setPlainText(QString::fromStdString(summary_));
    const std::string design = record_ ? design_quantity_line(*record_) : std::string();
    design_line_->setText(QString::fromStdString(design));
    design_line_->setVisible(!design.empty());
    if (record_) {
        show_checks(checks_, record_->checks, units_);
        checks_height_ = checks_->minimumHeight();
        checks_->setFixedHeight(checks_height_ + extra_height_ / 2);
    } else {
        checks_->clear();
        checks_->parentWidget()->hide();
    }
}

void CalculatorPage::show_room(const ProjectRoom& room) {
    fill(with_start_values(room, units_));
}

CalculatorPage::State CalculatorPage::state() const {
    return {room(), units_, record_};
}

void CalculatorPage::restore(const State& state) {
    units_ = state.units;
    label_fields();
    fill(state.room);
    record_ = state.record;
    show_record();
}

CalculatorPage::State CalculatorPage::state_in(UnitSystem units) const {
    State state{convert_room(room(), units_, units), units, record_};
    if (record_) {
        // The same result shown in the new units, of the inputs as they are converted, so
        // that a page whose result was up to date stays so.
        ProjectRoom inputs{{}, record_->inputs, calculator_};
        state.record =
            make_calculation_record(calculator_, convert_room(inputs, record_->units, units).texts,
                                    record_->result, record_->checks, units, record_->units);
    }
    return state;
}

void CalculatorPage::label_fields() {
    for (const RoomOption& option : calculator_form(calculator_).options) {
        const auto quantity = option_quantity(option.id);
        NumericEntry* field = entry(option.id);
        if (!quantity || field == nullptr) continue;
        const QString si = "(" + QString::fromUtf8(unit_symbol(*quantity, UnitSystem::si).data()) + ")";
        const QString us = "(" + QString::fromUtf8(unit_symbol(*quantity, UnitSystem::us).data()) + ")";
        const QString& from = units_ == UnitSystem::us ? si : us;
        const QString& to = units_ == UnitSystem::us ? us : si;
        for (QLabel* label : findChildren<QLabel*>()) {
            if (label->buddy() != field) continue;
            label->setText(label->text().replace(from, to));
            field->setAccessibleName(field->accessibleName().replace(from, to));
        }
        const QByteArray name = field->objectName().toUtf8();
        if (const FieldHelp* help =
                find_field_help({name.constData(), static_cast<std::size_t>(name.size())}))
            field->setToolTip(field_tooltip(*help, units_));
    }
}

void CalculatorPage::reset() {
    start_values();
    summary_.clear();
    record_.reset();
    res_box_->clear();
    design_line_->clear();
    design_line_->hide();
    // As at start: empty, and hidden until a calculation fills it.
    checks_->clear();
    checks_->parentWidget()->hide();
}

void CalculatorPage::focus_first_field() {
    space_tag_->setFocus(Qt::OtherFocusReason);
}

namespace {

// What a failure's message calls each field, the longer names first where one holds another.
constexpr std::pair<std::string_view, RoomKey> kNamedInMessage[] = {
    {"the opening height", RoomKey::opening_height},
    {"the opening area", RoomKey::area},
    {"the minimum temperature", RoomKey::temp},
    {"the maximum temperature", RoomKey::max_temp},
    {"temperature", RoomKey::temp},
    {"the altitude", RoomKey::altitude},
    {"concentration", RoomKey::conc},
    {"the safety factor", RoomKey::safety},
    {"the length", RoomKey::length},
    {"the width", RoomKey::width},
    {"the height", RoomKey::height},
    // A volume or total that no double holds comes of the dimensions.
    {"the volume", RoomKey::length},
    {"the total weight", RoomKey::length},
};

}  // namespace

NumericEntry* CalculatorPage::field_at_fault(const std::string& message) const {
    const auto& options = calculator_form(calculator_).options;
    // The calculation reads its fields in this order and stops at the first that is no
    // number; an empty maximum temperature is none given, not a fault.
    for (const auto& option : options) {
        NumericEntry* field = entry(option.id);
        if (field == nullptr || (option.id == RoomKey::max_temp && field->text().isEmpty()))
            continue;
        if (!read_number(to_utf8(field->text()))) return field;
    }
    if (message == "Invalid Input") {  // a dimension of zero
        for (RoomKey key : {RoomKey::length, RoomKey::width, RoomKey::height}) {
            NumericEntry* field = entry(key);
            const auto value = field ? read_number(to_utf8(field->text())) : Outcome<double>(0.0);
            if (field && value && value.value() == 0) return field;
        }
    }
    QString lower = QString::fromStdString(message).toLower();
    for (const auto& [name, key] : kNamedInMessage)
        if (lower.contains(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))))
            if (NumericEntry* field = entry(key)) return field;
    return nullptr;
}

void CalculatorPage::point_at_fault(const std::string& message) {
    NumericEntry* field = field_at_fault(message);
    if (field == nullptr) return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    field->setProperty("at_fault", true);
    field->setStyleSheet(
        QString("border: 2px solid %1;").arg(level_colour(CheckLevel::warning).name()));
    // Marked until the user edits it.
    auto* unmark = new QObject(field);
    connect(field, &QLineEdit::textEdited, unmark, [field, unmark] {
        field->setProperty("at_fault", false);
        field->setStyleSheet({});
        unmark->deleteLater();
    });
}

void CalculatorPage::set_extra_height(int extra) {
    extra_height_ = std::max(0, extra);
    res_box_->setFixedHeight(look_.result_size.height() + extra_height_ - extra_height_ / 2);
    if (checks_height_ > 0) checks_->setFixedHeight(checks_height_ + extra_height_ / 2);
}

void CalculatorPage::start_values() {
    show_room(ProjectRoom{{}, {}, calculator_});
}

NumericEntry* CalculatorPage::create_input(QWidget* parent, const QString& label,
                                           const QString& default_text, NumericRule* rule) {
    return labelled_field(parent, label, default_text, rule != nullptr ? rule : rules_.plain);
}

std::optional<std::string> CalculatorPage::given_text(const ProjectRoom& room, RoomKey key) {
    const std::size_t i = option_of_key(room.calculator, key);
    if (i < calculator_form(room.calculator).options.size() && room.texts.given(i))
        return std::string(room.texts.value(i));
    return std::nullopt;
}

}  // namespace brisane
