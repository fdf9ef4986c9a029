// The PDF report: one page from summary to closed file, and the memory of many exports.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "clean_agent/clean_agent_calc.hpp"
#include "report/pdf_report.hpp"

namespace {

namespace fs = std::filesystem;

brisane::ReportRequest one_page_request() {
    const auto result = brisane::compute_fm_quantity(
        {"HFC-227ea (FM-200)", "Class A", "10", "8", "3", "20", "0", "6.70", "10"});
    brisane::ReportRequest request;
    request.system_type = "Clean Agent";
    if (result.ok())
        request.calculation =
            brisane::make_calculation_record(brisane::Calculator::clean_agent, {}, *result, {});
    request.space_tag = "Server Room <1> & Archive";
    request.project_name = "Harbour Tower";
    request.logo_path = (fs::path(BRISANE_SOURCE_DIR) / "assets" / "logo.png").string();
    request.clock = [] {
        std::tm time{};
        time.tm_year = 126;
        time.tm_mday = 1;
        return time;
    };
    return request;
}

fs::path target() {
    return fs::temp_directory_path() / ("bench_report_" + std::to_string(getpid()) + ".pdf");
}

double max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void BM_OnePageReport(benchmark::State& state) {
    const brisane::ReportRequest request = one_page_request();
    const fs::path path = target();
    for (auto _ : state) {
        if (!brisane::write_report(path, request).ok()) state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_OnePageReport)->Unit(benchmark::kMillisecond);

// The same page with an Arabic project name and a Russian space tag: DejaVu Sans loaded,
// shaped and embedded in every export.
void BM_OnePageReportInArabicAndRussian(benchmark::State& state) {
    brisane::ReportRequest request = one_page_request();
    request.project_name = "مشروع برج الميناء";
    request.space_tag = "Серверная комната №1";
    const fs::path path = target();
    for (auto _ : state) {
        if (!brisane::write_report(path, request).ok()) state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_OnePageReportInArabicAndRussian)->Unit(benchmark::kMillisecond);

// A space tag with no blank to break at, of 100,000 and 1,000,000 characters: every line
// ends inside the one word, and the search for a blank must stay within that line.
void BM_TagWithoutBlanks(benchmark::State& state) {
    brisane::ReportRequest request = one_page_request();
    request.space_tag.assign(static_cast<std::size_t>(state.range(0)), 'x');
    const fs::path path = target();
    for (auto _ : state) {
        if (!brisane::write_report(path, request).ok()) state.SkipWithError("export failed");
    }
    state.counters["bytes"] = static_cast<double>(fs::file_size(path));
    fs::remove(path);
}
BENCHMARK(BM_TagWithoutBlanks)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same for a tag outside WinAnsi (Cyrillic), which the Unicode font sets.
void BM_CyrillicTagWithoutBlanks(benchmark::State& state) {
    brisane::ReportRequest request = one_page_request();
    request.space_tag.clear();
    for (std::int64_t i = 0; i < state.range(0); ++i) request.space_tag += "\u0436";
    const fs::path path = target();
    for (auto _ : state) {
        if (!brisane::write_report(path, request).ok()) state.SkipWithError("export failed");
    }
    fs::remove(path);
}
BENCHMARK(BM_CyrillicTagWithoutBlanks)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Peak resident size after a warm-up and after a further 1000 exports: equal when
// nothing is kept or leaked between exports.
void BM_MemoryOverRepeatedExports(benchmark::State& state) {
    const brisane::ReportRequest request = one_page_request();
    const fs::path path = target();
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) brisane::write_report(path, request);
        const double before = max_rss_kib();
        for (int i = 0; i < 1000; ++i) brisane::write_report(path, request);
        const double after = max_rss_kib();
        state.counters["max_rss_before_KiB"] = before;
        state.counters["max_rss_after_KiB"] = after;
        state.counters["growth_KiB"] = after - before;
    }
    fs::remove(path);
}
BENCHMARK(BM_MemoryOverRepeatedExports)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
