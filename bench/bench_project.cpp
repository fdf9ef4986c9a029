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
#include "bench/realistic_project.hpp"
#include "project/project_file.hpp"
#include "report/pdf_report.hpp"

namespace {

namespace fs = std::filesystem;
using namespace brisane;
using namespace brisane::bench;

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
