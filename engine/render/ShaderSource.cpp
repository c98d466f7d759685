/*
 * Expands a shader file and its includes into one GLSL text, and turns the compiler's numbered
 * messages back into file names. Load writes the header lines, then Expander walks the includes
 * depth first, appending to the same ShaderSource. A file's position in `files` is the number
 * written in its #line directives, and NameFiles looks names up by that same number.
 */
#include "engine/render/ShaderSource.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <fstream>
#include <sstream>

namespace eng {
namespace {

// The root file has depth 0, so files may sit eight includes below it; an include line inside the
// eighth is an error.
constexpr int kMaxIncludeDepth = 8;

Result<std::string> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{Error::Kind::Missing, path.string(), 0, "no such shader file"};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The quoted path of an `#include "path"` line, or empty.
std::string_view IncludeOf(std::string_view line)
{
    // Leading blanks are allowed. An unclosed quote or an empty path gives an empty result too,
    // and Expand then copies the line as ordinary text.
    std::size_t k = line.find_first_not_of(" \t");
    if (k == std::string_view::npos || line.compare(k, 8, "#include") != 0) return {};
    const std::size_t open = line.find('"', k + 8);
    const std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
    if (close == std::string_view::npos) return {};
    return line.substr(open + 1, close - open - 1);
}

struct Expander {
    const std::filesystem::path& dir;
    ShaderSource& out;

    Status Expand(const std::string& file, int depth)
    {
        // Taken before the push, so it is this file's index. Listing the file before reading it
        // also ends cycles: an include that leads back here finds the name and is skipped.
        const int number = static_cast<int>(out.files.size());
        out.files.push_back(file);
        Result<std::string> text = ReadFile(dir / file);
        if (!text) return text.error();
        out.text += fmt::format("#line 1 {}\n", number);
        std::istringstream lines(*text);
        std::string line;
        int lineNumber = 0;
        while (std::getline(lines, line)) {
            ++lineNumber;
            // The file is read in binary, so CRLF line ends still carry their '\r'.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string_view include = IncludeOf(line);
            if (include.empty()) {
                out.text += line;
                out.text += '\n';
                continue;
            }
            const std::string target(include);
            if (depth >= kMaxIncludeDepth) {
                return Error{Error::Kind::Malformed, file, lineNumber, fmt::format("includes nest too deep at \"{}\"", target)};
            }
            // Any ".." is refused, even inside a name such as "a..b.glsl".
            if (target.find("..") != std::string::npos || (!target.empty() && target.front() == '/')) {
                return Error{Error::Kind::Invalid, file, lineNumber, fmt::format("include \"{}\" leaves the shader folder", target)};
            }
            if (std::find(out.files.begin(), out.files.end(), target) == out.files.end()) {
                if (const Status s = Expand(target, depth + 1); !s) {
                    // ReadFile knows no including line, so its error is replaced by one that
                    // points at the include. A file missing further down was already reported that
                    // way by the inner call and passes through unchanged.
                    if (s.error().kind == Error::Kind::Missing && s.error().file == (dir / target).string()) {
                        return Error{Error::Kind::Missing, file, lineNumber, fmt::format("included file \"{}\" not found", target)};
                    }
                    return s;
                }
            }
            out.text += fmt::format("#line {} {}\n", lineNumber + 1, number);
        }
        return {};
    }
};

} // namespace

Result<ShaderSource> ShaderSource::Load(const std::filesystem::path& dir, std::string_view name, std::string_view stage)
{
    ShaderSource source;
    // GLSL wants #version ahead of any other code, so it is written before the stage define and
    // the files' text.
    source.text = fmt::format("#version 330 core\n#define {}\n", stage);
    Expander expander{dir, source};
    if (const Status s = expander.Expand(std::string(name) + ".glsl", 0); !s) return s.error();
    return source;
}

// Works line by line. If file 1 is "light.glsl", "1:12(5): error" becomes "light.glsl:12: error",
// and "1(12) : error" becomes "light.glsl:12 : error".
std::string ShaderSource::NameFiles(std::string_view log) const
{
    std::string out;
    std::size_t k = 0;
    while (k < log.size()) {
        // At the start of each line: "N:LINE(COL)" (Mesa) or "N(LINE)" (others).
        std::size_t end = log.find('\n', k);
        if (end == std::string_view::npos) end = log.size();
        std::string_view line = log.substr(k, end - k);
        std::size_t p = 0;
        while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) ++p;
        bool rewritten = false;
        if (p > 0 && p < line.size() && (line[p] == ':' || line[p] == '(')) {
            const int file = std::stoi(std::string(line.substr(0, p)));
            std::size_t q = p + 1;
            while (q < line.size() && std::isdigit(static_cast<unsigned char>(line[q]))) ++q;
            // Without digits after the separator, or with a number no file has, the line is copied
            // as it stands.
            if (q > p + 1 && file >= 0 && file < static_cast<int>(files.size())) {
                const std::string lineNumber(line.substr(p + 1, q - p - 1));
                std::size_t rest = q;
                if (line[p] == ':' && rest < line.size() && line[rest] == '(') {
                    rest = line.find(')', rest);
                    rest = rest == std::string_view::npos ? line.size() : rest + 1;
                } else if (line[p] == '(' && rest < line.size() && line[rest] == ')') {
                    ++rest;
                }
                out += fmt::format("{}:{}{}", files[static_cast<std::size_t>(file)], lineNumber, line.substr(rest));
                rewritten = true;
            }
        }
        if (!rewritten) out += line;
        // A last line without a newline stays without one.
        if (end < log.size()) out += '\n';
        k = end + 1;
    }
    return out;
}

} // namespace eng
