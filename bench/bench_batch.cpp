// brisane-calc batch on a file like a user's: every key given, dimensions with
// four decimals ("12.3456"), both calculators, about one line in twenty refused,
// read from a real file. Figures: rooms per second (items_per_second; the target
// is 500,000/s or more on one core) and the peak resident memory before and
// after, which must not grow with the file's length. A gigantic line shows the
// worst single line.
//
// `bench_batch --write-rooms=FILE [--rooms=N]` only writes such a file, so that
// the program itself can be timed on it (tools/bench_batch.sh).

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "core/text_writer.hpp"
#include "project/rooms.hpp"
#include "tools/brisane_calc/batch.hpp"

namespace {

constexpr std::array<std::string_view, 3> kAgents = {"HFC-227ea (FM-200)", "FK-5-1-12 (Novec 1230)",
                                                     "HFC-125"};
constexpr std::array<std::string_view, 3> kClasses = {"Class A", "Class B", "Class C"};
// As JSON texts: writers differ in whether they escape the superscript three.
constexpr std::array<std::string_view, 6> kHazards = {
    "Surface Fire",
    "Electrical (Gen) < 56.6m\u00B3",
    "Electrical (Gen) > 56.6m\\u00b3",
    "Record Storage (Bulk Paper)",
    "Fur Storage / Dust Collectors",
    "Surface Fire",
};
// The occupancy switch, as a script writes it: mostly occupied rooms.
constexpr std::array<std::string_view, 3> kSwitches = {"true", "true", "false"};
// What a user's file gets wrong now and then, each refused by a different check.
constexpr std::array<std::string_view, 5> kBadDimensions = {"", "12,5", "-3.2500", "0", "abc"};

// Lines as a spreadsheet export or a script writes them, from a fixed seed.
class UserRooms {
  public:
    std::string next() {
        // One in twenty refused: a zero dimension is refused by the clean agent only.
        const bool refused = chance(0.0556);
        std::string line = chance(0.5) ? clean_agent_room() : co2_room();
        if (refused) spoil_a_dimension(line);
        return line;
    }

  private:
    bool chance(double p) { return std::uniform_real_distribution<>(0, 1)(random_) < p; }
    template <typename Table>
    std::string_view pick(const Table& table) {
        return table[std::uniform_int_distribution<std::size_t>(0, table.size() - 1)(random_)];
    }
    std::string number(double low, double high, int decimals) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*f", decimals,
                      std::uniform_real_distribution<>(low, high)(random_));
        return text;
    }
    static void add(std::string& line, std::string_view key, std::string_view value) {
        line += line.empty() ? "{\"" : ",\"";
        line += key;
        line += "\":\"";
        line += value;
        line += '"';
    }
    std::string clean_agent_room() {
        std::string line;
        add(line, "calculator", "clean-agent");
        add(line, "agent", pick(kAgents));
        add(line, "class", pick(kClasses));
        add(line, "length", number(1, 60, 4));
        add(line, "width", number(1, 40, 4));
        add(line, "height", number(2, 8, 4));
        add(line, "temp", number(0, 40, 4));
        add(line, "altitude", number(0, 2500, 1));
        add(line, "conc", number(4, 12, 2));
        add(line, "safety", number(0, 20, 2));
        add(line, "max_temp", number(25, 60, 1));
        add(line, "occupied", pick(kSwitches));
        return line + "}";
    }
    std::string co2_room() {
        std::string line;
        add(line, "calculator", "co2");
        add(line, "hazard", pick(kHazards));
        add(line, "length", number(1, 60, 4));
        add(line, "width", number(1, 40, 4));
        add(line, "height", number(2, 8, 4));
        add(line, "area", number(0, 3, 4));
        add(line, "opening_height", number(0, 6, 4));
        add(line, "occupied", pick(kSwitches));
        return line + "}";
    }
    void spoil_a_dimension(std::string& line) {
        const std::string key =
            "\"" + std::string(pick(std::array{"length", "width", "height"})) + "\":\"";
        const std::size_t start = line.find(key) + key.size();
        line.replace(start, line.find('"', start) - start, pick(kBadDimensions));
    }

    std::mt19937_64 random_{20261220};
};

void write_rooms(const std::filesystem::path& path, std::size_t rooms) {
    std::ofstream file(path, std::ios::binary);
    UserRooms source;
    std::string block;
    for (std::size_t i = 0; i < rooms; ++i) {
        block += source.next();
        block += '\n';
        if (block.size() > 1 << 20) {
            file << block;
            block.clear();
        }
    }
    file << block;
    if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
}

