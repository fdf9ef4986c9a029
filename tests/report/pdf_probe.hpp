#pragma once
// Reading a written report back through poppler-utils and the raw file, the way a
// reader of the PDF would see it, not through the code that wrote it.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace brisane::testing {

namespace fs = std::filesystem;

inline constexpr double kPageW = 595.276;
inline constexpr double kPageH = 841.89;
// Poppler's metrics of the standard Helvetica fonts, as fractions of the size.
inline constexpr double kAscent = 0.718;
inline constexpr double kDescent = 0.207;

inline std::string shell_quote(const fs::path& path) {
    std::string quoted = "'";
    for (const char c : path.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command's standard output; the test fails when the command does.
inline std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(status, 0) << command;
    return output;
}

inline std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Word {
    int page;
    double x_min, y_min, x_max, y_max;  // from the top-left corner, as pdftotext gives them
    std::string text;
};

// One printed line: the words that share a baseline on a page, left to right.
struct Line {
    int page;
    double x_min, x_max, baseline;  // baseline measured from the bottom, like PDF coordinates
    double size;
    std::string text;
    std::vector<Word> words;
};

inline std::string unescape_html(std::string text) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) {
            text.replace(at, std::strlen(entity), plain);
        }
    }
    return text;
}

inline std::vector<Word> words_of(const fs::path& pdf) {
    // libharu's ToUnicode maps draw a syntax warning from poppler that says nothing here.
    const std::string html = run("pdftotext -bbox " + shell_quote(pdf) + " - 2>/dev/null");
    static const std::regex kPage("<page ");
    static const std::regex kWord(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    int page = 0;
    std::istringstream lines(html);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, kPage)) ++page;
        if (std::regex_search(line, m, kWord)) {
            words.push_back({page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]),
                             std::stod(m[4]), unescape_html(m[5])});
        }
    }
    return words;
}

// Words join a line when they share its baseline and follow it closely; a wider gap (a
// table column, the other footer text) starts a line of its own.
inline std::vector<Line> lines_of(const fs::path& pdf) {
    std::vector<Line> lines;
    for (const Word& word : words_of(pdf)) {
        const double size = (word.y_max - word.y_min) / (kAscent + kDescent);
        const double baseline = kPageH - (word.y_max - kDescent * size);
        Line* same = nullptr;
        for (Line& line : lines) {
            if (line.page == word.page && std::abs(line.baseline - baseline) < 0.5 &&
                word.x_min > line.x_min && word.x_min - line.x_max < 1.5 * size) {
                same = &line;
            }
        }
        if (!same) {
            lines.push_back({word.page, word.x_min, word.x_max, baseline, size, word.text, {word}});
            continue;
        }
        same->x_max = std::max(same->x_max, word.x_max);
        same->text += " " + word.text;
        same->words.push_back(word);
    }
    return lines;
}

inline const Line* find_line(const std::vector<Line>& lines, int page, const std::string& text) {
    for (const Line& line : lines) {
        if (line.page == page && line.text == text) return &line;
    }
    return nullptr;
}

inline int page_count(const fs::path& pdf) {
    const std::string info = run("pdfinfo " + shell_quote(pdf));
    std::smatch m;
    static const std::regex kPages(R"(Pages:\s+(\d+))");
    return std::regex_search(info, m, kPages) ? std::stoi(m[1]) : 0;
}

