#include "app/numeric_field.hpp"

#include "app/brisane_app.hpp"
#include "app/theme.hpp"

namespace brisane {

QValidator::State NumericRule::validate(QString& input, int&) const {
    return brisaneApp::validate_numbers(input) ? Acceptable : Invalid;
}

NumericEntry::NumericEntry(NumericRule* rule, QWidget* parent) : QLineEdit(parent) {
    setValidator(rule);
    setMinimumHeight(CONTROL_HEIGHT);
    // setText() and other direct writes bypass a validator; this guard puts back
    // the last accepted text whenever a change slips past it.
    connect(this, &QLineEdit::textChanged, this, &NumericEntry::guard);
}

void NumericEntry::guard(const QString& text) {
    if (reverting_) return;
    if (brisaneApp::validate_numbers(text)) {
        accepted_ = text;
        return;
    }
    reverting_ = true;
    const int cursor = cursorPosition();
    QLineEdit::setText(accepted_);
    setCursorPosition(std::min(cursor, static_cast<int>(accepted_.size())));
    reverting_ = false;
}

bool NumericEntry::write(const QString& text) {
    if (!brisaneApp::validate_numbers(text)) return false;
    setText(text);
    return true;
}

bool NumericEntry::insert_text(int position, const QString& text) {
    QString next = this->text();
    position = std::clamp(position, 0, static_cast<int>(next.size()));
    next.insert(position, text);
    return write(next);
}

bool NumericEntry::delete_all() { return write(QString()); }

}  // namespace brisane
