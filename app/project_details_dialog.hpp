#pragma once
// The "Project Details" dialog: the numbers and names a design document carries, one
// field each, in the order the report prints them.

#include <QDialog>
#include <vector>

#include "project/project.hpp"

class QLineEdit;

namespace brisane {

class ProjectDetailsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ProjectDetailsDialog(const ProjectDetails& details, QWidget* parent = nullptr);
    // The fields' texts as they are now.
    ProjectDetails details() const;
    // One a detail, named by its key in the project file ("project_no", ...).
    QLineEdit* field(std::string_view key) const;

  private:
    std::vector<QLineEdit*> fields_;
};

}  // namespace brisane
