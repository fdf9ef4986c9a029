#pragma once
// A single-line entry whose every edit passes the numeric field rule: typed,
// deleted, pasted, undone, or written by the program. A refused edit leaves the
// text as it was, silently.

#include <QLineEdit>
#include <QValidator>

namespace brisane {

// The registered validation: accepts exactly what validate_numbers accepts.
class NumericRule : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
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
    QString accepted_;
    bool reverting_ = false;
};

}  // namespace brisane
