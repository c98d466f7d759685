#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Result.h"

#include <functional>
#include <string_view>

namespace eng {
class Resources;
}

// Reads the vehicle settings resources: a JSON object whose members are the fields a record
// describes, by the same names. Absent fields keep their values; unknown fields, values of the
// wrong type and unknown enumeration names are errors that name the file and the line.
namespace drv_resources {

/// Runs `describe` over the JSON resource at `path`. On an error the record may be partly read.
eng::Status Read(const eng::Resources& resources, std::string_view path,
                 const std::function<void(eng::FieldVisitor&)>& describe);

template <typename T>
eng::Status Read(const eng::Resources& resources, std::string_view path, T& record)
{
    return Read(resources, path, [&record](eng::FieldVisitor& v) { record.Describe(v); });
}

} // namespace drv_resources
