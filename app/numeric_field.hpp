#pragma once
// A single-line entry whose every edit passes the numeric field rule: typed,
// deleted, pasted, undone, or written by the program. A refused edit leaves the
// text as it was, silently.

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
    State validate(QString& input, int& pos) const override;
    bool accepts(const QString& text) const;

private:
    Rule rule_;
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

private:
    void guard(const QString& text);
    const NumericRule* rule_;
    QString accepted_;
    bool reverting_ = false;
};

}  // namespace brisane
