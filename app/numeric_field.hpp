#pragma once
// A single-line entry whose every edit passes the numeric field rule: typed,
// deleted, pasted, undone, or written by the program. A typed or pasted comma is
// the decimal point where the field holds none yet. Any other refused keystroke or
// paste beeps and is reported through `refused`, which says which field refused
// what and what it takes; a refused program write leaves the text as it was.

#include <QLineEdit>
#include <QValidator>
#include <string_view>

#include "core/number.hpp"

namespace brisane {

// A registered validation: by default the field rule validate_numbers; the
// temperature fields register the signed rule instead.
class NumericRule : public QValidator {
    Q_OBJECT
  public:
    using Rule = bool (*)(std::string_view text);
    explicit NumericRule(QObject* parent = nullptr, Rule rule = validate_numbers);
    // Accepts what the rule accepts; a text the rule refuses but that would pass with
    // its comma as the decimal point is accepted with the point in its place.
    State validate(QString& input, int& pos) const override;
    bool accepts(const QString& text) const;
    // The text of the last edit this rule refused, read once by the entry that
    // reports it.
    QString take_refused() const;

  private:
    Rule rule_;
    mutable QString refused_;
};

class NumericEntry : public QLineEdit {
    Q_OBJECT
  public:
    NumericEntry(NumericRule* rule, QWidget* parent = nullptr);

    // Program writes, as the entry's own edits: each passes the rule or is refused.
    // Returns whether the change was let through.
    bool write(const QString& text);
    bool insert_text(int position, const QString& text);
    bool delete_all();

    // The message for an edit from `before` to the refused `after`: what was
    // refused, in which field, and what the field takes.
    QString refusal_message(const QString& before, const QString& after) const;

  signals:
    // A keystroke, paste or drop the field did not take; already beeped.
    void refused(const QString& message);

  private:
    void guard(const QString& text);
    void report_refusal();
    const NumericRule* rule_;
    QString accepted_;
    bool reverting_ = false;
};

}  // namespace brisane
