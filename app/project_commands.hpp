#pragma once
// The steps of the project's undo stack. Each runs its change through the window's
// project methods, so that the table, the totals and the pages' ties follow.

#include <QUndoCommand>
#include <functional>
#include <string>

namespace brisane {

// A change and its inverse.
class ProjectEdit : public QUndoCommand {
  public:
    ProjectEdit(const QString& text, std::function<void()> redo, std::function<void()> undo);
    void redo() override { redo_(); }
    void undo() override { undo_(); }

  private:
    std::function<void()> redo_;
    std::function<void()> undo_;
};

// The project name typed letter by letter: one step for the whole word.
class RenameProject : public QUndoCommand {
  public:
    using Apply = std::function<void(const std::string&)>;
    RenameProject(std::string before, std::string after, Apply apply);
    void redo() override { apply_(after_); }
    void undo() override { apply_(before_); }
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override;

  private:
    std::string before_;
    std::string after_;
    Apply apply_;
};

}  // namespace brisane
