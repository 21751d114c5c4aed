// The one way the drawing code reaches OpenGL and GLU: every call goes through the current GLApi, whose
// default methods call the library (opened by the first call that needs it). Tests install a RecordingGLApi
// in its place to see what was drawn and compiled; it records each call with its numeric arguments and
// passes it on (or swallows it).
#pragma once

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "compat/gl/GLLibrary.h"

// ret, name, parameter list, argument list, library function.
#define VERANTH_GL_CALLS(X)                                                                                  \
    X(void, Begin, (GLenum mode), (mode), glBegin)                                                           \
    X(void, End, (), (), glEnd)                                                                              \
    X(void, Vertex3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), glVertex3d)                           \
    X(void, Vertex2d, (GLdouble x, GLdouble y), (x, y), glVertex2d)                                          \
    X(void, Normal3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), glNormal3d)                           \
    X(void, Color3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), glColor3f)                                \
    X(void, Color4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), glColor4f)                  \
    X(void, Color4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a), glColor4ub)                \
    X(void, Color3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b), glColor3ub)                              \
    X(void, NewList, (GLuint list, GLenum mode), (list, mode), glNewList)                                    \
    X(void, EndList, (), (), glEndList)                                                                      \
    X(GLuint, GenLists, (GLsizei range), (range), glGenLists)                                                \
    X(void, DeleteLists, (GLuint list, GLsizei range), (list, range), glDeleteLists)                         \
    X(void, CallList, (GLuint list), (list), glCallList)                                                     \
    X(void, CallLists, (GLsizei n, GLenum type, const GLvoid* lists), (n, type, lists), glCallLists)         \
    X(void, ListBase, (GLuint base), (base), glListBase)                                                     \
    X(void, PushMatrix, (), (), glPushMatrix)                                                                \
    X(void, PopMatrix, (), (), glPopMatrix)                                                                  \
    X(void, MultMatrixd, (const GLdouble* m), (m), glMultMatrixd)                                            \
    X(void, LoadIdentity, (), (), glLoadIdentity)                                                            \
    X(void, MatrixMode, (GLenum mode), (mode), glMatrixMode)                                                 \
    X(void, Translated, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), glTranslated)                       \
    X(void, Rotated, (GLdouble a, GLdouble x, GLdouble y, GLdouble z), (a, x, y, z), glRotated)              \
    X(void, Scaled, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), glScaled)                               \
    X(void, Enable, (GLenum cap), (cap), glEnable)                                                           \
    X(void, Disable, (GLenum cap), (cap), glDisable)                                                         \
    X(GLboolean, IsEnabled, (GLenum cap), (cap), glIsEnabled)                                                \
    X(void, GetIntegerv, (GLenum name, GLint * out), (name, out), glGetIntegerv)                             \
    X(void, GetFloatv, (GLenum name, GLfloat * out), (name, out), glGetFloatv)                               \
    X(void, GetMaterialfv, (GLenum face, GLenum name, GLfloat * out), (face, name, out), glGetMaterialfv)    \
    X(void, GetLightfv, (GLenum light, GLenum name, GLfloat * out), (light, name, out), glGetLightfv)        \
    X(void, DepthFunc, (GLenum f), (f), glDepthFunc)                                                         \
    X(void, BlendFunc, (GLenum s, GLenum d), (s, d), glBlendFunc)                                            \
    X(void, PixelStorei, (GLenum name, GLint value), (name, value), glPixelStorei)                           \
    X(void, Lightfv, (GLenum light, GLenum name, const GLfloat* v), (light, name, v), glLightfv)             \
    X(void, LightModelfv, (GLenum name, const GLfloat* v), (name, v), glLightModelfv)                        \
    X(void, LightModeli, (GLenum name, GLint v), (name, v), glLightModeli)                                   \
    X(void, Materialfv, (GLenum face, GLenum name, const GLfloat* v), (face, name, v), glMaterialfv)         \
    X(void, Materialf, (GLenum face, GLenum name, GLfloat v), (face, name, v), glMaterialf)                  \
    X(void, ColorMaterial, (GLenum face, GLenum mode), (face, mode), glColorMaterial)                        \
    X(void, Fogi, (GLenum name, GLint v), (name, v), glFogi)                                                 \
    X(void, Fogf, (GLenum name, GLfloat v), (name, v), glFogf)                                               \
    X(void, Fogfv, (GLenum name, const GLfloat* v), (name, v), glFogfv)                                      \
    X(void, Hint, (GLenum target, GLenum mode), (target, mode), glHint)                                      \
    X(void, Viewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h), glViewport)                    \
    X(void, Frustum, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),               \
      (l, r, b, t, n, f), glFrustum)                                                                         \
    X(void, Ortho, (GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f),                 \
      (l, r, b, t, n, f), glOrtho)                                                                           \
    X(void, ClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), glClearColor)            \
    X(void, ClearDepth, (GLclampd d), (d), glClearDepth)                                                     \
    X(void, Clear, (GLbitfield mask), (mask), glClear)                                                       \
    X(void, ColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), glColorMask)      \
    X(void, DrawBuffer, (GLenum mode), (mode), glDrawBuffer)                                                 \
    X(void, FrontFace, (GLenum mode), (mode), glFrontFace)                                                   \
    X(void, CullFace, (GLenum mode), (mode), glCullFace)                                                     \
    X(void, PolygonMode, (GLenum face, GLenum mode), (face, mode), glPolygonMode)                            \
    X(void, ShadeModel, (GLenum mode), (mode), glShadeModel)                                                 \
    X(void, LineWidth, (GLfloat w), (w), glLineWidth)                                                        \
    X(void, RasterPos3d, (GLdouble x, GLdouble y, GLdouble z), (x, y, z), glRasterPos3d)                     \
    X(void, RasterPos2d, (GLdouble x, GLdouble y), (x, y), glRasterPos2d)                                    \
    X(void, DrawPixels, (GLsizei w, GLsizei h, GLenum format, GLenum type, const GLvoid* data),              \
      (w, h, format, type, data), glDrawPixels)                                                              \
    X(void, Bitmap,                                                                                          \
      (GLsizei w, GLsizei h, GLfloat xo, GLfloat yo, GLfloat xm, GLfloat ym, const GLubyte* b),              \
      (w, h, xo, yo, xm, ym, b), glBitmap)                                                                   \
    X(void, Flush, (), (), glFlush)                                                                          \
    X(void, Finish, (), (), glFinish)                                                                        \
    X(const GLubyte*, GetString, (GLenum name), (name), glGetString)                                         \
    X(GLint, RenderMode, (GLenum mode), (mode), glRenderMode)                                                \
    X(void, FeedbackBuffer, (GLsizei size, GLenum type, GLfloat * buffer), (size, type, buffer),             \
      glFeedbackBuffer)                                                                                      \
    X(void, PassThrough, (GLfloat token), (token), glPassThrough)                                            \
    X(void, LookAt,                                                                                          \
      (GLdouble ex, GLdouble ey, GLdouble ez, GLdouble cx, GLdouble cy, GLdouble cz, GLdouble ux,            \
       GLdouble uy, GLdouble uz),                                                                            \
      (ex, ey, ez, cx, cy, cz, ux, uy, uz), gluLookAt)                                                       \
    X(GLUquadric*, NewQuadric, (), (), gluNewQuadric)                                                        \
    X(void, DeleteQuadric, (GLUquadric * q), (q), gluDeleteQuadric)                                          \
    X(void, QuadricDrawStyle, (GLUquadric * q, GLenum style), (q, style), gluQuadricDrawStyle)               \
    X(void, QuadricOrientation, (GLUquadric * q, GLenum o), (q, o), gluQuadricOrientation)                   \
    X(void, Sphere, (GLUquadric * q, GLdouble r, GLint slices, GLint stacks), (q, r, slices, stacks),        \
      gluSphere)                                                                                             \
    X(void, Cylinder, (GLUquadric * q, GLdouble base, GLdouble top, GLdouble h, GLint slices, GLint stacks), \
      (q, base, top, h, slices, stacks), gluCylinder)                                                        \
    X(void, Disk, (GLUquadric * q, GLdouble inner, GLdouble outer, GLint slices, GLint loops),               \
      (q, inner, outer, slices, loops), gluDisk)

