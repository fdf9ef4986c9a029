// "Update Now" on a large signed package from the loopback TLS server, through the
// real window, set against `curl` fetching the same file in the same run.
// Reports the download's throughput (press to full bar), the rise of peak memory,
// and the longest the UI thread went without turning while progress closures
// poured in; then the time to the hand-over (verification and unpacking).
//
// usage: bench_update_stream [MEGABYTES]   (default 200; run offscreen)
#include <unistd.h>
#include <zip.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/brisane_app.hpp"
#include "tests/support/fake_services.hpp"
#include "tests/update/tls_server.hpp"
#include "tools/brisane_release/release.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Peak resident set size in KiB since the last reset.
long peak_rss_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void reset_peak_rss() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void write_random_file(const fs::path& file, std::size_t megabytes) {
    std::ofstream out(file, std::ios::binary);
    std::mt19937_64 gen(42);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    for (std::size_t i = 0; i < megabytes; ++i) {
        for (auto& word : block) word = gen();
        out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
}

// An installation package whose executable is `megabytes` of incompressible data, with the
// stand-in that hands over the next update.
bool write_package(const fs::path& zip_file, const fs::path& payload) {
    int error = 0;
    zip_t* archive = zip_open(zip_file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    zip_source_t* source = zip_source_file(archive, payload.c_str(), 0, -1);
    const zip_int64_t index = zip_file_add(archive, "Brisane.exe", source, 0);
    zip_set_file_compression(archive, index, ZIP_CM_STORE, 0);
    static const char kStandin[] = "stand-in";
    zip_source_t* standin = zip_source_buffer(archive, kStandin, sizeof kStandin - 1, 0);
    zip_file_add(archive, "_internal/brisane-cmd", standin, 0);
    return zip_close(archive) == 0;
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

struct Round {
    double download_seconds = 0;
    double handover_seconds = 0;
    long rss_rise_kib = 0;
    qint64 longest_gap_ms = 0;
    std::string failure;
};

Round update_through_window(brisane::testing::TlsServer& server, const std::string& key_b64,
                            const fs::path& install) {
    brisane::testing::FakeWorld world;
    world.handover_starts = false;  // measure up to the hand-over; the program stays
    brisane::Services services = world.services();
    services.update = {server.url("/version.json"), key_b64, server.ca_file()};
    brisane::brisaneApp window(services);
    window.show();
    auto* const update_btn = window.findChild<QPushButton*>("update_btn");
    Round round;
    QElapsedTimer wait;
    wait.start();
    while (!update_btn->isVisible() && wait.elapsed() < 15000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!update_btn->isVisible()) {
        round.failure = "no offer";
        return round;
    }
    fs::current_path(install);
    fs::remove(install / "update.zip");
    fs::remove_all(install / "temp_update");
    ::sync();

    QElapsedTimer since_tick;
    QTimer ticker;  // stands in for the user's input: it must keep turning
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        round.longest_gap_ms = std::max(round.longest_gap_ms, since_tick.restart());
    });
    reset_peak_rss();
    const long rss_before = peak_rss_kib();
    const auto start = Clock::now();
    since_tick.start();
    ticker.start(5);
    update_btn->click();
    bool full = false;
    // Sleeps until the next event, as the window's own loop does. QCoreApplication's
    // processEvents with a time drops WaitForMoreEvents and would spin here, taking from
    // the download a share of the processor that the window never takes.
    QEventLoop events;
    while (world.handovers.empty() && world.dialogs->shown.empty()) {
        events.processEvents(QEventLoop::WaitForMoreEvents);
        const auto* bar = window.findChild<QProgressBar*>("upd_progress");
        if (!full && bar != nullptr && bar->value() == bar->maximum()) {
            full = true;
            round.download_seconds = seconds(Clock::now() - start);
        }
    }
    round.handover_seconds = seconds(Clock::now() - start);
    ticker.stop();
    round.rss_rise_kib = peak_rss_kib() - rss_before;
    // Only a failure before the hand-over counts: the one that is not started says so too.
    if (world.handovers.empty()) round.failure = world.dialogs->shown[0].text;
    return round;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// `curl` fetching the package into `out`, timed by curl itself from the start of
// the request to the last byte written. Timing the command from outside would also
// charge curl for starting a shell and loading libcurl with all its libraries,
// which the window, whose libraries are all loaded at start, never pays.
std::optional<double> curl_transfer_seconds(brisane::testing::TlsServer& server,
                                            const fs::path& out) {
    fs::remove(out);
    ::sync();
    const std::string command = "curl -s -w '%{time_total}' --cacert '" + server.ca_file() +
                                "' -o '" + out.string() + "' '" + server.url("/p.zip") + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    double seconds = 0;
    const bool read = std::fscanf(pipe, "%lf", &seconds) == 1;
    if (::pclose(pipe) != 0 || !read) return std::nullopt;
    fs::remove(out);
    ::sync();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const std::size_t megabytes = argc > 1 ? std::stoul(argv[1]) : 200;
    const fs::path dir = fs::temp_directory_path() / ("brisane-bench-" + std::to_string(getpid()));
    const fs::path install = dir / "install";
    fs::create_directories(install / "_internal");
    std::ofstream(install / "Brisane.exe") << "old";
    write_random_file(dir / "payload.bin", megabytes);
    if (!write_package(dir / "package.zip", dir / "payload.bin")) return 1;
    fs::remove(dir / "payload.bin");

    const auto key = *brisane::release::SigningKey::generate();
    brisane::testing::TlsServer server;
    brisane::testing::CannedResponse package;
    package.body_file = dir / "package.zip";
    server.set("/p.zip", package);
    const auto facts = *brisane::release::measure_package(dir / "package.zip");
    brisane::testing::CannedResponse manifest;
    manifest.body = *brisane::release::make_manifest(facts, "1.0.2", server.url("/p.zip"), key);
    server.set("/version.json", manifest);

    // The machine may be busy with other work: alternate the two and take the median.
    constexpr int kRounds = 5;
    std::vector<double> curl_times, window_times, ratios, handover_times;
    long worst_rss = 0;
    qint64 worst_gap = 0;
    for (int i = 0; i < kRounds; ++i) {
        const auto curl_time = curl_transfer_seconds(server, dir / "curl.out");
        if (!curl_time) return 1;
        const Round round = update_through_window(server, key.public_key_b64(), install);
        if (!round.failure.empty()) {
            std::printf("update failed: %s\n", round.failure.c_str());
            return 1;
        }
        std::printf("round %d: curl %.3f s, Update Now to full %.3f s, ratio %.2f\n", i + 1,
                    *curl_time, round.download_seconds, *curl_time / round.download_seconds);
        curl_times.push_back(*curl_time);
        window_times.push_back(round.download_seconds);
        ratios.push_back(*curl_time / round.download_seconds);
        handover_times.push_back(round.handover_seconds);
        worst_rss = std::max(worst_rss, round.rss_rise_kib);
        worst_gap = std::max(worst_gap, round.longest_gap_ms);
    }

    const double mb = static_cast<double>(facts.size) / (1 << 20);
    const double curl_seconds = median(curl_times);
    const double window_seconds = median(window_times);
    const double ratio = median(ratios);
    std::printf("package             %.0f MiB, median of %d alternating rounds\n", mb, kRounds);
    std::printf("curl                %.2f s  %.0f MiB/s (its own transfer time)\n", curl_seconds,
                mb / curl_seconds);
    std::printf("Update Now to full  %.2f s  %.0f MiB/s\n", window_seconds, mb / window_seconds);
    std::printf("ratio to curl       %.2f median of the rounds' ratios (target >= 0.70)\n", ratio);
    std::printf("to the hand-over    %.2f s (verified and unpacked)\n", median(handover_times));
    std::printf("peak memory rise    %.1f MiB worst round (target < 16)\n", worst_rss / 1024.0);
    std::printf("longest UI gap      %lld ms worst round (timer every 5 ms)\n",
                static_cast<long long>(worst_gap));
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(dir);
    const bool met = ratio >= 0.7 && worst_rss < 16 * 1024;
    return met ? 0 : 2;
}
