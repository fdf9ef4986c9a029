// Projects: a 10,000-room file opened and computed, and saved; the project report of
// 1,000 rooms and the process's peak memory while writing it; a file just under the
// size cap and the memory its project holds, per byte of the file.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/project_table.hpp"
#include "project/project_file.hpp"
#include "report/pdf_report.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brisane;

// Every key of each calculator, with texts as an engineer types them and as a
// spreadsheet pastes them (full double precision), varied from room to room.
ProjectRoom realistic_room(std::size_t i) {
    ProjectRoom room;
    const std::string n = std::to_string(i);
    room.space_tag = "Bldg " + std::to_string(i / 40 + 1) + " \u2013 Room " + n;
    auto set = [&room](std::size_t option, std::string text) { room.texts.set(option, text); };
    const std::string length = std::to_string(4 + static_cast<double>(i % 37) * 0.731);
    const std::string width = std::to_string(3 + static_cast<double>(i % 23) * 0.4172);
    if (i % 3 != 2) {
        room.calculator = Calculator::clean_agent;
        const auto& agent = AGENT_DATA[i % AGENT_DATA.size()];
        const auto f_class = FIRE_CLASSES[i % FIRE_CLASSES.size()];
        set(fm_opt::length, length);
        set(fm_opt::width, width);
        set(fm_opt::height, i % 2 ? "3.6" : "2.9500000000000002");
        set(fm_opt::agent, std::string(agent.name));
        set(fm_opt::f_class, std::string(f_class));
        set(fm_opt::temp, std::to_string(10 + static_cast<int>(i % 15)));
        set(fm_opt::altitude, std::to_string(static_cast<int>(i % 2400)));
        set(fm_opt::conc, default_concentration_text(agent.name, f_class));
        set(fm_opt::safety, i % 5 ? "10" : "12.5");
        set(fm_opt::max_temp, std::to_string(25 + static_cast<int>(i % 20)));
        set(fm_opt::occupied, i % 4 ? "true" : "false");
    } else {
        room.calculator = Calculator::co2;
        set(co2_opt::length, length);
        set(co2_opt::width, width);
        set(co2_opt::height, "4.25");
        set(co2_opt::hazard, std::string(CO2_HAZARD_LABELS[i % CO2_HAZARD_LABELS.size()]));
        set(co2_opt::area, std::to_string(static_cast<double>(i % 9) * 0.0731));
        set(co2_opt::opening_height, std::to_string(static_cast<double>(i % 11) * 0.377));
        set(co2_opt::occupied, "false");
    }
    return room;
}

Project realistic_project(std::size_t rooms) {
    Project project;
    project.name = "Harbour Data Centre \u2013 Phase 2";
    project.rooms.reserve(rooms);
    for (std::size_t i = 0; i < rooms; ++i) project.rooms.push_back(realistic_room(i));
    return project;
}

fs::path scratch(const std::string& name) {
    return fs::temp_directory_path() / ("bench_project_" + std::to_string(getpid()) + "_" + name);
}

double max_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs first, so that the peak resident size is the report's and not the larger
// projects' below.
void BM_ProjectReport1000Rooms(benchmark::State& state) {
    ProjectReportRequest request;
    request.project = realistic_project(1000);
    request.logo_path = (fs::path(BRISANE_SOURCE_DIR) / "assets" / "logo.png").string();
    request.clock = [] {
        std::tm time{};
        time.tm_year = 126;
        time.tm_mday = 1;
        return time;
    };
    const fs::path path = scratch("report.pdf");
    for (auto _ : state) {
        if (!write_project_report(path, request).ok()) state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.counters["peak_rss_MiB"] = max_rss_mib();
    fs::remove(path);
}
BENCHMARK(BM_ProjectReport1000Rooms)->Unit(benchmark::kMillisecond);

void BM_OpenAndCompute10000Rooms(benchmark::State& state) {
    const fs::path path = scratch("open.brisane");
    if (!save_project(path, realistic_project(10000)).ok()) state.SkipWithError("save failed");
    std::size_t failed = 0;
    for (auto _ : state) {
        const auto project = load_project(path);
        if (!project.ok()) {
            state.SkipWithError("open failed");
            break;
        }
        const ProjectResults results = compute_project(project.value());
        failed = results.totals.failed;
        benchmark::DoNotOptimize(results.totals.co2_mass);
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    state.counters["failed_rooms"] = static_cast<double>(failed);
    fs::remove(path);
}
BENCHMARK(BM_OpenAndCompute10000Rooms)->Unit(benchmark::kMillisecond);

void BM_Save10000Rooms(benchmark::State& state) {
    const Project project = realistic_project(10000);
    const fs::path path = scratch("save.brisane");
    for (auto _ : state) {
        if (!save_project(path, project).ok()) state.SkipWithError("save failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_Save10000Rooms)->Unit(benchmark::kMillisecond);

// Rooms as small as the writer makes them, as many as fit under the cap: the most
// rooms, and so the most memory per byte, a file can hold.
fs::path file_near_the_cap() {
    const fs::path path = scratch("cap.brisane");
    Project project;
    ProjectRoom room;
    room.calculator = Calculator::co2;
    project.rooms.push_back(room);
    const std::size_t per_room = project_file_text(project).size() - project_file_text({}).size();
    project.rooms.assign(kMaxProjectFileBytes / (per_room + 2) - 16, room);
    if (!save_project(path, project).ok()) return {};
    return path;
}

std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Run alone (--benchmark_filter=NearTheCap) for its peak_rss_MiB to be its own.
void BM_OpenAFileNearTheCap(benchmark::State& state) {
    const fs::path path = file_near_the_cap();
    if (path.empty()) state.SkipWithError("save failed");
    const double bytes = static_cast<double>(fs::file_size(path));
    double held = 0;
    std::size_t rooms = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        const auto project = load_project(path);
        if (!project.ok()) {
            state.SkipWithError(project.message().c_str());
            break;
        }
        held = static_cast<double>(heap_in_use() - before);
        rooms = project.value().rooms.size();
    }
    state.counters["bytes"] = bytes;
    state.counters["rooms"] = static_cast<double>(rooms);
    state.counters["held_per_file_byte"] = held / bytes;
    state.counters["peak_rss_MiB"] = max_rss_mib();
    fs::remove(path);
}
BENCHMARK(BM_OpenAFileNearTheCap)->Unit(benchmark::kMillisecond)->Iterations(3);

// What the window's worker does with such a file: read it and compute the table's figures
// of every room, which the window keeps beside the project.
void BM_OpenAFileNearTheCapForTheWindow(benchmark::State& state) {
    const fs::path path = file_near_the_cap();
    if (path.empty()) state.SkipWithError("save failed");
    const double bytes = static_cast<double>(fs::file_size(path));
    double held = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        const auto project = load_project(path);
        if (!project.ok()) {
            state.SkipWithError(project.message().c_str());
            break;
        }
        const std::vector<RoomRow> rows = compute_room_rows(project.value().rooms, project.value().units);
        held = static_cast<double>(heap_in_use() - before);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["bytes"] = bytes;
    state.counters["held_per_file_byte"] = held / bytes;
    state.counters["peak_rss_MiB"] = max_rss_mib();
    fs::remove(path);
}
BENCHMARK(BM_OpenAFileNearTheCapForTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