// One virtual method is generated for each entry of VERANTH_GL_CALLS, so a new entry extends this
// class and RecordingGLApi together. The class holds no data, and a subclass can replace single
// calls.
class GLApi {
public:
    virtual ~GLApi() = default;
// Turns a table entry into a method. The parameter and argument lists arrive in parentheses, which
// makes each one macro argument despite its commas: Vertex2d ends in `function (x, y)`. A null
// function goes to Missing, so callers need no test of their own. Output pointers are then left
// unwritten, so a buffer given to GetIntegerv should hold a usable value beforehand.
#define VERANTH_GL_DECLARE(ret, name, params, args, fn)                                                      \
    virtual ret name params {                                                                                \
        const auto function = VERANTH_GL_FUNCTION(fn);                                                       \
        if (!function) return Missing<ret>();                                                                \
        return function args;                                                                                \
    }
    VERANTH_GL_CALLS(VERANTH_GL_DECLARE)
#undef VERANTH_GL_DECLARE

private:
    // What a call answers when the library cannot be opened: nothing is drawn, as without a context.
    template <class R> static R Missing() {
        // For void the branch is dropped and the function just ends. Otherwise R{} is a zero of
        // the right type: GenLists gives 0, IsEnabled gives GL_FALSE, GetString and NewQuadric
        // give null, and callers must accept such values.
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

// The dispatch in use; SetGLApi(null) restores the library's.
GLApi& GL();
// Stores the bare pointer and takes no ownership: the object must outlive its time as the current
// one, so a test sets null before its recorder goes out of scope. References obtained from GL()
// earlier go on pointing to the former implementation.
void SetGLApi(GLApi* api);

// One recorded call: its name (as in GLApi, "Begin", "Sphere", ...) and its numeric arguments (pointers as 0;
// MultMatrixd records its 16 values).
struct GLCall {
    std::string name;
    // Values in parameter order, widened to double, which holds any 32-bit enum or integer
    // exactly: Begin(GL_TRIANGLES) gives {4} and Color3ub(255, 0, 0) gives {255, 0, 0}. Calls
    // without parameters leave it empty, so test the size before reading an element.
    std::vector<double> args;
};

// Records every call, then passes it to the library unless `forward` is off (lists then come from a counter).
class RecordingGLApi : public GLApi {
public:
    // Kept in call order, which CompiledInto relies on to tell what lies between two calls. It
    // grows until Clear() empties it.
    std::vector<GLCall> calls;
    // Read anew at every call. Keep it unchanged while lists or quadrics are in use: a list number
    // or quadric made under one setting means nothing under the other.
    bool forward = true;
    // The next list number handed out when forwarding is off. It starts at 1 because OpenGL uses 0
    // to report that no list could be made.
    GLuint nextList = 1;

    // This overload without parameters empties the recording; Clear(mask) is the recorded OpenGL
    // call. The list counter is left alone, so emptying the recording does not restart the
    // numbering.
    void Clear() { calls.clear(); }
    // Compares whole names and ignores arguments, so Count("Color3f") leaves out Color4f calls,
    // and an unknown name gives 0.
    std::size_t Count(const std::string& name) const;
    // The calls between (not including) the first NewList of the list and the EndList that closes it.
    std::vector<GLCall> CompiledInto(GLuint list) const;

// Record comes first because Default reads the newest entry for GenLists. `Values args` expands
// like the call in the base macro: (r, g, b) becomes Values (r, g, b). The qualified GLApi::name
// skips virtual dispatch; a plain call would come back to this override and recurse without end.
#define VERANTH_GL_RECORD(ret, name, params, args, fn)                                                       \
    ret name params override {                                                                               \
        Record(#name, Values args);                                                                          \
        if (forward) return GLApi::name args;                                                                \
        return Default<ret>(#name);                                                                          \
    }
    VERANTH_GL_CALLS(VERANTH_GL_RECORD)
#undef VERANTH_GL_RECORD

private:
    // Takes the arguments by value and keeps their types, which Append uses to choose a treatment.
    // An empty pack gives an empty vector, as for End().
    template <class... A> static std::vector<double> Values(A... a) {
        std::vector<double> out;
        (Append(out, a), ...);
        return out;
    }
    // The branch is chosen at compile time from the parameter's type. Arithmetic types add one
    // number; a pointer other than const GLdouble* adds a single 0, so later arguments keep their
    // places: Sphere(q, 1.5, 12, 8) is stored as {0, 1.5, 12, 8}.
    template <class T> static void Append(std::vector<double>& out, T v) {
        if constexpr (std::is_arithmetic_v<T>)
            out.push_back(static_cast<double>(v));
        else if constexpr (std::is_same_v<T, const GLdouble*>) {
            // MultMatrixd is the one entry with this pointer type, and OpenGL defines its argument
            // as 16 values, hence the fixed length. The values are copied since the caller's
            // matrix may change after the call. A null pointer adds nothing and leaves the
            // arguments empty.
            if (v) out.insert(out.end(), v, v + 16);
        } else
            out.push_back(0.0);
    }
    void Record(const char* name, std::vector<double> args) {
        calls.push_back({name, std::move(args)});
    }
    // Answers by return type in place of the library when forwarding is off. It is not static
    // because GenLists advances nextList. As in Missing, output buffers stay as the caller left
    // them.
    template <class R> R Default(const char* name) {
        if constexpr (std::is_same_v<R, GLuint>) {
            // The comparison goes through std::string because == on two char pointers would
            // compare addresses. GenLists is the one entry that returns GLuint, so the 0 below is
            // not reached with the present table.
            if (std::string(name) == "GenLists") {
                const GLuint first = nextList;
                // Record has just run, so the last call is this GenLists and its first argument is
                // the range. From nextList 1, GenLists(3) returns 1 and moves the counter to 4,
                // keeping 1 to 3 for the caller.
                nextList += static_cast<GLuint>(calls.back().args[0]);
                return first;
            }
            return 0;
        } else if constexpr (std::is_same_v<R, GLUquadric*>) {
            // The address is non-null, so code that checks the result of NewQuadric carries on.
            // One address serves all quadrics, so the pointers cannot tell two of them apart.
            static char quadric; // a stand-in that is never handed to the library
            return reinterpret_cast<GLUquadric*>(&quadric);
        } else if constexpr (std::is_void_v<R>) {
            return;
        } else {
            return R{};
        }
    }
};