// Every stream of the file inflated and joined: the page contents as drawn.
inline std::string content_streams(const fs::path& pdf) {
    const std::string bytes = read_bytes(pdf);
    std::string joined;
    std::size_t at = 0;
    while ((at = bytes.find("stream", at)) != std::string::npos) {
        std::size_t begin = at + 6;
        if (bytes.compare(begin, 2, "\r\n") == 0)
            begin += 2;
        else if (bytes[begin] == '\n')
            begin += 1;
        else {
            at = begin;
            continue;
        }
        const std::size_t end = bytes.find("endstream", begin);
        if (end == std::string::npos) break;
        std::vector<unsigned char> out(1 << 20);
        uLongf out_size = out.size();
        if (uncompress(out.data(), &out_size, reinterpret_cast<const Bytef*>(bytes.data() + begin),
                       end - begin) == Z_OK) {
            joined.append(reinterpret_cast<const char*>(out.data()), out_size);
        }
        at = end + 9;
    }
    return joined;
}

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// The colour of the page at (x, y) in PDF points from the lower-left corner, rendered at
// `dpi` without anti-aliasing of vector art.
inline Rgb pixel_at(const fs::path& pdf, int page, double x, double y, int dpi = 72) {
    const double scale = dpi / 72.0;
    const int px = static_cast<int>(x * scale);
    const int py = static_cast<int>((kPageH - y) * scale);
    const std::string ppm =
        run("pdftoppm -aaVector no -r " + std::to_string(dpi) + " -f " + std::to_string(page) +
            " -l " + std::to_string(page) + " -x " + std::to_string(px) + " -y " +
            std::to_string(py) + " -W 1 -H 1 " + shell_quote(pdf));
    if (ppm.size() < 3) return {-1, -1, -1};
    const auto* end = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size());
    return {end[-3], end[-2], end[-1]};
}

// A rectangle of a rendered page, in pixels from its top-left corner, for looking at
// what a reader sees rather than at what was written.
struct Raster {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    bool dark(int x, int y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
        return rgb[at] + rgb[at + 1] + rgb[at + 2] < 3 * 128;
    }
};

// The page area from (x, y_top) to (x + w, y_top + h), given in points from the top-left
// corner as pdftotext -bbox reports them, rendered at `dpi`.
inline Raster render_area(const fs::path& pdf, int page, double x, double y_top, double w, double h,
                          int dpi) {
    const double scale = dpi / 72.0;
    const auto px = [&](double points) { return std::to_string(static_cast<int>(points * scale)); };
    const std::string ppm =
        run("pdftoppm -r " + std::to_string(dpi) + " -f " + std::to_string(page) + " -l " +
            std::to_string(page) + " -x " + px(x) + " -y " + px(y_top) + " -W " + px(w) + " -H " +
            px(h) + " " + shell_quote(pdf) + " 2>/dev/null");
    Raster raster;
    std::istringstream header(ppm);
    std::string magic;
    int max_value = 0;
    header >> magic >> raster.width >> raster.height >> max_value;
    const std::size_t pixels = static_cast<std::size_t>(raster.width) * raster.height * 3;
    if (magic != "P6" || ppm.size() < pixels) {
        ADD_FAILURE() << "no picture of the page area";
        return {};
    }
    raster.rgb.assign(ppm.end() - static_cast<std::ptrdiff_t>(pixels), ppm.end());
    return raster;
}

struct ImageRow {
    int page;
    std::string type;  // "image" or "smask"
    int width, height;
};

inline std::vector<ImageRow> images_of(const fs::path& pdf) {
    std::vector<ImageRow> rows;
    std::istringstream listing(run("pdfimages -list " + shell_quote(pdf)));
    static const std::regex kRow(R"(^\s*(\d+)\s+\d+\s+(\w+)\s+(\d+)\s+(\d+)\s)");
    for (std::string line; std::getline(listing, line);) {
        std::smatch m;
        if (std::regex_search(line, m, kRow)) {
            rows.push_back({std::stoi(m[1]), m[2], std::stoi(m[3]), std::stoi(m[4])});
        }
    }
    return rows;
}

// A small logo with a transparent half, made at test time.
inline void write_rgba_png(const fs::path& path, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int i = 0; i < width * height; ++i) {
        pixels[i * 4] = 200;
        pixels[i * 4 + 1] = 20;
        pixels[i * 4 + 2] = 20;
        pixels[i * 4 + 3] = (i % width) < width / 2 ? 255 : 0;
    }
    ASSERT_TRUE(png_image_write_to_file(&image, path.string().c_str(), 0, pixels.data(), 0, nullptr))
        << image.message;
}

// A fresh empty folder per test, removed afterwards.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("brisane_report_" + name + "_" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

}  // namespace brisane::testing
