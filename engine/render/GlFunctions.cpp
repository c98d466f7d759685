#define RACER_GL_LOADER
#include "engine/render/GlFunctions.h"

#include <cstdio>
#include <cstring>

namespace eng::gl {

Functions functions;

const char* Load(void* (*lookup)(const char*))
{
    // Pointers to functions and to objects share their representation on every platform the
    // game runs on (POSIX requires it of dlsym), which is what a GL lookup hands back.
#define RACER_GL_LOOK_UP(type, name)                                                  \
    functions.name = reinterpret_cast<type>(reinterpret_cast<void (*)()>(lookup(#name))); \
    if (!functions.name) return #name;
    RACER_GL_FUNCTIONS(RACER_GL_LOOK_UP)
#undef RACER_GL_LOOK_UP
    return "";
}

int Version()
{
    // "3.3 (Core Profile) Mesa ..." or "OpenGL ES 3.2 ...": the first two numbers in the text.
    const auto* text = reinterpret_cast<const char*>(functions.glGetString(GL_VERSION));
    if (!text) return 0;
    while (*text && (*text < '0' || *text > '9')) ++text;
    int major = 0;
    int minor = 0;
    if (std::sscanf(text, "%d.%d", &major, &minor) != 2) return 0;
    return major * 10 + minor;
}

bool HasExtension(const char* name)
{
    GLint count = 0;
    functions.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint k = 0; k < count; ++k) {
        const auto* extension = reinterpret_cast<const char*>(functions.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(k)));
        if (extension && std::strcmp(extension, name) == 0) return true;
    }
    return false;
}

} // namespace eng::gl
