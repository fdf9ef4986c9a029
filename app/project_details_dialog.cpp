/*
 * Builds one line edit per entry of kProjectDetailFields and reads them back by the same index, so
 * fields_ and that table must keep the same order and length.
 */
#include "app/project_details_dialog.hpp"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <limits>

#include "app/page_widgets.hpp"

namespace brisane {

ProjectDetailsDialog::ProjectDetailsDialog(const ProjectDetails& details, QWidget* parent)
    : QDialog(parent) {
    setObjectName("project_details_dialog");
    setWindowTitle("Project Details");
    auto* form = new QFormLayout(this);
    for (const ProjectDetailField& detail : kProjectDetailFields) {
        auto* field = new QLineEdit(QString::fromStdString(details.*detail.member), this);
        field->setObjectName(QString::fromUtf8(detail.key.data(), detail.key.size()));
        // Lifts the default limit of 32,767 characters, which would cut a longer text from a
        // project file.
        field->setMaxLength(std::numeric_limits<int>::max());
        field->setMinimumWidth(280);
        auto* label =
            new QLabel(QString::fromUtf8(detail.label.data(), detail.label.size()) + ":", this);
        label->setBuddy(field);
        form->addRow(label, field);
        fields_.push_back(field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("details_buttons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Starts from a default ProjectDetails, so a member without an entry in the table comes back with
// its default, not with the value given to the constructor.
ProjectDetails ProjectDetailsDialog::details() const {
    ProjectDetails details;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        details.*kProjectDetailFields[i].member = to_utf8(fields_[i]->text());
    return details;
}

// Null when no entry of the table has this key.
QLineEdit* ProjectDetailsDialog::field(std::string_view key) const {
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (kProjectDetailFields[i].key == key) return fields_[i];
    return nullptr;
}

}  // namespace brisane
