/*
 * Keeps one row of computed SI figures for each room and serves the table's cells, headings and
 * totals from those rows. compute_room_row() makes a row from a room; the change calls store such
 * rows and tell the views what moved. Texts are made on request in data() and display(), from the
 * stored row and the project's room at the same position. So rows_ and the project's rooms must
 * keep the same order and length whenever a view asks. Failed rooms keep their row too, so that
 * positions still match.
 */
#include "app/project_table.hpp"

#include <QBrush>

#include "app/page_widgets.hpp"
#include "core/number.hpp"

namespace brisane {
namespace {

QString from_utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A name not in the table gives the table's size, one past its last position, which is no clean
// agent to totals(). The narrow type holds that value as long as the table has at most 255
// entries.
std::uint8_t agent_position(std::string_view agent) {
    for (std::size_t i = 0; i < AGENT_DATA.size(); ++i)
        if (AGENT_DATA[i].name == agent) return static_cast<std::uint8_t>(i);
    return static_cast<std::uint8_t>(AGENT_DATA.size());
}

bool is_number_column(int column) {
    using C = ProjectTableModel::Column;
    return column == C::number || column == C::volume || column == C::total ||
           column == C::cylinders;
}

}  // namespace

RoomRow compute_room_row(const ProjectRoom& room, UnitSystem units) {
    RoomRow row;
    // Set before the room is computed, because the default of 0 would name the first agent even
    // for a room that fails.
    row.agent = static_cast<std::uint8_t>(AGENT_DATA.size());
    const auto record = compute_room(room, units);
    if (!record) return row;
    row.computed = true;
    const RoomFigures figures = room_figures(record.value());
    row.volume = figures.volume;
    row.mass = figures.mass;
    row.cylinders = figures.cylinders.value_or(0);
    row.design_mass = figures.design_mass;
    row.design_cylinders = figures.design_cylinders.value_or(0);
    if (room.calculator == Calculator::clean_agent) row.agent = agent_position(figures.system);
    // The level is stored one higher so that 0 can stand for no check: a level of value 0 is kept
    // as 1, and display() and data() take the 1 off again.
    if (const auto checks = room_design_checks(room, record.value(), units))
        if (const auto worst = worst_level(checks.value()))
            row.worst_check = static_cast<std::uint8_t>(static_cast<int>(*worst) + 1);
    return row;
}

std::vector<RoomRow> compute_room_rows(const std::vector<ProjectRoom>& rooms, UnitSystem units) {
    std::vector<RoomRow> rows;
    rows.reserve(rooms.size());
    for (const ProjectRoom& room : rooms) rows.push_back(compute_room_row(room, units));
    return rows;
}

ProjectTableModel::ProjectTableModel(const Project& project, QObject* parent)
    : QAbstractTableModel(parent), project_(project) {
    // Computes all rooms the project holds at this moment, so the model can be shown without a
    // further call.
    reset();
}

int ProjectTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ProjectTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column_count;
}

