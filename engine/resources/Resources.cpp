/*
 * Turns a resource path into a file inside the assets directory and reads it. A load checks the
 * path, lets Resolve choose between the exact name and the name with an extension, and reads the
 * bytes, which the text, line and JSON loaders then shape. Failures pass up the same chain as
 * Error values. The search for the assets directory is separate and static, so it needs no
 * Resources object.
 */
#include "engine/resources/Resources.h"

#include "engine/core/Log.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace eng {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::optional<Error> CheckPath(std::string_view path)
{
    if (path.empty()) return Error{Error::Kind::Invalid, "", 0, "empty resource path"};
    const fs::path relative(path);
    // Joining an absolute path onto the assets directory with "/" would discard the directory, so
    // a rooted path is refused before Resolve joins the two.
    if (relative.has_root_path()) {
        return Error{Error::Kind::Invalid, std::string(path), 0,
                     "a resource path must be relative to the assets directory"};
    }
    // Whole components are compared, so "a/../b" is refused while a file called "notes..old"
    // passes.
    for (const fs::path& part : relative) {
        if (part == "..") {
            return Error{Error::Kind::Invalid, std::string(path), 0,
                         "a resource path may not contain \"..\" (it would leave the assets directory)"};
        }
    }
    return std::nullopt;
}

Result<std::string> ReadFile(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error{Error::Kind::Io, file.string(), 0, fmt::format("cannot open: {}", std::strerror(errno))};
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return Error{Error::Kind::Io, file.string(), 0, "cannot read the file"};
    // Left in, the mark would become part of the first line or stand before the first JSON token.
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    return text;
}

bool IsDirectory(const fs::path& dir)
{
    std::error_code ignored;
    return !dir.empty() && fs::is_directory(dir, ignored);
}

// Makes a found directory independent of later changes of the working directory. ".." is folded on
// the text alone: "/opt/game/bin/../share" becomes "/opt/game/share". If no absolute form can be
// made, the path stays as given.
fs::path Absolute(const fs::path& dir)
{
    std::error_code failed;
    fs::path absolute = fs::absolute(dir, failed);
    return failed ? dir : absolute.lexically_normal();
}

} // namespace

Resources::Resources(fs::path assets) : assetsDir(std::move(assets)) {}

Result<fs::path> Resources::Resolve(std::string_view path, std::string_view extension) const
{
    if (std::optional<Error> invalid = CheckPath(path)) return *invalid;
    const std::string exact(path);
    // A directory with the exact name does not end the search: it fails the regular file test, and
    // the name with the extension is tried next.
    for (const std::string& candidate : {exact, exact + std::string(extension)}) {
        const fs::path file = assetsDir / candidate;
        std::error_code failed;
        const fs::file_status status = fs::status(file, failed);
        // Has to come before the test of `failed`, since a missing file may set the error code as
        // well; the other order would report a missing exact name as Io and not try the extension.
        if (status.type() == fs::file_type::not_found) continue;
        if (failed) return Error{Error::Kind::Io, file.string(), 0, fmt::format("cannot read: {}", failed.message())};
        if (fs::is_regular_file(status)) return file;
    }
    return Error{Error::Kind::Missing, exact, 0,
                 fmt::format("no such resource in {} (looked for \"{}\" and \"{}{}\")", assetsDir.string(), exact,
                             exact, extension)};
}

Result<std::string> Resources::Read(std::string_view path, std::string_view extension) const
{
    Result<fs::path> file = Resolve(path, extension);
    if (!file) return file.error();
    return ReadFile(*file);
}

Result<std::string> Resources::LoadText(std::string_view path) const { return Read(path, ".txt"); }

// Cuts at each "\n", so "a\r\n\nb" gives "a", "" and "b". Text ending in "\n" leaves `rest` empty,
// which ends the loop without another line. A "\r" is dropped only before a "\n"; at the end of an
// unterminated last line it stays.
Result<std::vector<std::string>> Resources::LoadLines(std::string_view path) const
{
    Result<std::string> text = Read(path, ".txt");
    if (!text) return text.error();
    std::vector<std::string> lines;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            lines.emplace_back(line);
            break;
        }
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.emplace_back(line);
        rest.remove_prefix(end + 1);
    }
    return lines;
}

Result<JsonDocument> Resources::LoadJson(std::string_view path) const
{
    Result<Source> source = LoadJsonSource(path);
    if (!source) return source.error();
    return JsonDocument::Parse(source->text, source->file.string());
}

Result<Resources::Source> Resources::LoadJsonSource(std::string_view path) const
{
    Result<fs::path> file = Resolve(path, ".json");
    if (!file) return file.error();
    Result<std::string> text = ReadFile(*file);
    if (!text) return text.error();
    return Source{std::move(*file), std::move(*text)};
}

bool Resources::Exists(std::string_view path) const
{
    if (CheckPath(path)) return false;
    for (std::string_view extension : {".txt", ".json"}) {
        const Result<fs::path> file = Resolve(path, extension);
        if (file.ok() || file.error().kind == Error::Kind::Io) return true;   // there, if unreadable
    }
    return false;
}

Result<fs::path> Resources::FindAssetsDir(const Search& search)
{
    std::error_code failed;
    // The link leads to the running program; when it cannot be read, the empty path makes the
    // overload skip both places near the executable.
    const fs::path executable = fs::read_symlink("/proc/self/exe", failed);
    return FindAssetsDir(search, failed ? fs::path{} : executable);
}

Result<fs::path> Resources::FindAssetsDir(const Search& search, const fs::path& executable)
{
    // What the user names is what is used: falling back to other data would race on data nobody asked for.
    if (search.option) {
        if (IsDirectory(*search.option)) return Absolute(*search.option);
        return Error{Error::Kind::Missing, search.option->string(), 0,
                     fmt::format("{} names no directory", search.optionName)};
    }
    // A variable set to an empty string counts as not set, and the search goes on.
    if (const char* variable = search.variable.empty() ? nullptr : std::getenv(search.variable.c_str());
        variable && *variable) {
        if (IsDirectory(variable)) return Absolute(variable);
        return Error{Error::Kind::Missing, variable, 0, fmt::format("{} names no directory", search.variable)};
    }
    if (!executable.empty()) {
        const fs::path beside = executable.parent_path() / "assets";
        if (IsDirectory(beside)) return Absolute(beside);
        const fs::path installed = executable.parent_path() / ".." / "share" / search.product / "assets";
        if (IsDirectory(installed)) return Absolute(installed);
    }
    return Error{Error::Kind::Missing, "", 0,
                 fmt::format("no assets directory beside the executable or in share/{}/assets; give one with {} or {}",
                             search.product, search.optionName, search.variable)};
}

} // namespace eng
