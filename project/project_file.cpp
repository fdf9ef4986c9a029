/*
 * Writes a project as JSON text and reads it back, refusing a bad file with one message that names
 * the file and the first thing wrong. Loading checks the path and size, reads the bytes and hands
 * them to a SAX reader, which follows its place in the document through a level, the key awaiting
 * a value and a depth for skipped values. Each room's texts are staged until its object ends,
 * because its calculator, which decides what the other keys mean, may come last. Problems in the
 * content are held back until the format and version are known. Saving builds the whole text first
 * and then replaces the file.
 */
#include "project/project_file.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/atomic_file.hpp"
#include "core/regular_file.hpp"
#include "core/text.hpp"

namespace brisane {
namespace {

namespace fs = std::filesystem;

// The largest size_t, which no position in ROOM_KEYS can reach.
constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);

// The enumerators of RoomKey must stand in the order of ROOM_KEYS, because the same number indexes
// that table and the staged arrays and is cast back to a RoomKey.
constexpr std::size_t index_of(RoomKey key) {
    return static_cast<std::size_t>(key);
}

// The key's position in ROOM_KEYS, or kNoKey.
std::size_t room_key_index(std::string_view name) {
    const auto key = find_room_key(name);
    return key ? index_of(*key) : kNoKey;
}

// One room as read, before its texts are checked.
struct StagedRoom {
    // A value means something only where `seen` is true. The strings are reused from room to room
    // and only the flags are cleared, so an unseen key may still hold an earlier room's text.
    std::array<std::string, ROOM_KEYS.size()> value;
    std::array<bool, ROOM_KEYS.size()> seen{};
};

std::string room_place(std::size_t number) {
    return "room " + std::to_string(number);
}

std::string key_place(std::size_t room, std::string_view key) {
    return room_place(room) + ", " + quote_for_message(key);
}

// Turns a staged room into a project room, or says what is wrong with it.
Outcome<ProjectRoom> take_room(StagedRoom& staged, std::size_t number) {
    // The calculator is settled before any option, since its form says which keys are options and
    // how each is checked.
    if (!staged.seen[index_of(RoomKey::calculator)])
        return Failure{room_place(number) +
                       ": no \"calculator\"; valid calculators: " + calculator_names()};
    const CalculatorForm* form = find_calculator(staged.value[index_of(RoomKey::calculator)]);
    if (form == nullptr)
        return Failure{key_place(number, "calculator") + ": unknown calculator " +
                       quote_for_message(staged.value[index_of(RoomKey::calculator)]) +
                       "; valid calculators: " + calculator_names()};
    ProjectRoom room;
    room.calculator = form->id;
    if (staged.seen[index_of(RoomKey::space_tag)])
        room.space_tag = std::move(staged.value[index_of(RoomKey::space_tag)]);
    // Only this calculator's options are looked at. A known key that belongs to another calculator
    // is dropped without a message and is not written back on the next save.
    for (std::size_t option = 0; option < form->options.size(); ++option) {
        const std::size_t key = index_of(form->options[option].id);
        if (!staged.seen[key]) continue;
        // An empty reason means the value is accepted. The first bad option in the form's order,
        // not the file's, is the one reported.
        const std::string reason = check_value(form->options[option], staged.value[key]);
        if (!reason.empty())
            return Failure{key_place(number, form->options[option].key) + ": " + reason};
        room.texts.set(option, staged.value[key]);
    }
    return room;
}

// Bytes that are not UTF-8 (a parser's "last read" token of a garbage file) become
// U+FFFD, and a long text is cut, so that a message is always fit to show.
std::string fit_for_message(std::string_view text) {
    constexpr std::size_t kLongest = 160;
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // The length is tested before each whole character, so the cut cannot split one. The
        // result may pass 160 bytes by the rest of the last character and the three dots.
        if (out.size() >= kLongest) {
            out += "...";
            break;
        }
        const std::size_t length = utf8_sequence_length(p, end);
        // Control characters below 0x20 are replaced too, so a line feed in a bad token cannot
        // break the message in two. One byte is passed over at a time, so a run of bad bytes gives
        // as many U+FFFD.
        if (length == 0 || (length == 1 && *p < 0x20)) {
            out += "\xEF\xBF\xBD";
            ++p;
            continue;
        }
        out.append(reinterpret_cast<const char*>(p), length);
        p += length;
    }
    return out;
}

