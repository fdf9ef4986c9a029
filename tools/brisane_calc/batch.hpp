#pragma once
// Many rooms in one run: JSON Lines in, one JSON line out per line read.
//
// Every input line gives exactly one output line, in order, so output line N
// answers input line N; a blank line is therefore answered with an error object
// rather than skipped. Error objects carry the line number as "line".
// Memory stays bounded whatever the input's length: lines are read through a
// fixed buffer, and one longer than the cap is reported without being kept.

#include <cstddef>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brisane {
enum class Calculator;
struct CalculatorForm;
struct RoomResults;
struct RoomTextViews;
class TextWriter;
}  // namespace brisane

namespace brisane::cli {

inline constexpr std::size_t kDefaultMaxLine = 1 << 20;  // 1 MiB

// Splits a stream into lines ("\n"; a "\r" before it is left to the JSON reader,
// which takes it as white space). The last line needs no line feed.
class LineReader {
  public:
    enum class Status { line, too_long, end, read_error };

    LineReader(std::istream& in, std::size_t max_line, std::size_t chunk_size = 64 * 1024);

    // The next line; `line` stays valid until the next call. A line longer than
    // the cap is skipped to its end and reported as too_long with an empty view.
    Status next(std::string_view& line);

  private:
    bool refill();
    Status finish_line(std::string_view piece, std::string_view& line);

    std::istream& in_;
    std::size_t max_line_;
    std::vector<char> chunk_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::string carry_;  // a line that spans chunks, never beyond the cap
    bool too_long_ = false;
    bool in_line_ = false;
    bool failed_ = false;
};

struct BatchLimits {
    std::size_t max_line = kDefaultMaxLine;
    std::size_t chunk_size = 64 * 1024;
};

// Answers every line of `in` on `out`. Returns 0 when the input could be read to
// its end (error lines included) and every answer was written; 1 after a read
// error, reported on `err`, or as soon as `out` fails, which is left to the
// caller to report (it reports every command's output failure alike).
int run_batch(std::istream& in, std::ostream& out, std::ostream& err, BatchLimits limits = {});

// One line taken as a room, up to the calculation: the JSON object read, its keys
// matched to the calculator's options and every text checked, each number read on
// the way. The reading half of LineAnswerer, apart so that it can be measured alone.
// Keeps its buffers from line to line.
class RoomLineReader {
  public:
    RoomLineReader();
    ~RoomLineReader();
    RoomLineReader(const RoomLineReader&) = delete;
    RoomLineReader& operator=(const RoomLineReader&) = delete;

    // The calculator of the room on `line`, whose texts room() then holds (as views
    // into `line`, or into storage kept until the next call); nullptr when the line
    // is no room, with problem() saying why.
    const CalculatorForm* read(std::string_view line);
    const RoomTextViews& room() const;
    const std::string& problem() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The answer to one line, without its line feed: the batch's unit of work. Keeps
// its buffers from line to line so that a run does not allocate per room.
class LineAnswerer {
  public:
    LineAnswerer();
    ~LineAnswerer();
    LineAnswerer(const LineAnswerer&) = delete;
    LineAnswerer& operator=(const LineAnswerer&) = delete;

    // Writes the answer to `out`.
    void answer(std::size_t line_number, std::string_view line, TextWriter& out);
    void answer_too_long(std::size_t line_number, std::size_t max_line, TextWriter& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The answer to a room whose texts have passed the field rules: the calculation,
// its design checks and the answer line written. The writing half of answer(),
// on its own so that it can be measured on its own. `kept` holds the results
// from room to room.
void answer_room(std::size_t line_number, Calculator id, const RoomTextViews& texts,
                 RoomResults& kept, TextWriter& out);

}  // namespace brisane::cli
