#pragma once
// OpenGL for the engine's drawing sources only: the entry points the renderer calls, looked up
// through the window's library once a context is current. A headless run never maps a GL
// loader library: the program links none.
#include <GL/glcorearb.h>

// Every entry point the renderer calls, with the type of its pointer.
#define RACER_GL_FUNCTIONS(X) \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(PFNGLATTACHSHADERPROC, glAttachShader) \
    X(PFNGLBINDBUFFERPROC, glBindBuffer) \
    X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer) \
    X(PFNGLBINDTEXTUREPROC, glBindTexture) \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray) \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation) \
    X(PFNGLBLENDFUNCPROC, glBlendFunc) \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate) \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer) \
    X(PFNGLBUFFERDATAPROC, glBufferData) \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
    X(PFNGLCLEARPROC, glClear) \
    X(PFNGLCLEARCOLORPROC, glClearColor) \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
    X(PFNGLCREATESHADERPROC, glCreateShader) \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers) \
    X(PFNGLDELETESHADERPROC, glDeleteShader) \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays) \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc) \
    X(PFNGLDEPTHMASKPROC, glDepthMask) \
    X(PFNGLDISABLEPROC, glDisable) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray) \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays) \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer) \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements) \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex) \
    X(PFNGLENABLEPROC, glEnable) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
    X(PFNGLFRONTFACEPROC, glFrontFace) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers) \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers) \
    X(PFNGLGENTEXTURESPROC, glGenTextures) \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays) \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap) \
    X(PFNGLGETACTIVEUNIFORMPROC, glGetActiveUniform) \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv) \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog) \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
    X(PFNGLGETSTRINGPROC, glGetString) \
    X(PFNGLGETSTRINGIPROC, glGetStringi) \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei) \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset) \
    X(PFNGLREADBUFFERPROC, glReadBuffer) \
    X(PFNGLREADPIXELSPROC, glReadPixels) \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample) \
    X(PFNGLSCISSORPROC, glScissor) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource) \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D) \
    X(PFNGLTEXPARAMETERFPROC, glTexParameterf) \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri) \
    X(PFNGLUNIFORM1FPROC, glUniform1f) \
    X(PFNGLUNIFORM1IPROC, glUniform1i) \
    X(PFNGLUNIFORM3FPROC, glUniform3f) \
    X(PFNGLUNIFORM3FVPROC, glUniform3fv) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv) \
    X(PFNGLUNIFORMMATRIX3FVPROC, glUniformMatrix3fv) \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv) \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
    X(PFNGLVIEWPORTPROC, glViewport)

namespace eng::gl {

// Plain aggregate of pointers with no ownership: the driver owns the code they point at, so
// copying or dropping the table frees nothing. A field still null means Load has not found that
// function, and calling through it is undefined behaviour rather than a reported GL error.
struct Functions {
// Turns one table row into one field, so X(PFNGLCLEARPROC, glClear) becomes a PFNGLCLEARPROC
// member called glClear that starts as nullptr. The PFN types also carry the platform's calling
// convention, which a hand-written pointer type could miss.
#define RACER_GL_POINTER(type, name) type name = nullptr;
    // This expansion must stay above the gl defines at the end of the header. Below them, the
    // preprocessor would replace each name before it became a field, and the struct would not
    // compile. The helper macro is dropped straight after, so its name stays free.
    RACER_GL_FUNCTIONS(RACER_GL_POINTER)
#undef RACER_GL_POINTER
};

/// The entry points of the current context (the same for every context of a driver).
extern Functions functions;

/// Looks every entry point up through `lookup` (SDL_GL_GetProcAddress); the name of the first
/// one the driver lacks, or empty when all are there.
const char* Load(void* (*lookup)(const char*));

/// The current context's version as major * 10 + minor (33 for OpenGL 3.3).
int Version();

/// Whether the current context offers the extension `name`.
bool HasExtension(const char* name);

} // namespace eng::gl

