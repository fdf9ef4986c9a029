/*
 * Holds the undo steps as pairs of closures or of names, and folds successive renames into one
 * step.
 */
#include "app/project_commands.hpp"

namespace brisane {

ProjectEdit::ProjectEdit(const QString& text, std::function<void()> redo,
                         std::function<void()> undo)
    : QUndoCommand(text), redo_(std::move(redo)), undo_(std::move(undo)) {}

RenameProject::RenameProject(std::string before, std::string after, Apply apply)
    : QUndoCommand("Rename Project"),
      before_(std::move(before)),
      after_(std::move(after)),
      apply_(std::move(apply)) {}

bool RenameProject::mergeWith(const QUndoCommand* other) {
    // The cast holds because QUndoStack offers a merge only between commands with the same id().
    after_ = static_cast<const RenameProject*>(other)->after_;
    // Typed and taken back: nothing is left to undo.
    setObsolete(before_ == after_);
    return true;
}

}  // namespace brisane
