/*
 * Holds a line entry's text to a numeric rule by two routes: the validator refuses edits by the
 * user, and guard() undoes direct writes. write, insert_text and delete_all test the whole new
 * text before setting it.
 */
#include "app/numeric_field.hpp"

#include "app/brisane_app.hpp"
#include "app/theme.hpp"

namespace brisane {

NumericRule::NumericRule(QObject* parent, Rule rule) : QValidator(parent), rule_(rule) {}

QValidator::State NumericRule::validate(QString& input, int&) const {
    // There is no Intermediate answer, so a half-typed text has to pass the rule too.
    return accepts(input) ? Acceptable : Invalid;
}

bool NumericRule::accepts(const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    return rule_(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

NumericEntry::NumericEntry(NumericRule* rule, QWidget* parent) : QLineEdit(parent), rule_(rule) {
    setValidator(rule);
    setMinimumHeight(CONTROL_HEIGHT);
    // setText() and other direct writes bypass a validator; this guard puts back
    // the last accepted text whenever a change slips past it.
    connect(this, &QLineEdit::textChanged, this, &NumericEntry::guard);
}

void NumericEntry::guard(const QString& text) {
    // The setText below emits textChanged again; this flag keeps guard from re-entering itself.
    if (reverting_) return;
    if (rule_->accepts(text)) {
        accepted_ = text;
        return;
    }
    reverting_ = true;
    const int cursor = cursorPosition();
    QLineEdit::setText(accepted_);
    // The cursor may not pass the end of the restored text: 5 becomes 2 when that text is 12.
    setCursorPosition(std::min(cursor, static_cast<int>(accepted_.size())));
    reverting_ = false;
}

bool NumericEntry::write(const QString& text) {
    if (!rule_->accepts(text)) return false;
    setText(text);
    return true;
}

bool NumericEntry::insert_text(int position, const QString& text) {
    QString next = this->text();
    // Position 9 in a text of 2 characters becomes 2, an append.
    position = std::clamp(position, 0, static_cast<int>(next.size()));
    next.insert(position, text);
    return write(next);
}

bool NumericEntry::delete_all() { return write(QString()); }

}  // namespace brisane