// The renderer calls OpenGL by its own names (the loader itself reads the table by field).
#ifndef RACER_GL_LOADER
#define glActiveTexture ::eng::gl::functions.glActiveTexture
// The leading :: makes the replacement work from inside any namespace, including eng itself. The
// preprocessor does not expand a macro again inside its own replacement, so the last
// glAttachShader stays a field name. A header that declares these gl names itself has to be
// included before this one, or its declarations would be rewritten too.
#define glAttachShader ::eng::gl::functions.glAttachShader
#define glBindBuffer ::eng::gl::functions.glBindBuffer
// The binding takes effect at the next link of the program, so this call belongs before
// glLinkProgram, as in GlPrograms::Find.
#define glBindFragDataLocation ::eng::gl::functions.glBindFragDataLocation
#define glBindFramebuffer ::eng::gl::functions.glBindFramebuffer
#define glBindRenderbuffer ::eng::gl::functions.glBindRenderbuffer
#define glBindTexture ::eng::gl::functions.glBindTexture
#define glBindVertexArray ::eng::gl::functions.glBindVertexArray
#define glBlendEquation ::eng::gl::functions.glBlendEquation
#define glBlendFunc ::eng::gl::functions.glBlendFunc
#define glBlendFuncSeparate ::eng::gl::functions.glBlendFuncSeparate
#define glBlitFramebuffer ::eng::gl::functions.glBlitFramebuffer
#define glBufferData ::eng::gl::functions.glBufferData
// Writes only inside storage that glBufferData has already allocated and cannot grow it, so
// callers compare sizes first, as GlStream::Bind and GlMeshes::Use do.
#define glBufferSubData ::eng::gl::functions.glBufferSubData
#define glCheckFramebufferStatus ::eng::gl::functions.glCheckFramebufferStatus
#define glClear ::eng::gl::functions.glClear
#define glClearColor ::eng::gl::functions.glClearColor
#define glCompileShader ::eng::gl::functions.glCompileShader
#define glCreateProgram ::eng::gl::functions.glCreateProgram
#define glCreateShader ::eng::gl::functions.glCreateShader
// The delete calls that take a count and an array skip zero handles, so an object that was never
// generated can be passed on.
#define glDeleteBuffers ::eng::gl::functions.glDeleteBuffers
#define glDeleteFramebuffers ::eng::gl::functions.glDeleteFramebuffers
#define glDeleteProgram ::eng::gl::functions.glDeleteProgram
#define glDeleteRenderbuffers ::eng::gl::functions.glDeleteRenderbuffers
#define glDeleteShader ::eng::gl::functions.glDeleteShader
#define glDeleteTextures ::eng::gl::functions.glDeleteTextures
#define glDeleteVertexArrays ::eng::gl::functions.glDeleteVertexArrays
#define glDepthFunc ::eng::gl::functions.glDepthFunc
#define glDepthMask ::eng::gl::functions.glDepthMask
#define glDisable ::eng::gl::functions.glDisable
#define glDisableVertexAttribArray ::eng::gl::functions.glDisableVertexAttribArray
#define glDrawArrays ::eng::gl::functions.glDrawArrays
#define glDrawBuffer ::eng::gl::functions.glDrawBuffer
#define glDrawElements ::eng::gl::functions.glDrawElements
#define glDrawElementsBaseVertex ::eng::gl::functions.glDrawElementsBaseVertex
#define glEnable ::eng::gl::functions.glEnable
#define glEnableVertexAttribArray ::eng::gl::functions.glEnableVertexAttribArray
#define glFramebufferRenderbuffer ::eng::gl::functions.glFramebufferRenderbuffer
#define glFramebufferTexture2D ::eng::gl::functions.glFramebufferTexture2D
#define glFrontFace ::eng::gl::functions.glFrontFace
#define glGenBuffers ::eng::gl::functions.glGenBuffers
#define glGenFramebuffers ::eng::gl::functions.glGenFramebuffers
#define glGenRenderbuffers ::eng::gl::functions.glGenRenderbuffers
#define glGenTextures ::eng::gl::functions.glGenTextures
#define glGenVertexArrays ::eng::gl::functions.glGenVertexArrays
// Builds the smaller levels from level 0 as it is at that moment, so it has to run again after
// each new upload of level 0.
#define glGenerateMipmap ::eng::gl::functions.glGenerateMipmap
#define glGetActiveUniform ::eng::gl::functions.glGetActiveUniform
#define glGetIntegerv ::eng::gl::functions.glGetIntegerv
#define glGetProgramInfoLog ::eng::gl::functions.glGetProgramInfoLog
#define glGetProgramiv ::eng::gl::functions.glGetProgramiv
#define glGetShaderInfoLog ::eng::gl::functions.glGetShaderInfoLog
#define glGetShaderiv ::eng::gl::functions.glGetShaderiv
#define glGetString ::eng::gl::functions.glGetString
#define glGetStringi ::eng::gl::functions.glGetStringi
#define glGetUniformLocation ::eng::gl::functions.glGetUniformLocation
#define glLinkProgram ::eng::gl::functions.glLinkProgram
// Unpack settings belong to the context, not to a texture, so a value set for one upload stays in
// force for later ones.
#define glPixelStorei ::eng::gl::functions.glPixelStorei
#define glPolygonOffset ::eng::gl::functions.glPolygonOffset
#define glReadBuffer ::eng::gl::functions.glReadBuffer
#define glReadPixels ::eng::gl::functions.glReadPixels
#define glRenderbufferStorage ::eng::gl::functions.glRenderbufferStorage
#define glRenderbufferStorageMultisample ::eng::gl::functions.glRenderbufferStorageMultisample
#define glScissor ::eng::gl::functions.glScissor
#define glShaderSource ::eng::gl::functions.glShaderSource
#define glTexImage2D ::eng::gl::functions.glTexImage2D
#define glTexParameterf ::eng::gl::functions.glTexParameterf
#define glTexParameteri ::eng::gl::functions.glTexParameteri
// The glUniform calls write to the program currently in use, so glUseProgram comes first. Location
// -1 is silently ignored, which lets callers pass on a missing uniform straight from
// GlProgram::Uniform.
#define glUniform1f ::eng::gl::functions.glUniform1f
#define glUniform1i ::eng::gl::functions.glUniform1i
#define glUniform3f ::eng::gl::functions.glUniform3f
#define glUniform3fv ::eng::gl::functions.glUniform3fv
#define glUniform4f ::eng::gl::functions.glUniform4f
#define glUniform4fv ::eng::gl::functions.glUniform4fv
#define glUniformMatrix3fv ::eng::gl::functions.glUniformMatrix3fv
#define glUniformMatrix4fv ::eng::gl::functions.glUniformMatrix4fv
#define glUseProgram ::eng::gl::functions.glUseProgram
// Records the buffer bound to GL_ARRAY_BUFFER at the time of the call in the current vertex array,
// so both must be bound beforehand. The last argument is a byte offset dressed as a pointer.
#define glVertexAttribPointer ::eng::gl::functions.glVertexAttribPointer
#define glViewport ::eng::gl::functions.glViewport
#endif
