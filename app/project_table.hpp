#pragma once
// The project page's table: one row a room, its figures computed once when the room
// changes and kept, so that a project of half a million rooms scrolls and totals
// without computing its rooms again. Only the rows on view make texts.

#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "project/project.hpp"

namespace brisane {

// What the table and the totals need of a computed room: a few numbers, not the
// result record with its texts.
struct RoomRow {
    double volume = 0;     // m³
    double mass = 0;       // kg
    double cylinders = 0;  // CO2 rooms only
    // With NFPA 12's minimums; CO2 rooms only.
    double design_mass = 0;
    double design_cylinders = 0;
    // AGENT_DATA position of a clean agent room; AGENT_DATA.size() for a CO2 room.
    std::uint8_t agent = 0;
    bool computed = false;
    // The most serious design check: 0 none, else its CheckLevel + 1.
    std::uint8_t worst_check = 0;
};

// Safe on any thread: it touches nothing but the room.
// The rooms' figures are typed in `units`; the rows hold SI figures.
RoomRow compute_room_row(const ProjectRoom& room, UnitSystem units);
std::vector<RoomRow> compute_room_rows(const std::vector<ProjectRoom>& rooms, UnitSystem units);

class ProjectTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { number, tag, calculator, hazard, volume, total, cylinders, checks, column_count };

    // `project` must outlive the model; every change to its rooms is told to the model
    // through the calls below, made after the change.
    ProjectTableModel(const Project& project, QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The whole project anew; `rows` computed elsewhere (a worker) when given.
    void reset(std::vector<RoomRow> rows);
    void reset();
    void room_inserted(int row);
    void room_removed(int row);
    void room_changed(int row);
    void rooms_swapped(int a, int b);
    // Many rows at once, each list ascending: positions before the removal, and after
    // the insertion.
    void rooms_removed(const std::vector<int>& rows);
    void rooms_inserted(const std::vector<int>& rows);

    ProjectTotals totals() const;

  private:
    QVariant display(const ProjectRoom& room, const RoomRow& row, int index, int column) const;

    const Project& project_;
    std::vector<RoomRow> rows_;
};

}  // namespace brisane