// A file of `rooms` user-like lines for the length of the run, made once per length.
const std::filesystem::path& rooms_file(std::size_t rooms) {
    struct Files {
        std::map<std::size_t, std::filesystem::path> paths;
        ~Files() {
            for (const auto& [rooms, path] : paths) std::filesystem::remove(path);
        }
    };
    static Files files;
    auto [entry, made] = files.paths.try_emplace(rooms);
    if (made) {
        entry->second =
            std::filesystem::temp_directory_path() /
            ("bench_batch_" + std::to_string(::getpid()) + "_" + std::to_string(rooms) + ".jsonl");
        write_rooms(entry->second, rooms);
    }
    return entry->second;
}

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

void BM_batch_user_file(benchmark::State& state) {
    const auto rooms = static_cast<std::size_t>(state.range(0));
    const auto& path = rooms_file(rooms);
    const double rss_before = max_rss_kib();
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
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
BENCHMARK(BM_batch_user_file)
    ->Arg(250'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The reading half alone: the file's lines found, each taken as a room (object
// read, keys matched, texts checked and numbers read), without computing or
// writing anything. Its budget is about a third of a microsecond per room.
void BM_batch_reading_side(benchmark::State& state) {
    const auto rooms = static_cast<std::size_t>(state.range(0));
    const auto& path = rooms_file(rooms);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        brisane::cli::LineReader lines(in, brisane::cli::kDefaultMaxLine);
        brisane::cli::RoomLineReader reader;
        std::size_t taken = 0, read = 0;
        for (std::string_view line; lines.next(line) == brisane::cli::LineReader::Status::line;
             ++read)
            taken += reader.read(line) != nullptr ? 1 : 0;
        benchmark::DoNotOptimize(taken);
        if (read != rooms || taken < rooms * 9 / 10) state.SkipWithError("lost or refused lines");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rooms));
}
BENCHMARK(BM_batch_reading_side)->Arg(250'000)->Unit(benchmark::kMillisecond)->Iterations(5);

// A room as the batch's reading side hands it to the calculation, its texts kept
// so that it outlives the line: what the writing side starts from.
struct CheckedRoom {
    brisane::Calculator id;
    std::array<std::string, brisane::kMaxRoomOptions> texts;
    brisane::RoomTextViews views;
};

std::vector<CheckedRoom> checked_rooms(std::size_t count) {
    UserRooms source;
    brisane::cli::RoomLineReader reader;
    std::vector<CheckedRoom> rooms;
    while (rooms.size() < count) {
        const std::string line = source.next();
        const brisane::CalculatorForm* form = reader.read(line);
        if (form == nullptr) continue;  // refused before any calculation
        CheckedRoom& room = rooms.emplace_back(CheckedRoom{form->id, {}, reader.room()});
        for (std::size_t k = 0; k < brisane::kMaxRoomOptions; ++k)
            room.texts[k] = room.views.value[k];
    }
    for (CheckedRoom& room : rooms)
        for (std::size_t k = 0; k < brisane::kMaxRoomOptions; ++k)
            room.views.value[k] = room.texts[k];
    return rooms;
}

// From the inputs to the written answer: the calculation, its design checks, the
// summary and checks as JSON. Its share of the 1 µs a room may take is 0.6 µs.
void BM_room_answers(benchmark::State& state) {
    // A few thousand, which stay in the cache as the line a batch has just read does.
    const std::vector<CheckedRoom> rooms = checked_rooms(4'096);
    std::string buffer;
    brisane::TextWriter out(buffer);
    brisane::RoomResults kept;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < rooms.size(); ++i) {
            brisane::cli::answer_room(i + 1, rooms[i].id, rooms[i].views, kept, out);
            out.put('\n');
            // Handed on as the batch does, so that the text stays in the cache.
            if (out.size() >= 64 * 1024) {
                bytes += out.size();
                benchmark::DoNotOptimize(buffer.data());
                out.clear();
            }
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rooms.size()));
    state.counters["answer_bytes_per_room"] =
        benchmark::Counter(static_cast<double>(bytes + out.size()) /
                           static_cast<double>(state.iterations() * rooms.size()));
}
BENCHMARK(BM_room_answers)->Unit(benchmark::kMillisecond);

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
            buffer_ = "\"}\n" + UserRooms().next() + "\n";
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

// The value of "--name=VALUE" among the arguments, or the empty text.
std::string argument(int argc, char** argv, std::string_view name) {
    const std::string prefix = "--" + std::string(name) + "=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(prefix)) return argv[i] + prefix.size();
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::string path = argument(argc, argv, "write-rooms"); !path.empty()) {
        const std::string rooms = argument(argc, argv, "rooms");
        write_rooms(path, rooms.empty() ? 1'000'000 : std::stoul(rooms));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
