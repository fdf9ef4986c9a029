#include "app/numeric_field.hpp"

#include <QApplication>

#include "app/field_help.hpp"
#include "app/theme.hpp"
#include "core/shown_text.hpp"

namespace brisane {

namespace {

// A pasted text is shown in a message up to this many characters.
constexpr qsizetype kShownLength = 24;

QString shown(const QString& text) {
    const QString cut = text.size() > kShownLength ? text.left(kShownLength) + u'\u2026' : text;
    const QByteArray utf8 = cut.toUtf8();
    return "\"" +
           QString::fromStdString(
               escaped({utf8.constData(), static_cast<std::size_t>(utf8.size())})) +
           "\"";
}

}  // namespace

NumericRule::NumericRule(QObject* parent, Rule rule) : QValidator(parent), rule_(rule) {}

QValidator::State NumericRule::validate(QString& input, int&) const {
    if (accepts(input)) return Acceptable;
    // The field never holds a comma, so any comma here was just typed or pasted; with
    // a point already in the field the rule refuses the second one.
    if (input.contains(u',')) {
        QString pointed = input;
        pointed.replace(u',', u'.');
        if (accepts(pointed)) {
            input = pointed;
            return Acceptable;
        }
    }
    refused_ = input;
    return Invalid;
}

bool NumericRule::accepts(const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    return rule_(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString NumericRule::take_refused() const {
    return std::exchange(refused_, QString());
}

NumericEntry::NumericEntry(NumericRule* rule, QWidget* parent) : QLineEdit(parent), rule_(rule) {
    setValidator(rule);
    setMinimumHeight(CONTROL_HEIGHT);
    // setText() and other direct writes bypass a validator; this guard puts back
    // the last accepted text whenever a change slips past it.
    connect(this, &QLineEdit::textChanged, this, &NumericEntry::guard);
    connect(this, &QLineEdit::inputRejected, this, &NumericEntry::report_refusal);
    // A field the table knows says what it takes when pointed at.
    connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
        if (const FieldHelp* help = find_field_help(name.toStdString()))
            setToolTip(field_tooltip(*help));
    });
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

void NumericEntry::report_refusal() {
    // inputRejected also stands for a text beyond maxLength, which the rule never saw.
    const QString after = rule_->take_refused();
    QApplication::beep();
    emit refused(refusal_message(accepted_, after.isNull() ? accepted_ : after));
}

QString NumericEntry::refusal_message(const QString& before, const QString& after) const {
    const QByteArray name = objectName().toUtf8();
    const FieldHelp* help =
        find_field_help({name.constData(), static_cast<std::size_t>(name.size())});
    // The caption as the page shows it now: its unit follows the project's units.
    const QString caption =
        !accessibleName().isEmpty() ? accessibleName()
        : help != nullptr ? QString::fromUtf8(help->caption.data(), qsizetype(help->caption.size()))
                          : QStringLiteral("The field");
    const QString takes =
        help != nullptr
            ? caption + " takes " + QString::fromUtf8(help->takes.data(), qsizetype(help->takes.size()))
            : caption + (rule_->accepts("-1") ? " takes a number" : " takes a number of zero or more");
    // The edit is what lies between the texts' common start and common end.
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const QString inserted = after.mid(prefix, after.size() - prefix - suffix);
    const QString removed = before.mid(prefix, before.size() - prefix - suffix);
    if (inserted.contains(u',') && before.contains(u'.'))
        return shown(inserted) + " refused: " + caption + " already holds a decimal point";
    if (inserted.isEmpty() && !removed.isEmpty())
        return "Deleting " + shown(removed) + " refused: it would leave " + shown(after) +
               ", which is no number. " + takes;
    if (inserted.isEmpty()) return "Refused: " + takes;
    return shown(inserted) + " refused. " + takes;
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

bool NumericEntry::delete_all() {
    return write(QString());
}

}  // namespace brisane
