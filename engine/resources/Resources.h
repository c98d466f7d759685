#pragma once
#include "engine/core/Result.h"
#include "engine/resources/Json.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

// Text and JSON resources by path inside one assets directory. A path names a file relative to
// that directory ("RacerNames", "DRV Assets/DRV_Settings"); the file is the exact path or the
// path with the type's extension (".txt" for text, ".json" for JSON), the exact path first.
//
// Loads never log: a missing resource is Error::Kind::Missing (callers that expect it say so
// themselves), an unreadable one Io, a malformed one Malformed with the file's full path and
// the line, and a path that is absolute or contains ".." Invalid.
class Resources {
public:
    /// Serves resources from `assetsDir`, which need not exist (every load is then Missing).
    explicit Resources(std::filesystem::path assetsDir);

    /// The directory resources are read from, as given.
    const std::filesystem::path& AssetsDir() const { return assetsDir; }

    /// The text of the resource, without a leading UTF-8 byte order mark.
    Result<std::string> LoadText(std::string_view path) const;
    /// Every line of the text resource in file order, empty ones included, without their "\n"
    /// or "\r\n"; a final line ending does not start another line.
    Result<std::vector<std::string>> LoadLines(std::string_view path) const;
    /// The JSON resource, parsed; errors name the file and line.
    Result<JsonDocument> LoadJson(std::string_view path) const;
    /// The text LoadJson parses for `path`, and the full path of its file (as errors name it).
    struct Source {
        std::filesystem::path file;
        std::string text;
    };
    Result<Source> LoadJsonSource(std::string_view path) const;
    /// Whether the path names a file as is, as text or as JSON.
    bool Exists(std::string_view path) const;

    /// Where an application looks for its assets.
    struct Search {
        std::optional<std::filesystem::path> option;   // given on the command line
        std::string optionName;                         // how messages name the option, e.g. "--assets"
        std::string variable;                           // environment variable naming the directory
        std::string product;                            // an install keeps them in "share/<product>/assets"
    };

    /// The assets directory to use: the option, else the variable, else "assets" beside the
    /// executable, else "<exe dir>/../share/<product>/assets"; only a directory that exists
    /// counts. An option or variable naming no directory is an error (Missing), never passed over.
    static Result<std::filesystem::path> FindAssetsDir(const Search& search);
    /// The same search, with the executable's path given instead of read from /proc/self/exe.
    static Result<std::filesystem::path> FindAssetsDir(const Search& search, const std::filesystem::path& executable);

private:
    Result<std::filesystem::path> Resolve(std::string_view path, std::string_view extension) const;
    Result<std::string> Read(std::string_view path, std::string_view extension) const;

    std::filesystem::path assetsDir;
};

} // namespace eng