QVariant ProjectTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    // In the order of Column, whose values index this array; a new column needs its title at the
    // same place.
    static const char* const titles[] = {"No.", "Space Tag", "Calculator", "Agent / Hazard",
                                         "Vol.", "Total", "Cyl.", "Checks"};
    // The units are read at each call, so the headings follow a switch of units. Only the pointer
    // is passed on, so the symbol must end with a null character.
    const auto unit = [this](Quantity quantity) {
        return QString::fromUtf8(unit_symbol(quantity, project_.units).data());
    };
    if (role == Qt::DisplayRole && section == volume)
        return QString(titles[section]) + " (" + unit(Quantity::volume) + ")";
    if (role == Qt::DisplayRole && section == total)
        return QString(titles[section]) + " (" + unit(Quantity::mass) + ")";
    if (role == Qt::DisplayRole) return QString::fromUtf8(titles[section]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (is_number_column(section) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

QVariant ProjectTableModel::data(const QModelIndex& index, int role) const {
    // The bound is that of rows_, and the same position is then read in the project's rooms
    // without a further test.
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const auto i = static_cast<std::size_t>(index.row());
    const ProjectRoom& room = project_.rooms[i];
    const RoomRow& row = rows_[i];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            return display(room, row, index.row(), column);
        case Qt::ToolTipRole:
            // The row keeps only that the room failed, not why, so the room is computed again here
            // to get the message.
            if (column == total && !row.computed) return from_utf8(compute_room(room, project_.units).message());
            // Whole, where the column cuts it short.
            return display(room, row, index.row(), column);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (is_number_column(column) ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::ForegroundRole:
            // The test for 0 must come first, as 0 less 1 is no check level.
            if (column == checks && row.worst_check != 0)
                return QBrush(level_colour(static_cast<CheckLevel>(row.worst_check - 1)));
            return {};
        default:
            return {};
    }
}

QVariant ProjectTableModel::display(const ProjectRoom& room, const RoomRow& row, int index,
                                    int column) const {
    switch (column) {
        case number:
            return QString::number(index + 1);
        case tag:
            return from_utf8(room.space_tag);
        case calculator:
            return from_utf8(system_type(room.calculator));
        case hazard: {
            // These figures are taken from the room alone, not from a computed record, so this
            // cell is filled for a failed room too.
            const RoomFigures figures = requested_figures(room);
            if (room.calculator == Calculator::co2) return from_utf8(figures.hazard);
            return from_utf8(figures.system) + ", " + from_utf8(figures.hazard);
        }
        case volume:
            // The stored figure is in SI and is converted only for showing. A failed room is blank
            // here and says so in the total's column.
            return row.computed ? from_utf8(format_fixed(
                                      from_si(Quantity::volume, project_.units, row.volume), 2))
                                : QString();
        case total:
            return row.computed ? from_utf8(format_fixed(
                                      from_si(Quantity::mass, project_.units, row.mass), 2))
                                : QString("failed");
        case cylinders:
            if (!row.computed || room.calculator != Calculator::co2) return QString();
            return from_utf8(format_whole(row.cylinders));
        case checks:
            if (row.worst_check == 0) return QString();
            return from_utf8(level_word(static_cast<CheckLevel>(row.worst_check - 1)));
        default:
            return {};
    }
}

// `rows` must hold one entry for each room, in the project's order; nothing here checks it. A
// reset makes the views drop their selection and current cell.
void ProjectTableModel::reset(std::vector<RoomRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ProjectTableModel::reset() {
    reset(compute_room_rows(project_.rooms, project_.units));
}

// The project already holds the new room at `row`, while rows_ does not yet. Inserting at 2 into
// four rows moves the old rows 2 and 3 to 3 and 4, and the numbers of rows 2 to 4 are then
// announced as changed.
void ProjectTableModel::room_inserted(int row) {
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row,
                 compute_room_row(project_.rooms[static_cast<std::size_t>(row)], project_.units));
    endInsertRows();
    // The numbers of the rooms after it move on.
    emit dataChanged(index(row, number), index(rowCount() - 1, number));
}

void ProjectTableModel::room_removed(int row) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    // When the last row was taken there is nothing to renumber: taking row 3 of four leaves three
    // rows, and a range from 3 to 2 would be invalid.
    if (row < rowCount()) emit dataChanged(index(row, number), index(rowCount() - 1, number));
}

void ProjectTableModel::room_changed(int row) {
    rows_[static_cast<std::size_t>(row)] =
        compute_room_row(project_.rooms[static_cast<std::size_t>(row)], project_.units);
    emit dataChanged(index(row, 0), index(row, column_count - 1));
}

void ProjectTableModel::rooms_swapped(int a, int b) {
    std::swap(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)]);
    // Each of the two rows is announced by itself, since those between them have not changed.
    for (int row : {a, b}) emit dataChanged(index(row, 0), index(row, column_count - 1));
}

// Closes the gaps in one pass instead of moving the tail for each removed row. With `rows` 1 and 3
// of five, rows 0, 2 and 4 land at 0, 1 and 2, and the size becomes 3. `next` only moves forward,
// so a list out of order would leave rows in place that should go.
void ProjectTableModel::rooms_removed(const std::vector<int>& rows) {
    beginResetModel();
    std::size_t next = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
            ++next;
            continue;
        }
        rows_[kept++] = rows_[i];
    }
    rows_.resize(kept);
    endResetModel();
}

// Merges the kept rows with newly computed ones in the project's order. With `rows` 1 and 3 and
// three kept rows A, B and C, the result is A, new, B, new, C. The kept and inserted rows together
// must be as many as the project's rooms, or `old` would run past the end.
void ProjectTableModel::rooms_inserted(const std::vector<int>& rows) {
    beginResetModel();
    std::vector<RoomRow> merged;
    merged.reserve(project_.rooms.size());
    std::size_t next = 0;
    std::size_t old = 0;
    for (std::size_t i = 0; i < project_.rooms.size(); ++i) {
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
            merged.push_back(compute_room_row(project_.rooms[i], project_.units));
            ++next;
        } else {
            merged.push_back(rows_[old++]);
        }
    }
    rows_ = std::move(merged);
    endResetModel();
}

// Adds up stored figures only, in SI. A failed room counts among the rooms and the failed ones but
// adds no mass or cylinders.
ProjectTotals ProjectTableModel::totals() const {
    ProjectTotals totals;
    for (const RoomRow& row : rows_) {
        ++totals.rooms;
        if (!row.computed) {
            ++totals.failed;
        } else if (row.agent < AGENT_DATA.size()) {
            totals.agent_mass[row.agent] += row.mass;
            ++totals.agent_rooms[row.agent];
        } else {
            totals.co2_mass += row.mass;
            totals.co2_cylinders += row.cylinders;
            totals.co2_design_mass += row.design_mass;
            totals.co2_design_cylinders += row.design_cylinders;
            ++totals.co2_rooms;
        }
    }
    return totals;
}

}  // namespace brisane
