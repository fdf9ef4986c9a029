// The core's hot paths: each is well under a microsecond, so that a batch of rooms
// is bound by the parsing and writing around it.

#include <benchmark/benchmark.h>

#include <array>
#include <string_view>

#include "clean_agent/clean_agent_calc.hpp"
#include "clean_agent/clean_agent_checks.hpp"
#include "co2/co2_calc.hpp"
#include "co2/co2_checks.hpp"
#include "core/number.hpp"
#include "core/text_writer.hpp"

namespace {

using namespace brisane;

// Both number-reading benchmarks cycle through these texts, so their times compare like with like.
// They mix a whole number, fractions, a leading blank, an exponent and 17 significant digits, and
// each time reported is an average over that mix.
constexpr std::array<std::string_view, 6> kNumberTexts = {"10",  "0.1369", " 6.70",
                                                          "1e3", "2129.9", "12345.678901234567"};

// The index lives outside the timed loop and wraps by the remainder: with six texts, pass 6 starts
// again at "10". The increment and the remainder are therefore part of the measured time.
void BM_read_number(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto value = read_number(kNumberTexts[i++ % kNumberTexts.size()]);
        // Marks the result as used; without this the optimizer could drop the call and the loop
        // would time nothing.
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_read_number);

void BM_validate_numbers(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        bool ok = validate_numbers(kNumberTexts[i++ % kNumberTexts.size()]);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_validate_numbers);

// 7.125 is exact in binary, so at two decimals it lies exactly halfway between 7.12 and 7.13.
constexpr std::array<double, 5> kValues = {240.0, 0.1369, 138.4797, 19282220.6, 7.125};

void BM_format_fixed(benchmark::State& state) {
    std::size_t i = 0;
    for (auto _ : state) {
        auto text = format_fixed(kValues[i++ % kValues.size()], 2);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_format_fixed);

// Through a writer, as summaries and batch answers write their figures.
void BM_write_fixed(benchmark::State& state) {
    std::string buffer;
    TextWriter out(buffer);
    std::size_t i = 0;
    for (auto _ : state) {
        write_fixed(out, kValues[i++ % kValues.size()], 2);
        // Clearing only once the text passes 4096 bounds the buffer while spreading the cost of
        // the clear over many writes.
        if (out.size() > 4096) out.clear();
    }
    // One use after the loop is enough here, since the writes of all passes go to the same buffer.
    benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_write_fixed);

// The last value is divided and multiplied back, each step rounding, so it may miss 7.53 by a last
// digit and then need far more digits to write.
void BM_write_shortest(benchmark::State& state) {
    // An altitude, a correction factor, and safety factors as the summary shows them.
    constexpr std::array<double, 4> values = {1234.5, 0.89, 10.0, 7.53 / 100 * 100};
    std::string buffer;
    TextWriter out(buffer);
    std::size_t i = 0;
    for (auto _ : state) {
        write_shortest(out, values[i++ % values.size()]);
        if (out.size() > 4096) out.clear();
    }
    benchmark::DoNotOptimize(buffer.data());
}
BENCHMARK(BM_write_shortest);

// In plain fixed notation 1e300 has 301 digits before the point, so two decimals make a text of
// 304 characters.
void BM_format_fixed_huge(benchmark::State& state) {
    for (auto _ : state) {
        auto text = format_fixed(1e300, 2);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_format_fixed_huge);

void BM_format_shortest(benchmark::State& state) {
    // 7.000000000000001 needs 16 significant digits, while 1e16 is a single digit and an exponent,
    // or 17 digits written out.
    constexpr std::array<double, 5> values = {0.0, 1000.0, 0.89, 7.000000000000001, 1e16};
    std::size_t i = 0;
    for (auto _ : state) {
        auto text = format_shortest(values[i++ % values.size()]);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_format_shortest);

void BM_clean_agent_calculation_and_summary(benchmark::State& state) {
    // The fields are filled by position and all are texts, so a reordered struct would still
    // compile with the values shifted.
    const FmInputs in{
        "FK-5-1-12 (Novec 1230)", "Class B", "5", "4", "3", "20", "1000", "5.85", "7"};
    for (auto _ : state) {
        auto result = compute_fm_quantity(in);
        // The value is taken without asking whether the calculation succeeded, so the inputs above
        // must stay ones it accepts.
        auto summary = format_fm_summary(result.value());
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_clean_agent_calculation_and_summary);

void BM_co2_calculation_and_summary(benchmark::State& state) {
    // Built before the loop, so that the cost of making the factors is not counted.
    const Co2Factors factors = default_co2_factors();
    const Co2Inputs in{"Electrical (Gen) < 56.6m\u00B3", "5", "4", "3", "0.2", "2.5"};
    for (auto _ : state) {
        auto result = compute_co2_quantity(in, factors);
        auto summary = format_co2_summary(result.value());
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(BM_co2_calculation_and_summary);

// What the design checks add to a calculation (the target is under 0.2 µs): the
// calculation alone, then with its checks, on rooms that raise several checks.
const FmInputs kCheckedRoom{
    "HFC-227ea (FM-200)", "Class B", "10", "8", "3", "-10", "3000", "8.0", "10"};

void BM_clean_agent_calculation(benchmark::State& state) {
    for (auto _ : state) {
        auto result = compute_fm_quantity(kCheckedRoom);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_clean_agent_calculation);

void BM_clean_agent_calculation_and_checks(benchmark::State& state) {
    // Also made outside the loop, so the difference from the benchmark above is the checks alone.
    const FmCheckInputs extra{"35", true};
    for (auto _ : state) {
        auto result = compute_fm_quantity(kCheckedRoom);
        auto checks = check_fm_design(result.value(), extra);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(checks);
    }
}
BENCHMARK(BM_clean_agent_calculation_and_checks);

// Shared by the three benchmarks below, so their times differ by the work done and not by the
// room.
const Co2Inputs kCheckedCo2Room{"Surface Fire", "10", "13", "1", "0.5", "6"};

void BM_co2_calculation(benchmark::State& state) {
    const Co2Factors factors = default_co2_factors();
    for (auto _ : state) {
        auto result = compute_co2_quantity(kCheckedCo2Room, factors);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_co2_calculation);

void BM_co2_calculation_and_checks(benchmark::State& state) {
    const Co2Factors factors = default_co2_factors();
    for (auto _ : state) {
        auto result = compute_co2_quantity(kCheckedCo2Room, factors);
        auto checks = check_co2_design(result.value(), factors, {true});
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(checks);
    }
}
BENCHMARK(BM_co2_calculation_and_checks);

// Writing the texts, which happens only where the checks are shown.
void BM_co2_check_texts(benchmark::State& state) {
    const Co2Factors factors = default_co2_factors();
    // The calculation and its checks run once, ahead of the loop, which leaves only the writing of
    // the texts to be timed.
    const auto result = compute_co2_quantity(kCheckedCo2Room, factors);
    const auto checks = check_co2_design(result.value(), factors, {true});
    std::string out;
    for (auto _ : state) {
        // The texts are appended, so without this the string would grow with every pass.
        out.clear();
        for (const auto& check : checks) check.append_text(out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_co2_check_texts);

}  // namespace

// Runs the benchmarks that the BENCHMARK lines registered during static initialization; it defines
// main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