// Line and column (both from 1, the column counted in characters) of byte `offset`.
std::string line_and_column(std::string_view text, std::size_t offset) {
    // An offset past the end is read as the end, where a document that was cut short fails.
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    std::size_t column = 1;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. In a second line
    // that starts with two spaces and é, the character after é is at byte 4 of the line counted
    // from 0, but in column 4 counted from 1: the spaces and the first byte of é raise the column
    // from 1 to 4.
    for (std::size_t i = line_start; i < offset; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The parser's own description without its prefix and its own position.
std::string json_fault(const char* what) {
    std::string_view text(what);
    if (const auto at = text.find("parse error"); at != std::string_view::npos) {
        text.remove_prefix(at);
        if (const auto colon = text.find(": "); colon != std::string_view::npos)
            text.remove_prefix(colon + 2);
    }
    return fit_for_message(text);
}

// Reads the document in one pass without building a tree. Problems in the content
// (a wrong type, a bad room) are noted and the value skipped, so that the format and
// version checks, which come first, see the whole document.
class ProjectReader {
  public:
    using json = nlohmann::json;

    // The text is held as a view and must outlive the reader. read() moves the project out and
    // leaves the flags set, so one reader serves one document.
    explicit ProjectReader(std::string_view text) : text_(text) {}

    Outcome<Project> read() {
        // The handlers below are called from within sax_parse and fill the members; a handler that
        // returns false ends the parse.
        const bool parsed =
            json::sax_parse(text_.data(), text_.data() + text_.size(), this) && !stopped_;
        // The order of these tests decides which message is given. Broken JSON comes first, then
        // the format, then the version, and only then the problems in the content, so a file of a
        // later version is called newer rather than faulted for content that this version does not
        // know.
        if (!syntax_.empty()) return Failure{syntax_};
        if (!parsed || !seen_format_ || format_ != kProjectFormat)
            return Failure{"not a Brisane project file (no \"format\": \"brisane-project\")"};
        if (!seen_version_) return Failure{"no \"version\""};
        if (version_problem_) return Failure{"\"version\" is not a whole number"};
        if (version_ > kProjectVersion)
            return Failure{"the file is of version " + std::to_string(version_) +
                           ", newer than this program reads (version " +
                           std::to_string(kProjectVersion) + "); it needs a later Brisane"};
        // The version is unsigned, so only 0 is left to refuse here; a negative number arrives
        // through number_integer and counts as not a whole number.
        if (version_ < 1) return Failure{"\"version\" 0 is not a version of the project file"};
        if (!first_problem_.empty()) return Failure{first_problem_};
        if (!seen_rooms_) return Failure{"no \"rooms\" list"};
        return std::move(project_);
    }

    // nlohmann's SAX interface.
    bool null() { return scalar(); }
    // Only keys that take true or false accept a bare JSON boolean, which then passes through
    // check_value like a typed text. For other room keys scalar() notes that it is not a text.
    bool boolean(bool value) {
        if (skip_depth_ == 0 && level_ == Level::room && room_key_ != kNoKey &&
            takes_true_or_false(static_cast<RoomKey>(room_key_))) {
            // As a batch line takes it; kept, and written back, as the text.
            staged_.value[room_key_] = value ? "true" : "false";
            room_key_ = kNoKey;
            return true;
        }
        return scalar();
    }
    bool number_integer(json::number_integer_t) { return scalar(); }
    // The parser reports integers without a minus sign here, so this is the one place where a
    // version is taken. A version written as 1.0 comes through number_float and is refused.
    bool number_unsigned(json::number_unsigned_t value) {
        if (skip_depth_ == 0 && level_ == Level::document && pending_ == Pending::version) {
            version_ = value;
            pending_ = Pending::none;
            return true;
        }
        return scalar();
    }
    bool number_float(json::number_float_t, const json::string_t&) { return scalar(); }
    bool binary(json::binary_t&) { return scalar(); }
    // The parser passes its own buffer by reference, so a text can be moved out instead of copied.
    // A string that stands as an item of "rooms", or as the whole document, goes to scalar().
    bool string(json::string_t& value) {
        if (skip_depth_ > 0 || level_ == Level::outside || level_ == Level::rooms) return scalar();
        if (level_ == Level::details) return detail_text(std::move(value));
        if (level_ == Level::document) {
            if (pending_ == Pending::format) format_ = std::move(value);
            if (pending_ == Pending::project) project_.name = std::move(value);
            if (pending_ == Pending::units) take_units(value);
            if (pending_ == Pending::format || pending_ == Pending::project ||
                pending_ == Pending::units) {
                pending_ = Pending::none;
                return true;
            }
            return scalar();
        }
        // Without a room key the text belongs to an unknown or repeated key and is let go.
        if (room_key_ != kNoKey) staged_.value[room_key_] = std::move(value);
        room_key_ = kNoKey;
        return true;
    }

    bool start_object(std::size_t) {
        if (skip_depth_ > 0) {
            // Inside a skipped value only the depth is counted, so that its closing brackets can
            // be matched without knowing what they close.
            ++skip_depth_;
        } else if (level_ == Level::outside) {
            level_ = Level::document;
        } else if (level_ == Level::document && pending_ == Pending::details) {
            pending_ = Pending::none;
            detail_ = nullptr;
            level_ = Level::details;
        } else if (level_ == Level::rooms) {
            ++room_number_;
            // Clearing the flags is enough to empty the staged room, as take_room reads no value
            // whose flag is false.
            staged_.seen.fill(false);
            room_key_ = kNoKey;
            level_ = Level::room;
        } else {
            container();
        }
        return true;
    }
    bool end_object() {
        if (skip_depth_ > 0) {
            --skip_depth_;
        } else if (level_ == Level::room) {
            // Only now are all the room's keys known, whatever their order in the file, so the
            // room is checked here.
            finish_room();
            level_ = Level::rooms;
        } else if (level_ == Level::details) {
            level_ = Level::document;
        } else {
            level_ = Level::outside;
        }
        return true;
    }
    bool start_array(std::size_t) {
        if (skip_depth_ > 0) {
            ++skip_depth_;
        } else if (level_ == Level::outside) {
            // A document that is a list cannot be a project, so parsing stops at once and read()
            // gives the "not a Brisane project file" message.
            return stop();
        } else if (level_ == Level::document && pending_ == Pending::rooms) {
            pending_ = Pending::none;
            level_ = Level::rooms;
        } else {
            container();
        }
        return true;
    }
    bool end_array() {
        if (skip_depth_ > 0) {
            --skip_depth_;
        } else {
            // "rooms" is the only list entered without skipping, so a list that ends at depth 0
            // can be no other.
            level_ = Level::document;  // the end of "rooms"
        }
        return true;
    }
    bool key(json::string_t& key) {
        if (skip_depth_ > 0) return true;
        if (level_ == Level::details) return detail_key(key);
        // Keys come only inside objects, so what is left after the document and the details is a
        // room.
        return level_ == Level::document ? document_key(key) : room_key(key);
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        // The position counts the bytes read, the faulty one included.
        syntax_ = line_and_column(text_, position == 0 ? 0 : position - 1) +
                  ": invalid JSON: " + json_fault(error.what());
        return false;
    }

  private:
    // Where the reader stands outside any skipped value.
    enum class Level { outside, document, rooms, room, details };
    // What the value after a document key is for.
    enum class Pending { none, format, version, project, units, rooms, details, skip };

    // Returning false makes the parser give up without calling parse_error, so syntax_ stays empty
    // and read() reports the wrong kind of file instead of broken JSON.
    bool stop() {
        stopped_ = true;
        return false;
    }

    // Later problems are dropped, so the message names the one that comes first in the document.
    // Once a problem is noted the file is refused, but parsing goes on for the sake of the format
    // and the version.
    void note(std::string problem) {
        if (first_problem_.empty()) first_problem_ = std::move(problem);
    }

    // A string, number, true, false or null where the reader has no use for it, or
    // where another type belongs.
    bool scalar() {
        if (skip_depth_ > 0) return true;
        if (level_ == Level::outside) return stop();
        if (level_ == Level::document) {
            if (pending_ != Pending::skip) wrong_document_value();
            pending_ = Pending::none;
            return true;
        }
        if (level_ == Level::rooms) {
            // An item that is not an object still takes a number, so that "room 3" in a message is
            // the third item of the list.
            ++room_number_;
            note(room_place(room_number_) + " is not an object");
            return true;
        }
        if (level_ == Level::details) {
            detail_not_a_text();
            return true;
        }
        if (room_key_ != kNoKey)
            note(key_place(room_number_, ROOM_KEYS[room_key_]) + ": not a text");
        // The key is used up by its value even when that was of the wrong type; it must not catch
        // the next one.
        room_key_ = kNoKey;
        return true;
    }

    // An object or a list as a value: skipped, and noted where it does not belong.
    void container() {
        if (level_ == Level::document) {
            if (pending_ != Pending::skip) wrong_document_value();
            pending_ = Pending::none;
        } else if (level_ == Level::rooms) {
            ++room_number_;
            note(room_place(room_number_) + " is not an object");
        } else if (level_ == Level::details) {
            detail_not_a_text();
        } else if (room_key_ != kNoKey) {
            note(key_place(room_number_, ROOM_KEYS[room_key_]) + ": not a text");
            room_key_ = kNoKey;
        }
        // The bracket just opened counts as the first level, and level_ stays where it was. For a
        // list holding an empty object inside "rooms" the depth runs 1, 2, 1, 0, and the next
        // closing bracket ends "rooms" itself.
        skip_depth_ = 1;
    }

    void wrong_document_value() {
        switch (pending_) {
            case Pending::format:
                // A format of the wrong type is treated as no format, which read() tests before
                // all other content. Through note() it would be reported only after the version.
                seen_format_ = false;
                break;  // not a project file
            case Pending::version:
                // This has a flag of its own instead of a note, because the version is judged
                // before the noted problems and "version" may follow them in the file.
                version_problem_ = true;
                break;
            case Pending::project:
                note("\"project\" is not a text");
                break;
            case Pending::rooms:
                note("\"rooms\" is not a list");
                break;
            case Pending::details:
                note("\"details\" is not an object");
                break;
            case Pending::units:
                note("\"units\" is not a text");
                break;
            case Pending::none:
            case Pending::skip:
                break;
        }
    }

    bool document_key(std::string_view key) {
        struct Known {
            std::string_view key;
            Pending pending;
            bool& seen;
        };
        // Each entry refers to the member flag itself, so setting `seen` through the table marks
        // the key for the whole document.
        const Known known[] = {{"format", Pending::format, seen_format_},
                               {"version", Pending::version, seen_version_},
                               {"project", Pending::project, seen_project_},
                               {"units", Pending::units, seen_units_},
                               {"rooms", Pending::rooms, seen_rooms_},
                               {"details", Pending::details, seen_details_}};
        // An unknown key keeps `skip`, so its value is passed over without a note, whatever its
        // type. A repeated key ends the same way but leaves a problem behind.
        pending_ = Pending::skip;
        for (const Known& k : known) {
            if (k.key != key) continue;
            if (k.seen) {
                note(quote_for_message(key) + " given twice");
                return true;  // the second value is skipped
            }
            k.seen = true;
            pending_ = k.pending;
        }
        return true;
    }

    bool room_key(std::string_view key) {
        room_key_ = room_key_index(key);
        // A project has one unit system, the document's: a room's own is not read.
        if (room_key_ == index_of(RoomKey::units)) room_key_ = kNoKey;
        // The value of an unknown key is ignored, and with room_key_ at kNoKey the value handlers
        // note nothing.
        if (room_key_ == kNoKey) return true;
        if (staged_.seen[room_key_]) {
            note(key_place(room_number_, key) + ": given twice");
            room_key_ = kNoKey;
            return true;
        }
        // The flag is set before the value is seen. If the value has the wrong type, the string
        // staged under the key is an old one, but the noted problem keeps finish_room from using
        // it.
        staged_.seen[room_key_] = true;
        return true;
    }

    // Keys of "details" that this version does not know are passed over, as in a room.
    bool detail_key(std::string_view key) {
        detail_ = nullptr;
        for (const ProjectDetailField& field : kProjectDetailFields) {
            if (field.key != key) continue;
            // The distance from the start of the table is the field's index, which ties
            // seen_detail_ to the order of kProjectDetailFields.
            if (seen_detail_[&field - kProjectDetailFields]) {
                note(detail_place(key) + ": given twice");
                return true;
            }
            seen_detail_[&field - kProjectDetailFields] = true;
            detail_ = &field;
        }
        return true;
    }

    bool detail_text(std::string value) {
        // The pointer is null after an unknown or repeated key, and the text is then dropped.
        if (detail_) project_.details.*(detail_->member) = std::move(value);
        detail_ = nullptr;
        return true;
    }

    void detail_not_a_text() {
        if (detail_) note(detail_place(detail_->key) + ": not a text");
        detail_ = nullptr;
    }

    static std::string detail_place(std::string_view key) {
        return "\"details\", " + quote_for_message(key);
    }

    void take_units(std::string_view key) {
        if (const auto units = find_units(key)) {
            project_.units = *units;
            return;
        }
        // The project keeps its SI default here, but the note has the file refused, so its figures
        // are not taken in the wrong system.
        note("\"units\": " + quote_for_message(key) + " is neither \"si\" nor \"us\"");
    }

    void finish_room() {
        if (!first_problem_.empty()) return;  // the file is refused anyway
        // The staged strings are moved from or left over after this, which is harmless as the next
        // room starts with its flags cleared.
        auto room = take_room(staged_, room_number_);
        if (!room) return note(room.message());
        project_.rooms.push_back(std::move(room.value()));
    }

    std::string_view text_;
    Project project_;
    StagedRoom staged_;
    // The room key whose value comes next; kNoKey means that this value is to be ignored.
    std::size_t room_key_ = kNoKey;
    // The number of the latest item of "rooms", counted from 1 and raised when the item begins.
    std::size_t room_number_ = 0;
    Level level_ = Level::outside;
    // How many brackets are open inside a skipped value. While it is above 0, level_ and the
    // pending keys do not change.
    int skip_depth_ = 0;
    Pending pending_ = Pending::none;
    std::string format_;
    json::number_unsigned_t version_ = 0;
    bool seen_format_ = false;
    bool seen_version_ = false;
    bool seen_project_ = false;
    bool seen_units_ = false;
    bool seen_rooms_ = false;
    bool seen_details_ = false;
    const ProjectDetailField* detail_ = nullptr;  // the detail whose value comes next
    std::array<bool, std::size(kProjectDetailFields)> seen_detail_{};
    bool version_problem_ = false;
    bool stopped_ = false;
    std::string syntax_;
    std::string first_problem_;
};

// No comma or line feed is written here: what separates two members is the caller's part, since
// only the caller knows whether another follows.
void append_member(std::string& out, std::string_view indent, std::string_view key,
                   std::string_view text) {
    out += indent;
    append_json_string(out, key);
    out += ": ";
    append_json_string(out, text);
}

// Only the details that hold a text, and none at all when all are empty, so that a
// project without details is written as before they existed.
void append_details(std::string& out, const ProjectDetails& details) {
    if (details.empty()) return;
    out += "  \"details\": {";
    bool first = true;
    for (const ProjectDetailField& field : kProjectDetailFields) {
        const std::string& text = details.*(field.member);
        if (text.empty()) continue;
        out += first ? "\n" : ",\n";
        append_member(out, "    ", field.key, text);
        first = false;
    }
    // The comma can be written without a test because project_file_text puts "rooms" after the
    // details in every project.
    out += "\n  },\n";
}

// The calculator and the space tag are written for every room, an empty tag included, so each
// option can put its comma in front of itself. Options that are not given are left out, which lets
// them take the default again after reading; one given as an empty text is written as "".
void append_room(std::string& out, const ProjectRoom& room) {
    constexpr std::string_view kIndent = "      ";
    const CalculatorForm& form = calculator_form(room.calculator);
    out += "    {\n";
    append_member(out, kIndent, "calculator", form.name);
    out += ",\n";
    append_member(out, kIndent, "space_tag", room.space_tag);
    for (std::size_t i = 0; i < form.options.size(); ++i) {
        if (!room.texts.given(i)) continue;
        out += ",\n";
        append_member(out, kIndent, form.options[i].key, room.texts.value(i));
    }
    out += "\n    }";
}

// Parsing and loading build their refusals here, so the messages share one form. The label is put
// in as it comes: load_project passes a path that is already quoted.
Failure refusal(std::string_view file_label, std::string_view why) {
    std::string message = "Cannot open ";
    message += file_label;
    message += ": ";
    message += why;
    return Failure{std::move(message)};
}

// At most kMaxProjectFileBytes + 1 bytes, so that an oversized file is told apart
// without being held.
std::string too_large() {
    // Shifting by 20 divides by 1048576 and drops the remainder, so a limit of 16777216 bytes
    // would read as 16 MB.
    return "larger than " + std::to_string(kMaxProjectFileBytes >> 20) +
           " MB, which no project file is";
}

}  // namespace

// Members, options and details come in a fixed order, so equal projects give equal bytes. The
// reader does not depend on that order.
std::string project_file_text(const Project& project) {
    std::string out = "{\n";
    append_member(out, "  ", "format", kProjectFormat);
    out += ",\n  \"version\": ";
    out += std::to_string(kProjectVersion);
    out += ",\n";
    append_member(out, "  ", "project", project.name);
    out += ",\n";
    // SI is the system of a file without the key: an SI project is written as before.
    if (project.units != UnitSystem::si) {
        append_member(out, "  ", "units", units_key(project.units));
        out += ",\n";
    }
    append_details(out, project.details);
    out += "  \"rooms\": [";
    for (std::size_t i = 0; i < project.rooms.size(); ++i) {
        out += i == 0 ? "\n" : ",\n";
        append_room(out, project.rooms[i]);
    }
    // An empty list closes on its own line as "[]"; otherwise the last room has left the line open
    // and the bracket goes on a new one.
    out += project.rooms.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

Outcome<Project> parse_project(std::string_view text, std::string_view file_label) {
    if (text.empty()) return refusal(file_label, "the file is empty");
    // The limit is tested here as well as in load_project because a text can be handed in
    // directly. A text of exactly the limit is accepted.
    if (text.size() > kMaxProjectFileBytes) return refusal(file_label, too_large());
    auto project = ProjectReader(text).read();
    if (!project) return refusal(file_label, project.message());
    return project;
}

Outcome<Project> load_project(const fs::path& path) {
    const std::string label = quoted_path(path);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A missing file is tested before `error`, since status() may set the error for it too and the
    // message would then be the system's. Links are followed, so a link to a project file loads
    // like the file.
    if (status.type() == fs::file_type::not_found) return refusal(label, "no such file");
    if (error) return refusal(label, error.message());
    if (fs::is_directory(status)) return refusal(label, "is a folder, not a project file");
    // A pipe or a device would never end, or block the reader.
    if (!fs::is_regular_file(status)) return refusal(label, "not a regular file");
    const auto size = fs::file_size(path, error);
    // This refuses an oversized file before reading any of it. A size that cannot be had is no
    // refusal yet: the read below has the limit too and reports its own failure.
    if (!error && size > kMaxProjectFileBytes) return refusal(label, too_large());

    // Read only as a regular file, without blocking: a file of the system such as
    // /proc/kmsg would otherwise never end.
    auto text = read_regular_file(path, kMaxProjectFileBytes);
    if (!text) return refusal(label, text.message());
    return parse_project(text.value(), label);
}

Outcome<std::monostate> save_project(const fs::path& path, const Project& project) {
    // The text is complete before replace_file is called, so nothing is written to the path while
    // the project is still being turned into JSON.
    auto written = replace_file(path, project_file_text(project));
    if (!written) return Failure{"Cannot save " + quoted_path(path) + ": " + written.message()};
    return written;
}

}  // namespace brisane
