// A batch of a million mixed rooms through the batch command on one core: rooms
// per second (items_per_second, the target is 500,000/s or more) and the peak
// resident memory before and after, which must not grow with the input's length.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

#include "tools/brisane_calc/batch.hpp"

namespace {

// The kinds of line a real batch holds: mostly good rooms, some refused ones.
constexpr std::array<std::string_view, 10> kLines = {
    R"({"calculator":"clean-agent","length":"10","width":"8","height":"3"})",
    R"({"calculator":"co2","length":"10","width":"8","height":"3","area":"0.5","opening_height":"1.2"})",
    R"j({"calculator":"clean-agent","agent":"FK-5-1-12 (Novec 1230)","class":"Class B","length":"5","width":"4","height":"3","altitude":"1000","safety":"7"})j",
    R"({"calculator":"co2","hazard":"Electrical (Gen) < 56.6m\u00b3","length":"5","width":"4","height":"3","area":"0.2","opening_height":"2.5"})",
    R"({"calculator":"clean-agent","agent":"HFC-125","class":"Class C","length":"12.5","width":"7.25","height":"3.1","temp":"15","conc":"9.5"})",
    R"j({"calculator":"co2","hazard":"Record Storage (Bulk Paper)","length":"3","width":"3","height":"5"})j",
    R"({"calculator":"clean-agent","length":"10","width":"0","height":"3"})",
    R"({"calculator":"co2","length":"-5","width":"8","height":"3"})",
    R"({"calculator":"clean-agent","length":"10","width":"8","height":3})",
    R"({"calculator":"co2","length":"4","width":"4","height":"2.8","area":"1.5","opening_height":"0.3"})",
};

// Produces `rooms` lines cycling through kLines without holding them all.
class RoomSource : public std::streambuf {
  public:
    explicit RoomSource(std::size_t rooms) : remaining_(rooms) {}

  protected:
    int_type underflow() override {
        buffer_.clear();
        while (remaining_ > 0 && buffer_.size() < 60 * 1024) {
            buffer_ += kLines[next_++ % kLines.size()];
            buffer_ += '\n';
            --remaining_;
        }
        if (buffer_.empty()) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(buffer_[0]);
    }

  private:
    std::size_t remaining_;
    std::size_t next_ = 0;
    std::string buffer_;
};

// Counts the answer lines and drops them.
class LineCounter : public std::streambuf {
  public:
    std::size_t lines = 0;

  protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (const char* p = s; (p = static_cast<const char*>(std::memchr(p, '\n', s + n - p)));
             ++p)
            ++lines;
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == '\n') ++lines;
        return c;
    }
};

double max_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
}

void BM_batch_rooms(benchmark::State& state) {
    const auto rooms = static_cast<std::size_t>(state.range(0));
    const double rss_before = max_rss_kib();
    for (auto _ : state) {
        RoomSource source(rooms);
        std::istream in(&source);
        LineCounter counter;
        std::ostream out(&counter);
        std::ostringstream err;
        const int code = brisane::cli::run_batch(in, out, err);
        if (code != 0 || counter.lines != rooms) state.SkipWithError("lost or failed lines");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rooms));
    state.counters["max_rss_before_KiB"] = rss_before;
    state.counters["max_rss_after_KiB"] = max_rss_kib();
}
BENCHMARK(BM_batch_rooms)
    ->Arg(1'000'000)
    ->Arg(4'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// One line of `length` digits in a room, then a good room, made on the fly.
class GiganticLine : public std::streambuf {
  public:
    explicit GiganticLine(std::size_t length) : digits_left_(length) {}

  protected:
    int_type underflow() override {
        buffer_.clear();
        if (!started_) {
            buffer_ = R"({"calculator":"co2","length":")";
            started_ = true;
        } else if (digits_left_ > 0) {
            const std::size_t n = std::min<std::size_t>(digits_left_, 64 * 1024);
            buffer_.assign(n, '7');
            digits_left_ -= n;
        } else if (!finished_) {
            buffer_ = "\"}\n" + std::string(kLines[0]) + "\n";
            finished_ = true;
        }
        if (buffer_.empty()) return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + buffer_.size());
        return traits_type::to_int_type(buffer_[0]);
    }

  private:
    std::size_t digits_left_;
    bool started_ = false;
    bool finished_ = false;
    std::string buffer_;
};

// The worst single line: a gigantic one, refused at the cap without being kept.
void BM_batch_gigantic_line(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const double rss_before = max_rss_kib();
    for (auto _ : state) {
        GiganticLine source(length);
        std::istream in(&source);
        LineCounter counter;
        std::ostream out(&counter);
        std::ostringstream err;
        brisane::cli::run_batch(in, out, err);
        if (counter.lines != 2) state.SkipWithError("lost lines");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * length));
    state.counters["max_rss_before_KiB"] = rss_before;
    state.counters["max_rss_after_KiB"] = max_rss_kib();
}
BENCHMARK(BM_batch_gigantic_line)->Arg(1 << 30)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
