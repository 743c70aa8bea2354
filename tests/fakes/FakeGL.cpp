/*
 * Stands in for an OpenGL driver: free functions with OpenGL's signatures write their calls down
 * as lines of text and keep enough state to answer later queries. They take no object, so they
 * reach the FakeGL in force through sCurrent, which the constructor sets and the destructor puts
 * back. The helper call() records the line and raises an error scripted for that function before
 * the state changes. State queries end in lookUp() or readStored(), which raise GL_INVALID_ENUM
 * for a name they do not hold. Code under test gets the functions from coreProcAddress(),
 * procAddress() or dispatch().
 */
#include "fakes/FakeGL.h"

#include "renderer/gl/GLEntryPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvo::fakes {

namespace {

// The instance the free functions work on. A FakeGL remembers the one before it, so nested
// instances have to be destroyed in the reverse order of their creation.
FakeGL* sCurrent = nullptr;

// Aborts rather than returning null, so callers can use the reference unchecked, and a call
// outside a FakeGL's lifetime shows at once.
FakeGL& gl() {
    if (sCurrent == nullptr) {
        std::fputs("FakeGL: an OpenGL function was called with no FakeGL alive\n", stderr);
        std::abort();
    }
    return *sCurrent;
}

// Marks a GLenum for logging by name. GLenum is a plain unsigned integer, so without the wrapper
// arg() would pick the number overload and log GL_BLEND as 3042.
struct E {
    GLenum value;
};

// The arg() overloads turn one argument into its logged text. called() and callsStartingWith()
// compare that text literally, so a changed format stops them from matching.
std::string arg(E e) { return enumName(e.value); }
std::string arg(int v) { return std::to_string(v); }
std::string arg(unsigned v) { return std::to_string(v); }
std::string arg(long long v) { return std::to_string(v); }
// GLboolean is an unsigned char, so this overload logs flags by name; a value other than 0 reads
// as GL_TRUE.
std::string arg(unsigned char v) { return v != 0 ? "GL_TRUE" : "GL_FALSE"; }
// %g keeps six significant digits and drops trailing zeros: 1.0 is logged as 1, and 0.1f as 0.1,
// although widened to double it is 0.100000001.
std::string arg(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}
std::string arg(float v) { return arg(static_cast<double>(v)); }
// Logs only whether the pointer is null, since an address can differ from run to run and no
// expected line could name it.
std::string arg(const void* p) { return p != nullptr ? "ptr" : "null"; }
// A string literal would match the const void* overload and be logged as "ptr", so text has to be
// passed as a std::string.
std::string arg(const std::string& text) { return text; }
// Primitive modes share their values with other enums (GL_LINES is GL_ONE).
struct Primitive {
    GLenum value;
};
std::string arg(Primitive p) {
    static const char* const kNames[] = {"GL_POINTS",     "GL_LINES",          "GL_LINE_LOOP",
                                         "GL_LINE_STRIP", "GL_TRIANGLES",      "GL_TRIANGLE_STRIP",
                                         "GL_TRIANGLE_FAN", "GL_QUADS",        "GL_QUAD_STRIP",
                                         "GL_POLYGON"};
    // The mode is the index into the table, as OpenGL numbers its primitives from 0: 4 gives
    // GL_TRIANGLES. A value past the end goes to enumName().
    return p.value < std::size(kNames) ? kNames[p.value] : enumName(p.value);
}

// The scripted error stays in mCallErrors, so it is raised again at each call of that function
// until the test removes the entry.
void raiseCallError(const char* name) {
    const auto it = gl().mCallErrors.find(name);
    if (it != gl().mCallErrors.end()) {
        gl().raiseError(it->second);
    }
}

void call(const char* name) {
    gl().record(std::string(name) + "()");
    raiseCallError(name);
}

// Builds the line as name(first, second, ...) and records it before raising the scripted error.
// The calling function then goes on, so a scripted error does not by itself keep the state from
// changing. The arg() overloads for built-in types must stand above this template; one for a
// wrapper type of this namespace may follow it, since argument-dependent lookup finds it when the
// template is used.
template <typename First, typename... Rest>
void call(const char* name, First first, Rest... rest) {
    std::string line = std::string(name) + "(" + arg(first);
    ((line += ", " + arg(rest)), ...);
    gl().record(line + ")");
    raiseCallError(name);
}

// Bytes per pixel OpenGL reads for a client pixel format and type.
std::uint64_t pixelBytes(GLenum format, GLenum type) {
    // Four components is the answer for GL_RGBA, GL_BGRA and any format not listed below.
    std::uint64_t components = 4;
    switch (format) {
    case GL_RGB:
    case GL_BGR:
        components = 3;
        break;
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
    case GL_ALPHA:
    case GL_RED:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    default:
        break;
    }
    switch (type) {
    case GL_UNSIGNED_BYTE:
    case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
        return components * 2;
    // Depth and stencil are packed into one 32-bit value, so the component count plays no part.
    case GL_UNSIGNED_INT_24_8:
        return 4;
    default:
        // Types not named above count as four bytes a component, which fits GL_FLOAT and
        // GL_UNSIGNED_INT: GL_RGB with GL_FLOAT gives 12.
        return components * 4;
    }
}

// Touches every byte of the stated size, so an image that is too short makes this loop read past
// its end, where a memory checker can catch it. The count is kept for tests to compare.
void readBytes(const void* pixels, std::uint64_t bytes) {
    const auto* data = static_cast<const unsigned char*>(pixels);
    // volatile keeps the compiler from dropping a loop whose sum nobody uses.
    volatile unsigned sum = 0;
    for (std::uint64_t i = 0; i < bytes; ++i) {
        sum = sum + data[i];
    }
    gl().mLastUploadBytes = bytes;
}

// A compressed upload reads exactly the size it is given.
void readCompressed(GLsizei size, const void* data) {
    // Cleared first, so an upload with null data or no size leaves 0 here and not the count of the
    // upload before it.
    gl().mLastUploadBytes = 0;
    if (data != nullptr && size > 0) {
        readBytes(data, static_cast<std::uint64_t>(size));
    }
}

// Reads what OpenGL would read of an uploaded image, and notes the count.
void readUpload(GLenum format, GLenum type, GLsizei w, GLsizei h, GLsizei d, const void* pixels) {
    // The count is cleared before the early return below. A null image reads no client memory, and
    // neither does an empty one, so both report 0 bytes.
    gl().mLastUploadBytes = 0;
    if (pixels == nullptr || w <= 0 || h <= 0 || d <= 0) {
        return;
    }
    // Four is OpenGL's starting alignment, used until glPixelStorei stores another value in
    // mState.
    std::vector<double> alignment{4};
    const auto it = gl().mState.find(GL_UNPACK_ALIGNMENT);
    if (it != gl().mState.end() && !it->second.empty()) {
        alignment = it->second;
    }
    // An alignment of 0 or less becomes 1, which keeps the division below from dividing by zero.
    const auto align = static_cast<std::uint64_t>(alignment[0] > 0 ? alignment[0] : 1);
    const std::uint64_t row = pixelBytes(format, type) * static_cast<std::uint64_t>(w);
    // Rounds the row up to the next multiple of the alignment. A GL_RGB row of 3 unsigned bytes a
    // pixel and 3 pixels is 9 bytes; with alignment 4 the stride is (9 + 3) / 4 * 4 = 12, with
    // alignment 1 it stays 9.
    const std::uint64_t stride = (row + align - 1) / align * align;
    // The last row counts at full stride too, so the caller's image has to hold its padding: two
    // rows of stride 12 read 24 bytes.
    readBytes(pixels, stride * static_cast<std::uint64_t>(h) * static_cast<std::uint64_t>(d));
}

// Copies the values, so the stored state does not point into the caller's array, which may be gone
// after the call.
std::vector<double> floats(const GLfloat* values, int count) {
    return std::vector<double>(values, values + count);
}

constexpr FakeGL::Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Lets lookUp() answer 0 for a capability that is switched off. Absence from mEnabled alone cannot
// tell such a capability from an unknown name.
bool isCapability(GLenum name) {
    static const std::set<GLenum> sCapabilities = {
        GL_ALPHA_TEST, GL_BLEND, GL_COLOR_MATERIAL, GL_CULL_FACE, GL_DEPTH_TEST, GL_DITHER, GL_FOG,
        GL_LIGHTING, GL_LINE_SMOOTH, GL_MULTISAMPLE, GL_NORMALIZE, GL_POLYGON_OFFSET_FILL, GL_RESCALE_NORMAL,
        GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_LIGHT0,
        GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
    return sCapabilities.count(name) != 0;
}

// Texture bindings belong to a unit, so lookUp() fetches these names from mUnitState and not from
// mState.
bool isUnitState(GLenum name) {
    return name == GL_TEXTURE_BINDING_1D || name == GL_TEXTURE_BINDING_2D || name == GL_TEXTURE_BINDING_3D ||
           name == GL_TEXTURE_BINDING_CUBE_MAP;
}

// Storing a binding and reading it back both go through this mapping, so they agree on the key. A
// target not listed shares the 2D binding.
GLenum bindingOf(GLenum target) {
    switch (target) {
    case GL_TEXTURE_1D:
        return GL_TEXTURE_BINDING_1D;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

template <typename T>
void readInto(GLenum name, T* out) {
    std::vector<double> values;
    // A null out is tested first and raises no error. A failed query leaves out untouched, so the
    // caller sees what it put there before. On success every stored value is written, so out needs
    // room for them: 16 for a matrix, 4 for GL_VIEWPORT.
    if (out == nullptr || !gl().lookUp(name, values)) {
        return;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        out[i] = static_cast<T>(values[i]);
    }
}

// Values are kept as double, which holds every 32-bit integer and every float exactly, so one map
// can answer integer, float and double queries.
void setState(GLenum name, std::vector<double> values) {
    gl().mState[name] = std::move(values);
}

// The key takes the unit active at this moment, so glActiveTexture has to come before the call
// that sets the state.
void setUnitState(GLenum name, std::vector<double> values) {
    gl().mUnitState[{gl().mActiveTexture, name}] = std::move(values);
}

// --- OpenGL 1.1 -----------------------------------------------------------

GLenum GLAPIENTRY fakeGetError() {
    call("glGetError");
    // Reading the error also clears it. That makes room for the next one, since raiseError() drops
    // errors while one is pending.
    return std::exchange(gl().mError, static_cast<GLenum>(GL_NO_ERROR));
}

const GLubyte* GLAPIENTRY fakeGetString(GLenum name) {
    call("glGetString", E{name});
    FakeGL& fake = gl();
    if (fake.fails(name)) {
        return nullptr;
    }
    // Points at the optional and not at its text, so a string without a value can be told from an
    // empty one: only the first makes the function return null.
    const std::optional<std::string>* text = nullptr;
    switch (name) {
    case GL_VERSION:
        text = &fake.mVersion;
        break;
    case GL_VENDOR:
        text = &fake.mVendor;
        break;
    case GL_RENDERER:
        text = &fake.mRenderer;
        break;
    case GL_EXTENSIONS:
        text = &fake.mExtensions;
        break;
    case GL_SHADING_LANGUAGE_VERSION:
        text = &fake.mShadingLanguageVersion;
        break;
    default:
        fake.raiseError(GL_INVALID_ENUM);
        return nullptr;
    }
    // The result points into the FakeGL's own string, so it holds only as long as that string
    // lives and is not changed.
    return text->has_value() ? reinterpret_cast<const GLubyte*>((*text)->c_str()) : nullptr;
}

// The glGet functions for booleans, integers, floats and doubles differ only in the type
// readInto() casts to; scripted failures and unknown names are dealt with in lookUp().
void GLAPIENTRY fakeGetBooleanv(GLenum name, GLboolean* params) {
    call("glGetBooleanv", E{name});
    readInto(name, params);
}
void GLAPIENTRY fakeGetIntegerv(GLenum name, GLint* params) {
    call("glGetIntegerv", E{name});
    readInto(name, params);
}
void GLAPIENTRY fakeGetFloatv(GLenum name, GLfloat* params) {
    call("glGetFloatv", E{name});
    readInto(name, params);
}
void GLAPIENTRY fakeGetDoublev(GLenum name, GLdouble* params) {
    call("glGetDoublev", E{name});
    readInto(name, params);
}
// Reports null for any name, because the array functions below log their pointers without keeping
// them.
void GLAPIENTRY fakeGetPointerv(GLenum name, void** params) {
    call("glGetPointerv", E{name});
    if (params != nullptr) {
        *params = nullptr;
    }
}

bool isTexgenEnable(GLenum cap) {
    return cap == GL_TEXTURE_GEN_S || cap == GL_TEXTURE_GEN_T || cap == GL_TEXTURE_GEN_R || cap == GL_TEXTURE_GEN_Q;
}
// Texture targets and texgen enables belong to the active unit.
GLenum enableKey(GLenum cap) {
    const bool perUnit = cap == GL_TEXTURE_1D || cap == GL_TEXTURE_2D || cap == GL_TEXTURE_3D ||
                         cap == GL_TEXTURE_CUBE_MAP || isTexgenEnable(cap);
    const GLenum unit = gl().mActiveTexture - GL_TEXTURE0;
    // Unit 0 keeps the bare enum, and higher units add their number from bit 20 up, above the
    // enum's own bits: GL_TEXTURE_2D (0x0DE1) on unit 1 becomes 0x100DE1. Enabling, disabling and
    // asking must all use this key to meet the same entry.
    return perUnit && unit != 0 ? cap + (unit << 20) : cap;
}
void GLAPIENTRY fakeEnable(GLenum cap) {
    call("glEnable", E{cap});
    // The texgen test comes first because refusesCoordinateWork() raises an error as it answers.
    // In the other order, enabling GL_BLEND on a high unit would raise one too.
    if (!(isTexgenEnable(cap) && gl().refusesCoordinateWork())) {
        gl().mEnabled.insert(enableKey(cap));
    }
}
void GLAPIENTRY fakeDisable(GLenum cap) {
    call("glDisable", E{cap});
    if (!(isTexgenEnable(cap) && gl().refusesCoordinateWork())) {
        gl().mEnabled.erase(enableKey(cap));
    }
}
GLboolean GLAPIENTRY fakeIsEnabled(GLenum cap) {
    call("glIsEnabled", E{cap});
    // A unit without texture coordinates reports the generator as off and also raises
    // GL_INVALID_OPERATION.
    if (isTexgenEnable(cap) && gl().refusesCoordinateWork()) {
        return GL_FALSE;
    }
    return gl().mEnabled.count(enableKey(cap)) != 0 ? GL_TRUE : GL_FALSE;
}
void GLAPIENTRY fakeHint(GLenum target, GLenum mode) {
    call("glHint", E{target}, E{mode});
    // Stored under the hint's own name, so a glGet of that name returns the mode.
    setState(target, {static_cast<double>(mode)});
}
void GLAPIENTRY fakeFlush() { call("glFlush"); }
void GLAPIENTRY fakeFinish() { call("glFinish"); }
void GLAPIENTRY fakeClear(GLbitfield mask) { call("glClear", mask); }
void GLAPIENTRY fakeClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
    call("glClearColor", r, g, b, a);
    setState(GL_COLOR_CLEAR_VALUE, {r, g, b, a});
}
void GLAPIENTRY fakeClearDepth(GLclampd depth) {
    call("glClearDepth", depth);
    setState(GL_DEPTH_CLEAR_VALUE, {depth});
}
void GLAPIENTRY fakeClearStencil(GLint s) {
    call("glClearStencil", s);
    setState(GL_STENCIL_CLEAR_VALUE, {static_cast<double>(s)});
}
void GLAPIENTRY fakeViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
    call("glViewport", x, y, w, h);
    // The values are stored in the order in which a query has to return them, because readInto()
    // copies them out as they stand.
    setState(GL_VIEWPORT, {double(x), double(y), double(w), double(h)});
}
void GLAPIENTRY fakeScissor(GLint x, GLint y, GLsizei w, GLsizei h) {
    call("glScissor", x, y, w, h);
    setState(GL_SCISSOR_BOX, {double(x), double(y), double(w), double(h)});
}
void GLAPIENTRY fakeDepthRange(GLclampd n, GLclampd f) {
    call("glDepthRange", n, f);
    setState(GL_DEPTH_RANGE, {n, f});
}
void GLAPIENTRY fakeDrawBuffer(GLenum mode) {
    call("glDrawBuffer", E{mode});
    setState(GL_DRAW_BUFFER, {double(mode)});
}
void GLAPIENTRY fakeReadBuffer(GLenum mode) {
    call("glReadBuffer", E{mode});
    setState(GL_READ_BUFFER, {double(mode)});
}
void GLAPIENTRY fakeReadPixels(GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels) {
    call("glReadPixels", x, y, w, h, E{format}, E{type}, static_cast<const void*>(pixels));
    // Writes pixels only when the test asks for it and only for RGBA bytes; otherwise the caller's
    // memory keeps its contents.
    if (gl().mFillReadPixels && format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels != nullptr) {
        auto* bytes = static_cast<std::uint8_t*>(pixels);
        for (GLsizei row = 0; row < h; ++row) {
            for (GLsizei column = 0; column < w; ++column) {
                // Rows follow each other without padding: with w 4, the pixel in row 1, column 2
                // starts at byte (1 * 4 + 2) * 4 = 24.
                std::uint8_t* pixel = bytes + (static_cast<std::size_t>(row) * w + column) * 4;
                // Red and green tell the window position, so a flipped or shifted image can be
                // recognised. In a read from x 10, y 20, the pixel in row 1, column 2 holds 12,
                // 21, 7, 255. The casts wrap, so position 256 reads as 0.
                pixel[0] = static_cast<std::uint8_t>(x + column);
                pixel[1] = static_cast<std::uint8_t>(y + row);
                pixel[2] = 7;
                pixel[3] = 255;
            }
        }
    }
}
void GLAPIENTRY fakePixelStorei(GLenum name, GLint param) {
    call("glPixelStorei", E{name}, param);
    // readUpload() finds GL_UNPACK_ALIGNMENT here, so the alignment counts only for uploads made
    // after this call.
    setState(name, {double(param)});
}

void GLAPIENTRY fakeMatrixMode(GLenum mode) {
    call("glMatrixMode", E{mode});
    // matrixMode() reads this entry back, and through it the matrix functions below pick the stack
    // they change.
    setState(GL_MATRIX_MODE, {double(mode)});
}
void GLAPIENTRY fakeLoadIdentity() {
    call("glLoadIdentity");
    // Replaces only the top of the current stack; matrices saved beneath it by glPushMatrix stay
    // as they are.
    gl().topMatrix() = kIdentity;
}
void GLAPIENTRY fakeLoadMatrixf(const GLfloat* m) {
    call("glLoadMatrixf", static_cast<const void*>(m));
    std::copy(m, m + 16, gl().topMatrix().begin());
}
void GLAPIENTRY fakeMultMatrixf(const GLfloat* m) {
    call("glMultMatrixf", static_cast<const void*>(m));
    FakeGL::Matrix matrix;
    std::copy(m, m + 16, matrix.begin());
    gl().multiply(matrix);
}
void GLAPIENTRY fakePushMatrix() {
    call("glPushMatrix");
    auto& stack = gl().matrixStack(gl().matrixMode());
    const FakeGL::Matrix top = gl().topMatrix();
    // The copy on top takes the later changes, while the matrix beneath it waits for glPopMatrix.
    stack.push_back(top);
}
void GLAPIENTRY fakePopMatrix() {
    call("glPopMatrix");
    auto& stack = gl().matrixStack(gl().matrixMode());
    // The last matrix is not removed, so the stack keeps a top for the calls that follow; the
    // extra pop raises an error, as in OpenGL.
    if (stack.size() <= 1) {
        gl().raiseError(GL_STACK_UNDERFLOW);
        return;
    }
    stack.pop_back();
}
void GLAPIENTRY fakeRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
    call("glRotatef", angle, x, y, z);
    const double dx = x, dy = y, dz = z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A zero axis has no direction, and dividing by its length would fill the matrix with NaN, so
    // the current matrix is left alone.
    if (length == 0.0) {
        return;
    }
    // The axis is scaled to length 1 first, so callers may pass one of another length: (0, 0, 2)
    // turns just as (0, 0, 1) does.
    const double ux = dx / length, uy = dy / length, uz = dz / length;
    const double radians = double(angle) * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Column-major, as OpenGL stores it.
    const FakeGL::Matrix r = {
        float(t * ux * ux + c),      float(t * ux * uy + s * uz), float(t * ux * uz - s * uy), 0,
        float(t * ux * uy - s * uz), float(t * uy * uy + c),      float(t * uy * uz + s * ux), 0,
        float(t * ux * uz + s * uy), float(t * uy * uz - s * ux), float(t * uz * uz + c),      0,
        0,                           0,                           0,                           1};
    // Each group of four numbers above is a column, not a row. For 90 degrees about z, c is about
    // 0 and s and t are 1, so the first column is 0, 1, 0, 0: the x axis turns onto the y axis.
    gl().multiply(r);
}
void GLAPIENTRY fakeTranslatef(GLfloat x, GLfloat y, GLfloat z) {
    call("glTranslatef", x, y, z);
    // The offset sits in elements 12 to 14, the last column. Placed in elements 3, 7 and 11 it
    // would act on w instead of moving the point.
    gl().multiply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1});
}
void GLAPIENTRY fakeScalef(GLfloat x, GLfloat y, GLfloat z) {
    call("glScalef", x, y, z);
    gl().multiply({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1});
}
void GLAPIENTRY fakeOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
    call("glOrtho", l, r, b, t, n, f);
    // Maps the box onto -1 to 1 on each axis. With l 0 and r 800, x is scaled by 2 / 800 = 0.0025
    // and shifted by -(800 + 0) / 800 = -1, so 0 lands on -1 and 800 on 1. The z scale is negative
    // because OpenGL looks down the negative z axis.
    gl().multiply({float(2 / (r - l)), 0, 0, 0, 0, float(2 / (t - b)), 0, 0, 0, 0, float(-2 / (f - n)), 0,
                   float(-(r + l) / (r - l)), float(-(t + b) / (t - b)), float(-(f + n) / (f - n)), 1});
}
void GLAPIENTRY fakePushAttrib(GLbitfield mask) { call("glPushAttrib", mask); }
void GLAPIENTRY fakePopAttrib() { call("glPopAttrib"); }

// The Primitive wrapper gives the mode its own name: as an E, GL_LINES would be logged as GL_ONE.
void GLAPIENTRY fakeBegin(GLenum mode) { call("glBegin", Primitive{mode}); }
void GLAPIENTRY fakeEnd() { call("glEnd"); }
void GLAPIENTRY fakeVertex3f(GLfloat x, GLfloat y, GLfloat z) { call("glVertex3f", x, y, z); }
// Logs the values behind the pointer, but under its own name, so an expected line for glVertex3f
// does not match it.
void GLAPIENTRY fakeVertex3fv(const GLfloat* v) { call("glVertex3fv", v[0], v[1], v[2]); }
void GLAPIENTRY fakeNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    call("glNormal3f", x, y, z);
    setState(GL_CURRENT_NORMAL, {x, y, z});
}
void GLAPIENTRY fakeColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
    call("glColor4f", r, g, b, a);
    setState(GL_CURRENT_COLOR, {r, g, b, a});
}
void GLAPIENTRY fakeColor4fv(const GLfloat* v) {
    call("glColor4fv", v[0], v[1], v[2], v[3]);
    setState(GL_CURRENT_COLOR, floats(v, 4));
}
void GLAPIENTRY fakeTexCoord2f(GLfloat s, GLfloat t) { call("glTexCoord2f", s, t); }
// An array pointer is an offset while a buffer is bound to GL_ARRAY_BUFFER:
// logged as "@<offset>" then, else as "ptr" or "null".
struct ArrayPointer {
    const void* pointer;
};
// Looks at the binding while the line is built, so the same value logs differently before and
// after glBindBuffer: offset 0 is "@0" with a buffer bound and "null" without one.
std::string arg(ArrayPointer p) {
    if (gl().boundBuffer(GL_ARRAY_BUFFER) != 0) {
        return "@" + std::to_string(reinterpret_cast<std::uintptr_t>(p.pointer));
    }
    return arg(p.pointer);
}
void GLAPIENTRY fakeVertexPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
    call("glVertexPointer", size, E{type}, stride, ArrayPointer{p});
}
void GLAPIENTRY fakeNormalPointer(GLenum type, GLsizei stride, const void* p) {
    call("glNormalPointer", E{type}, stride, ArrayPointer{p});
}
void GLAPIENTRY fakeColorPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
    call("glColorPointer", size, E{type}, stride, ArrayPointer{p});
}
void GLAPIENTRY fakeTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* p) {
    call("glTexCoordPointer", size, E{type}, stride, ArrayPointer{p});
}
void GLAPIENTRY fakeEnableClientState(GLenum array) {
    call("glEnableClientState", E{array});
    gl().mClientStates.insert(array);
}
void GLAPIENTRY fakeDisableClientState(GLenum array) {
    call("glDisableClientState", E{array});
    gl().mClientStates.erase(array);
}
void GLAPIENTRY fakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
    call("glDrawArrays", Primitive{mode}, first, count);
}
// Indices come from the bound GL_ELEMENT_ARRAY_BUFFER (logged "@<offset>",
// an error when they reach past it) or from client memory, which is read as
// OpenGL would: an offset taken for a host pointer crashes here, loudly.
void GLAPIENTRY fakeDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    // A type other than bytes and shorts counts as four bytes, the size of GL_UNSIGNED_INT.
    const std::uint64_t size = type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : 4;
    // A negative count gives 0 bytes; cast to unsigned it would become a huge size. Six
    // GL_UNSIGNED_SHORT indices make 12 bytes.
    const std::uint64_t bytes = count > 0 ? static_cast<std::uint64_t>(count) * size : 0;
    const GLuint buffer = gl().boundBuffer(GL_ELEMENT_ARRAY_BUFFER);
    if (buffer != 0) {
        const auto offset = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(indices));
        call("glDrawElements", Primitive{mode}, count, E{type}, "@" + std::to_string(offset));
        const auto it = gl().mBuffers.find(buffer);
        // Reaching exactly the end is allowed: in a 12-byte buffer, six shorts fit from offset 0,
        // while from offset 2 they reach byte 14 and raise the error.
        if (it == gl().mBuffers.end() || offset + bytes > it->second.size()) {
            gl().raiseError(GL_INVALID_OPERATION);
        }
        // Must return here, because indices is an offset in this branch and the loop below would
        // read it as an address.
        return;
    }
    call("glDrawElements", Primitive{mode}, count, E{type}, indices);
    // A pointer this small, null included, is taken for a buffer offset, so the message can name
    // the mistake before the loop below would crash on it. A draw of 0 bytes reads nothing and
    // passes.
    if (bytes > 0 && reinterpret_cast<std::uintptr_t>(indices) < 65536) {
        std::fprintf(stderr, "FakeGL: glDrawElements reads indices at %p with no index buffer bound\n", indices);
        std::abort();
    }
    const auto* data = static_cast<const unsigned char*>(indices);
    volatile unsigned sum = 0;
    for (std::uint64_t i = 0; i < bytes; ++i) {
        sum = sum + data[i];
    }
}

void GLAPIENTRY fakeGenTextures(GLsizei n, GLuint* textures) {
    call("glGenTextures", n);
    for (GLsizei i = 0; i < n; ++i) {
        // Names come from a counter and are not handed out again after a delete, so an old name
        // kept by mistake does not turn into a newer texture.
        textures[i] = gl().mNextTexture++;
        gl().mTextures.insert(textures[i]);
    }
}
void GLAPIENTRY fakeDeleteTextures(GLsizei n, const GLuint* textures) {
    // The line is put together by hand because call() takes a list of arguments fixed at compile
    // time, while the number of names is known only at run time.
    std::string line = "glDeleteTextures(" + std::to_string(n);
    for (GLsizei i = 0; i < n; ++i) {
        line += ", " + std::to_string(textures[i]);
        gl().mTextures.erase(textures[i]);
    }
    gl().record(line + ")");
}
void GLAPIENTRY fakeBindTexture(GLenum target, GLuint texture) {
    call("glBindTexture", E{target}, texture);
    // Replaces the binding of this target on the active unit; other units, and targets with a
    // binding of their own, keep theirs.
    setUnitState(bindingOf(target), {double(texture)});
}
GLboolean GLAPIENTRY fakeIsTexture(GLuint texture) {
    call("glIsTexture", texture);
    return gl().mTextures.count(texture) != 0 ? GL_TRUE : GL_FALSE;
}
void GLAPIENTRY fakeTexImage1D(GLenum target, GLint level, GLint internal, GLsizei w, GLint border, GLenum format,
                               GLenum type, const void* pixels) {
    call("glTexImage1D", E{target}, level, internal, w, border, E{format}, E{type}, pixels);
    // A 1D image is read as a single row of a single layer, so the row padding applies to it as
    // well.
    readUpload(format, type, w, 1, 1, pixels);
}
void GLAPIENTRY fakeTexImage2D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLint border,
                               GLenum format, GLenum type, const void* pixels) {
    call("glTexImage2D", E{target}, level, internal, w, h, border, E{format}, E{type}, pixels);
    readUpload(format, type, w, h, 1, pixels);
}
void GLAPIENTRY fakeTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei w, GLsizei h, GLenum format,
                                  GLenum type, const void* pixels) {
    call("glTexSubImage2D", E{target}, level, x, y, w, h, E{format}, E{type}, pixels);
}
void GLAPIENTRY fakeCopyTexImage2D(GLenum target, GLint level, GLenum internal, GLint x, GLint y, GLsizei w,
                                   GLsizei h, GLint border) {
    call("glCopyTexImage2D", E{target}, level, E{internal}, x, y, w, h, border);
}
void GLAPIENTRY fakeCopyTexSubImage2D(GLenum target, GLint level, GLint xo, GLint yo, GLint x, GLint y, GLsizei w,
                                      GLsizei h) {
    call("glCopyTexSubImage2D", E{target}, level, xo, yo, x, y, w, h);
}
void GLAPIENTRY fakeGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
    call("glGetTexImage", E{target}, level, E{format}, E{type}, static_cast<const void*>(pixels));
}
void GLAPIENTRY fakeGetTexLevelParameteriv(GLenum target, GLint level, GLenum name, GLint* params) {
    call("glGetTexLevelParameteriv", E{target}, level, E{name});
    if (params != nullptr) {
        *params = 0;
    }
}
// Copies a stored state value into a query's result, or raises the error a
// driver gives for a name it does not know.
template <typename Map, typename Key, typename T>
void readStored(const Map& state, const Key& key, T* params) {
    // Something never stored counts as an unknown name, so state that has no seeded default must
    // be set before it can be read back. The caller's array has to hold every stored value.
    const auto it = state.find(key);
    if (it == state.end()) {
        gl().raiseError(GL_INVALID_ENUM);
        return;
    }
    for (std::size_t i = 0; i < it->second.size(); ++i) {
        params[i] = static_cast<T>(it->second[i]);
    }
}
void storeTextureParameter(GLenum target, GLenum name, std::vector<double> values) {
    // The key is the texture bound now and not the unit, so parameters follow the texture when it
    // is bound elsewhere. With nothing bound they go to texture 0.
    gl().mTextureParameters[{gl().boundTexture(target), name}] = std::move(values);
}
void GLAPIENTRY fakeTexParameteri(GLenum target, GLenum name, GLint param) {
    call("glTexParameteri", E{target}, E{name}, param);
    storeTextureParameter(target, name, {double(param)});
}
void GLAPIENTRY fakeTexParameterf(GLenum target, GLenum name, GLfloat param) {
    call("glTexParameterf", E{target}, E{name}, param);
    storeTextureParameter(target, name, {param});
}
void GLAPIENTRY fakeTexParameterfv(GLenum target, GLenum name, const GLfloat* params) {
    call("glTexParameterfv", E{target}, E{name}, params[0]);
    // Only the border colour has four floats. For the other names the caller may pass the address
    // of a single float, so reading four would run past it.
    storeTextureParameter(target, name, floats(params, name == GL_TEXTURE_BORDER_COLOR ? 4 : 1));
}
void GLAPIENTRY fakeGetTexParameteriv(GLenum target, GLenum name, GLint* params) {
    call("glGetTexParameteriv", E{target}, E{name});
    readStored(gl().mTextureParameters, std::make_pair(gl().boundTexture(target), name), params);
}
// Packs target and name into one number, so texture environment and texgen state share the map
// with the bindings: GL_TEXTURE_ENV (0x2300) and GL_TEXTURE_ENV_MODE (0x2200) give 0x23002200. A
// binding's key is a bare enum with an empty upper half, so the two kinds cannot collide.
void storeTexEnv(GLenum target, GLenum name, std::vector<double> values) {
    gl().mUnitState[{gl().mActiveTexture, target * 0x10000u + name}] = std::move(values);
}
// What a unit answers before anything was set.
const std::map<std::pair<GLenum, GLenum>, std::vector<double>>& texEnvDefaults() {
    static const std::map<std::pair<GLenum, GLenum>, std::vector<double>> sDefaults = {
        {{GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE}, {double(GL_MODULATE)}},
        {{GL_TEXTURE_ENV, GL_COMBINE_RGB}, {double(GL_MODULATE)}},
        {{GL_TEXTURE_ENV, GL_COMBINE_ALPHA}, {double(GL_MODULATE)}},
        {{GL_TEXTURE_ENV, GL_RGB_SCALE}, {1.0}},
        {{GL_TEXTURE_ENV, GL_ALPHA_SCALE}, {1.0}},
        {{GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR}, {0, 0, 0, 0}},
        {{GL_S, GL_TEXTURE_GEN_MODE}, {double(GL_EYE_LINEAR)}},
        {{GL_T, GL_TEXTURE_GEN_MODE}, {double(GL_EYE_LINEAR)}},
        {{GL_R, GL_TEXTURE_GEN_MODE}, {double(GL_EYE_LINEAR)}},
        {{GL_Q, GL_TEXTURE_GEN_MODE}, {double(GL_EYE_LINEAR)}},
    };
    return sDefaults;
}
template <typename T>
void readTexEnv(GLenum target, GLenum name, T* params) {
    const auto key = std::make_pair(gl().mActiveTexture, target * 0x10000u + name);
    // The first read of an unset value copies its default into the unit's state, where
    // readStored() then finds it. A name without a default is left out, and readStored() raises
    // GL_INVALID_ENUM for it.
    if (gl().mUnitState.count(key) == 0) {
        const auto fallback = texEnvDefaults().find({target, name});
        if (fallback != texEnvDefaults().end()) {
            gl().mUnitState[key] = fallback->second;
        }
    }
    readStored(gl().mUnitState, key, params);
}
void GLAPIENTRY fakeTexEnvi(GLenum target, GLenum name, GLint param) {
    call("glTexEnvi", E{target}, E{name}, param);
    storeTexEnv(target, name, {double(param)});
}
void GLAPIENTRY fakeTexEnvf(GLenum target, GLenum name, GLfloat param) {
    call("glTexEnvf", E{target}, E{name}, param);
    storeTexEnv(target, name, {param});
}
void GLAPIENTRY fakeTexEnvfv(GLenum target, GLenum name, const GLfloat* params) {
    call("glTexEnvfv", E{target}, E{name}, params[0]);
    storeTexEnv(target, name, floats(params, name == GL_TEXTURE_ENV_COLOR ? 4 : 1));
}
void GLAPIENTRY fakeGetTexEnviv(GLenum target, GLenum name, GLint* params) {
    call("glGetTexEnviv", E{target}, E{name});
    readTexEnv(target, name, params);
}
void GLAPIENTRY fakeGetTexEnvfv(GLenum target, GLenum name, GLfloat* params) {
    call("glGetTexEnvfv", E{target}, E{name});
    readTexEnv(target, name, params);
}
void GLAPIENTRY fakeTexGeni(GLenum coord, GLenum name, GLint param) {
    // The parameter is a mode such as GL_SPHERE_MAP and is logged by name, whereas glTexEnvi above
    // logs its parameter as a number.
    call("glTexGeni", E{coord}, E{name}, E{static_cast<GLenum>(param)});
    if (!gl().refusesCoordinateWork()) {
        storeTexEnv(coord, name, {double(param)});
    }
}
void GLAPIENTRY fakeTexGenfv(GLenum coord, GLenum name, const GLfloat* params) {
    // Logging and storing both read four floats, so params has to point at a whole plane equation.
    call("glTexGenfv", E{coord}, E{name}, params[0], params[1], params[2], params[3]);
    if (!gl().refusesCoordinateWork()) {
        storeTexEnv(coord, name, floats(params, 4));
    }
}
void GLAPIENTRY fakeGetTexGeniv(GLenum coord, GLenum name, GLint* params) {
    call("glGetTexGeniv", E{coord}, E{name});
    // On a unit without texture coordinates params stays as the caller left it, and the refusal
    // has raised the error.
    if (!gl().refusesCoordinateWork()) {
        readTexEnv(coord, name, params);
    }
}

void GLAPIENTRY fakeBlendFunc(GLenum s, GLenum d) {
    call("glBlendFunc", E{s}, E{d});
    // Source and destination are queried under separate names, so one call fills two entries. The
    // alpha, stencil and polygon offset functions split their arguments likewise.
    setState(GL_BLEND_SRC, {double(s)});
    setState(GL_BLEND_DST, {double(d)});
}
void GLAPIENTRY fakeAlphaFunc(GLenum func, GLclampf ref) {
    call("glAlphaFunc", E{func}, ref);
    setState(GL_ALPHA_TEST_FUNC, {double(func)});
    setState(GL_ALPHA_TEST_REF, {ref});
}
void GLAPIENTRY fakeDepthFunc(GLenum func) {
    call("glDepthFunc", E{func});
    setState(GL_DEPTH_FUNC, {double(func)});
}
void GLAPIENTRY fakeDepthMask(GLboolean flag) {
    call("glDepthMask", flag);
    setState(GL_DEPTH_WRITEMASK, {double(flag)});
}
void GLAPIENTRY fakeColorMask(GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
    call("glColorMask", r, g, b, a);
    setState(GL_COLOR_WRITEMASK, {double(r), double(g), double(b), double(a)});
}
void GLAPIENTRY fakeStencilFunc(GLenum func, GLint ref, GLuint mask) {
    call("glStencilFunc", E{func}, ref, mask);
    setState(GL_STENCIL_FUNC, {double(func)});
    setState(GL_STENCIL_REF, {double(ref)});
    setState(GL_STENCIL_VALUE_MASK, {double(mask)});
}
void GLAPIENTRY fakeStencilOp(GLenum fail, GLenum zfail, GLenum zpass) {
    call("glStencilOp", E{fail}, E{zfail}, E{zpass});
    setState(GL_STENCIL_FAIL, {double(fail)});
    setState(GL_STENCIL_PASS_DEPTH_FAIL, {double(zfail)});
    setState(GL_STENCIL_PASS_DEPTH_PASS, {double(zpass)});
}
void GLAPIENTRY fakeStencilMask(GLuint mask) {
    call("glStencilMask", mask);
    setState(GL_STENCIL_WRITEMASK, {double(mask)});
}
void GLAPIENTRY fakeCullFace(GLenum mode) {
    call("glCullFace", E{mode});
    setState(GL_CULL_FACE_MODE, {double(mode)});
}
void GLAPIENTRY fakeFrontFace(GLenum mode) {
    call("glFrontFace", E{mode});
    setState(GL_FRONT_FACE, {double(mode)});
}
void GLAPIENTRY fakePolygonMode(GLenum face, GLenum mode) {
    call("glPolygonMode", E{face}, E{mode});
    std::vector<double>& modes = gl().mState[GL_POLYGON_MODE];
    // The resize fills in only what is missing, so a face not named by this call keeps its mode:
    // from {GL_FILL, GL_FILL}, setting GL_FRONT to GL_LINE gives {GL_LINE, GL_FILL}.
    modes.resize(2, double(GL_FILL));
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) {
        modes[0] = double(mode);
    }
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) {
        modes[1] = double(mode);
    }
}
void GLAPIENTRY fakePolygonOffset(GLfloat factor, GLfloat units) {
    call("glPolygonOffset", factor, units);
    setState(GL_POLYGON_OFFSET_FACTOR, {factor});
    setState(GL_POLYGON_OFFSET_UNITS, {units});
}
void GLAPIENTRY fakeShadeModel(GLenum mode) {
    call("glShadeModel", E{mode});
    setState(GL_SHADE_MODEL, {double(mode)});
}
void GLAPIENTRY fakeLineWidth(GLfloat width) {
    call("glLineWidth", width);
    setState(GL_LINE_WIDTH, {width});
}
void GLAPIENTRY fakePointSize(GLfloat size) {
    call("glPointSize", size);
    setState(GL_POINT_SIZE, {size});
}

// Tells how many floats stand behind the params pointer. Logging and storing both rely on it, so a
// count too high would read past the caller's array.
int materialCount(GLenum name) {
    return name == GL_SHININESS ? 1 : (name == GL_COLOR_INDEXES ? 3 : 4);
}
// Values set for both faces are stored once for each, so a later change to one face leaves the
// other alone.
void storeMaterial(GLenum face, GLenum name, const GLfloat* params, int count) {
    const std::vector<float> values(params, params + count);
    if (face == GL_FRONT || face == GL_FRONT_AND_BACK) {
        gl().mMaterial[{GL_FRONT, name}] = values;
    }
    if (face == GL_BACK || face == GL_FRONT_AND_BACK) {
        gl().mMaterial[{GL_BACK, name}] = values;
    }
}
void GLAPIENTRY fakeMaterialf(GLenum face, GLenum name, GLfloat param) {
    call("glMaterialf", E{face}, E{name}, param);
    // The count is 1 whatever the name, since there is only the one float behind this pointer.
    storeMaterial(face, name, &param, 1);
}
void GLAPIENTRY fakeMaterialfv(GLenum face, GLenum name, const GLfloat* params) {
    // Every value is logged: a colour is four of them.
    switch (materialCount(name)) {
    case 4:
        call("glMaterialfv", E{face}, E{name}, params[0], params[1], params[2], params[3]);
        break;
    case 3:
        call("glMaterialfv", E{face}, E{name}, params[0], params[1], params[2]);
        break;
    default:
        call("glMaterialfv", E{face}, E{name}, params[0]);
        break;
    }
    storeMaterial(face, name, params, materialCount(name));
}
void GLAPIENTRY fakeGetMaterialfv(GLenum face, GLenum name, GLfloat* params) {
    call("glGetMaterialfv", E{face}, E{name});
    // Entries are kept for GL_FRONT and GL_BACK only, so asking for GL_FRONT_AND_BACK finds
    // nothing and raises the error.
    const auto it = gl().mMaterial.find({face, name});
    if (it == gl().mMaterial.end()) {
        gl().raiseError(GL_INVALID_ENUM);
        return;
    }
    std::copy(it->second.begin(), it->second.end(), params);
}
void GLAPIENTRY fakeColorMaterial(GLenum face, GLenum mode) {
    call("glColorMaterial", E{face}, E{mode});
    setState(GL_COLOR_MATERIAL_FACE, {double(face)});
    setState(GL_COLOR_MATERIAL_PARAMETER, {double(mode)});
}
// Decides how many floats fakeLightfv() copies from the caller. Values such as the spot cutoff and
// the attenuation factors are single and take the default.
int lightCount(GLenum name) {
    switch (name) {
    case GL_AMBIENT:
    case GL_DIFFUSE:
    case GL_SPECULAR:
    case GL_POSITION:
        return 4;
    case GL_SPOT_DIRECTION:
        return 3;
    default:
        return 1;
    }
}
void GLAPIENTRY fakeLightf(GLenum light, GLenum name, GLfloat param) {
    call("glLightf", E{light}, E{name}, param);
    gl().mLights[{light, name}] = {param};
}
void GLAPIENTRY fakeLightfv(GLenum light, GLenum name, const GLfloat* params) {
    call("glLightfv", E{light}, E{name}, params[0]);
    std::vector<float> values(params, params + lightCount(name));
    // OpenGL keeps positions and spot directions in eye space: through the
    // modelview matrix of the moment (directions through its 3x3 part).
    if (name == GL_POSITION || name == GL_SPOT_DIRECTION) {
        // Names the modelview stack outright, since another matrix mode may be current. The matrix
        // has to be loaded before this call; changing it afterwards does not move the stored
        // light.
        const FakeGL::Matrix& m = gl().matrixStack(GL_MODELVIEW).back();
        // The fourth float is read for positions only, because a spot direction has just three.
        // With w 0 the translation in the last column drops out.
        const float w = name == GL_POSITION ? params[3] : 0.0f;
        for (int row = 0; row < 3; ++row) {
            // With a modelview matrix that moves by (0, 0, -5), position (1, 2, 3, 1) is stored as
            // (1, 2, -2, 1), since z becomes 3 - 5. A last value of 0 marks a direction, and (1,
            // 2, 3, 0) stays as it is. The sums read params, not values, so components already
            // replaced do not disturb the later ones.
            values[static_cast<std::size_t>(row)] =
                m[static_cast<std::size_t>(row)] * params[0] + m[static_cast<std::size_t>(4 + row)] * params[1] +
                m[static_cast<std::size_t>(8 + row)] * params[2] + m[static_cast<std::size_t>(12 + row)] * w;
        }
        if (name == GL_POSITION) {
            values[3] = m[3] * params[0] + m[7] * params[1] + m[11] * params[2] + m[15] * w;
        }
    }
    gl().mLights[{light, name}] = std::move(values);
}
void GLAPIENTRY fakeGetLightfv(GLenum light, GLenum name, GLfloat* params) {
    call("glGetLightfv", E{light}, E{name});
    // The constructor seeds no light values, so reading one that was not set first raises the
    // error.
    const auto it = gl().mLights.find({light, name});
    if (it == gl().mLights.end()) {
        gl().raiseError(GL_INVALID_ENUM);
        return;
    }
    std::copy(it->second.begin(), it->second.end(), params);
}
void GLAPIENTRY fakeLightModeli(GLenum name, GLint param) {
    call("glLightModeli", E{name}, param);
    setState(name, {double(param)});
}
void GLAPIENTRY fakeLightModelfv(GLenum name, const GLfloat* params) {
    call("glLightModelfv", E{name}, params[0]);
    // The ambient value is a colour of four floats; for the other names only one float is read, as
    // params may hold no more.
    setState(name, floats(params, name == GL_LIGHT_MODEL_AMBIENT ? 4 : 1));
}
void GLAPIENTRY fakeFogi(GLenum name, GLint param) {
    call("glFogi", E{name}, param);
    setState(name, {double(param)});
}
void GLAPIENTRY fakeFogf(GLenum name, GLfloat param) {
    call("glFogf", E{name}, param);
    setState(name, {param});
}
void GLAPIENTRY fakeFogfv(GLenum name, const GLfloat* params) {
    call("glFogfv", E{name}, params[0]);
    setState(name, floats(params, name == GL_FOG_COLOR ? 4 : 1));
}
void GLAPIENTRY fakeClipPlane(GLenum plane, const GLdouble* equation) {
    call("glClipPlane", E{plane}, equation[0], equation[1], equation[2], equation[3]);
}

// --- Beyond OpenGL 1.1 -------------------------------------------------------

void GLAPIENTRY fakeActiveTexture(GLenum texture) {
    call("glActiveTexture", E{texture});
    // The unit is kept twice: mActiveTexture forms the keys of all per-unit state, while the
    // mState entry answers a glGet. Both have to change together.
    gl().mActiveTexture = texture;
    setState(GL_ACTIVE_TEXTURE, {double(texture)});
}
void GLAPIENTRY fakeClientActiveTexture(GLenum texture) {
    call("glClientActiveTexture", E{texture});
    // Only units with texture coordinates can be chosen: with the limit of 8 set by the
    // constructor, GL_TEXTURE7 is the last. The lower bound is tested first because the unsigned
    // subtraction would wrap. A refused call keeps the old unit.
    if (texture < GL_TEXTURE0 || texture - GL_TEXTURE0 >= gl().textureCoordUnits()) {
        gl().raiseError(GL_INVALID_ENUM);
        return;
    }
    gl().mClientActiveTexture = texture;
    setState(GL_CLIENT_ACTIVE_TEXTURE, {double(texture)});
}
void GLAPIENTRY fakeCompressedTexImage1D(GLenum target, GLint level, GLenum internal, GLsizei w, GLint border,
                                         GLsizei size, const void* data) {
    call("glCompressedTexImage1D", E{target}, level, E{internal}, w, border, size, data);
    readCompressed(size, data);
}
void GLAPIENTRY fakeCompressedTexImage2D(GLenum target, GLint level, GLenum internal, GLsizei w, GLsizei h,
                                         GLint border, GLsizei size, const void* data) {
    call("glCompressedTexImage2D", E{target}, level, E{internal}, w, h, border, size, data);
    readCompressed(size, data);
}
void GLAPIENTRY fakeTexImage3D(GLenum target, GLint level, GLint internal, GLsizei w, GLsizei h, GLsizei d,
                               GLint border, GLenum format, GLenum type, const void* pixels) {
    call("glTexImage3D", E{target}, level, internal, w, h, d, border, E{format}, E{type}, pixels);
    // The stride times the height is counted once for each of the d layers.
    readUpload(format, type, w, h, d, pixels);
}
void GLAPIENTRY fakeSampleCoverage(GLfloat value, GLboolean invert) {
    call("glSampleCoverage", value, invert);
    setState(GL_SAMPLE_COVERAGE_VALUE, {value});
    setState(GL_SAMPLE_COVERAGE_INVERT, {double(invert)});
}

// Frame-buffer objects: names, storage and attachments are kept, so that
// the status check answers as a driver would.
bool isRenderbufferFormat(GLenum internal) {
    // Formats outside this list make fakeRenderbufferStorageEXT() raise GL_INVALID_ENUM, so a
    // format newly used by a test has to be added here.
    switch (internal) {
    case GL_RGB:
    case GL_RGBA:
    case GL_RGB16F_ARB:
    case GL_RGBA16F_ARB:
    case GL_RGBA32F_ARB:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH24_STENCIL8_EXT:
        return true;
    default:
        return false;
    }
}
// The caller passes its own set and counter, so render buffers and frame buffers are numbered
// apart and one number can name an object of each kind.
void generateNames(const char* function, GLsizei n, GLuint* names, std::set<GLuint>& live, GLuint& next) {
    call(function, n);
    for (GLsizei i = 0; i < n; ++i) {
        names[i] = next++;
        live.insert(names[i]);
    }
}
// Erasing a name that is not live does nothing, so 0 and repeated names are accepted, as OpenGL
// accepts them.
void deleteNames(const char* function, GLsizei n, const GLuint* names, std::set<GLuint>& live) {
    std::string line = std::string(function) + "(" + std::to_string(n);
    for (GLsizei i = 0; i < n; ++i) {
        line += ", " + std::to_string(names[i]);
        live.erase(names[i]);
    }
    gl().record(line + ")");
}
void GLAPIENTRY fakeGenRenderbuffersEXT(GLsizei n, GLuint* names) {
    generateNames("glGenRenderbuffersEXT", n, names, gl().mRenderbuffers, gl().mNextRenderbuffer);
}
void GLAPIENTRY fakeDeleteRenderbuffersEXT(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteRenderbuffersEXT", n, names, gl().mRenderbuffers);
    for (GLsizei i = 0; i < n; ++i) {
        // Attachments that name this render buffer stay, so a frame buffer still using it reports
        // an incomplete attachment from then on.
        gl().mRenderbufferStorage.erase(names[i]);
        // Deleting the bound object unbinds it, so a storage call that follows raises
        // GL_INVALID_OPERATION instead of giving storage to a deleted name.
        if (gl().mBoundRenderbuffer == names[i]) {
            gl().mBoundRenderbuffer = 0;
        }
    }
}
void GLAPIENTRY fakeBindRenderbufferEXT(GLenum target, GLuint name) {
    call("glBindRenderbufferEXT", E{target}, name);
    gl().mBoundRenderbuffer = name;
}
void GLAPIENTRY fakeRenderbufferStorageEXT(GLenum target, GLenum internal, GLsizei width, GLsizei height) {
    call("glRenderbufferStorageEXT", E{target}, E{internal}, width, height);
    FakeGL& fake = gl();
    // The checks run in this order and only the first failure is raised. A refused call keeps
    // earlier storage, while an accepted one replaces it; a size of 0 is accepted.
    if (fake.mBoundRenderbuffer == 0) {
        fake.raiseError(GL_INVALID_OPERATION);
    } else if (!isRenderbufferFormat(internal)) {
        fake.raiseError(GL_INVALID_ENUM);
    } else if (width < 0 || height < 0) {
        fake.raiseError(GL_INVALID_VALUE);
    } else {
        fake.mRenderbufferStorage[fake.mBoundRenderbuffer] = {internal, width, height};
    }
}
void GLAPIENTRY fakeGenFramebuffersEXT(GLsizei n, GLuint* names) {
    generateNames("glGenFramebuffersEXT", n, names, gl().mFramebuffers, gl().mNextFramebuffer);
}
void GLAPIENTRY fakeDeleteFramebuffersEXT(GLsizei n, const GLuint* names) {
    deleteNames("glDeleteFramebuffersEXT", n, names, gl().mFramebuffers);
    for (GLsizei i = 0; i < n; ++i) {
        // Attachments are keyed by frame buffer and attachment point, so all points of the deleted
        // frame buffer have to be searched out and removed.
        std::erase_if(gl().mFramebufferAttachments, [&](const auto& entry) { return entry.first.first == names[i]; });
        if (gl().mBoundFramebuffer == names[i]) {
            gl().mBoundFramebuffer = 0;
        }
    }
}
void GLAPIENTRY fakeBindFramebufferEXT(GLenum target, GLuint name) {
    call("glBindFramebufferEXT", E{target}, name);
    gl().mBoundFramebuffer = name;
}
void storeAttachment(GLenum point, GLenum type, GLuint name) {
    FakeGL& fake = gl();
    // Frame buffer 0 belongs to the window and takes no attachments.
    if (fake.mBoundFramebuffer == 0) {
        fake.raiseError(GL_INVALID_OPERATION);
        return;
    }
    const std::pair<GLuint, GLenum> key{fake.mBoundFramebuffer, point};
    // Name 0 detaches whatever is at this point, so the point no longer counts in the status
    // check.
    if (name == 0) {
        fake.mFramebufferAttachments.erase(key);
    } else {
        fake.mFramebufferAttachments[key] = {type, name};
    }
}
void GLAPIENTRY fakeFramebufferRenderbufferEXT(GLenum target, GLenum point, GLenum rbTarget, GLuint name) {
    call("glFramebufferRenderbufferEXT", E{target}, E{point}, E{rbTarget}, name);
    storeAttachment(point, GL_RENDERBUFFER_EXT, name);
}
void GLAPIENTRY fakeFramebufferTexture1DEXT(GLenum target, GLenum point, GLenum texTarget, GLuint name, GLint level) {
    call("glFramebufferTexture1DEXT", E{target}, E{point}, E{texTarget}, name, level);
    // The status check asks only whether an attachment is a render buffer, so the texture target
    // and the level are logged but not kept.
    storeAttachment(point, GL_TEXTURE_1D, name);
}
void GLAPIENTRY fakeFramebufferTexture2DEXT(GLenum target, GLenum point, GLenum texTarget, GLuint name, GLint level) {
    call("glFramebufferTexture2DEXT", E{target}, E{point}, E{texTarget}, name, level);
    storeAttachment(point, GL_TEXTURE_2D, name);
}
GLenum GLAPIENTRY fakeCheckFramebufferStatusEXT(GLenum target) {
    call("glCheckFramebufferStatusEXT", E{target});
    FakeGL& fake = gl();
    // A status scripted by the test wins over whatever is attached.
    if (fake.mFramebufferStatus) {
        return *fake.mFramebufferStatus;
    }
    // With 0 bound, drawing goes to the window's own buffer, which needs no attachments to be
    // complete.
    if (fake.mBoundFramebuffer == 0) {
        return GL_FRAMEBUFFER_COMPLETE_EXT;
    }
    bool any = false;
    std::optional<std::pair<GLsizei, GLsizei>> extent;
    for (const auto& [key, attachment] : fake.mFramebufferAttachments) {
        if (key.first != fake.mBoundFramebuffer) {
            continue;
        }
        any = true;
        // No size is kept for textures, so one counts as an attachment here but takes no part in
        // the storage and size checks.
        if (attachment.type != GL_RENDERBUFFER_EXT) {
            continue;
        }
        const auto storage = fake.mRenderbufferStorage.find(attachment.name);
        // Storage is missing when glRenderbufferStorageEXT has not succeeded for this name, or
        // when the render buffer was deleted since.
        if (storage == fake.mRenderbufferStorage.end()) {
            return GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT_EXT;
        }
        const std::pair<GLsizei, GLsizei> size{storage->second.width, storage->second.height};
        // All render buffers attached must agree in size: a 256x256 colour buffer with a 128x128
        // depth buffer gives the dimensions error. The first one found only sets the size to
        // compare with.
        if (extent && *extent != size) {
            return GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT;
        }
        extent = size;
    }
    return any ? GL_FRAMEBUFFER_COMPLETE_EXT : GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT_EXT;
}
void GLAPIENTRY fakeDrawBuffers(GLsizei n, const GLenum* buffers) {
    std::string line = "glDrawBuffers(" + std::to_string(n);
    for (GLsizei i = 0; i < n; ++i) {
        line += ", " + enumName(buffers[i]);
    }
    gl().record(line + ")");
    // The line is built by hand here and does not pass through call(), so the scripted error has
    // to be raised explicitly.
    raiseCallError("glDrawBuffers");
}

// Buffer objects hold real bytes, so what a test uploads can be read back.
void GLAPIENTRY fakeGenBuffers(GLsizei n, GLuint* names) {
    call("glGenBuffers", n);
    FakeGL& fake = gl();
    for (GLsizei i = 0; i < n; ++i) {
        // With mNoBufferNames set, the caller gets 0 for each name, as if the driver had none to
        // give, and the counter stands still.
        names[i] = fake.mNoBufferNames ? 0 : fake.mNextBuffer++;
        if (names[i] != 0) {
            // The bare index creates an empty buffer under the new name, without which
            // fakeBindBuffer() would refuse it.
            fake.mBuffers[names[i]];
        }
    }
}
void GLAPIENTRY fakeDeleteBuffers(GLsizei n, const GLuint* names) {
    std::string line = "glDeleteBuffers(" + std::to_string(n);
    FakeGL& fake = gl();
    for (GLsizei i = 0; i < n; ++i) {
        line += ", " + std::to_string(names[i]);
        fake.mBuffers.erase(names[i]);
        // One buffer may be bound to both targets, so every binding is checked. Left in place, a
        // deleted name would make array pointers log as offsets still.
        for (auto& [target, bound] : fake.mBoundBuffers) {
            if (bound == names[i]) {
                bound = 0;
            }
        }
    }
    fake.record(line + ")");
}
void GLAPIENTRY fakeBindBuffer(GLenum target, GLuint name) {
    call("glBindBuffer", E{target}, name);
    FakeGL& fake = gl();
    if (target != GL_ARRAY_BUFFER && target != GL_ELEMENT_ARRAY_BUFFER) {
        fake.raiseError(GL_INVALID_ENUM);
        return;
    }
    // Name 0 unbinds and needs no buffer. A refused name leaves the earlier binding in force.
    if (name != 0 && fake.mBuffers.count(name) == 0) {
        fake.raiseError(GL_INVALID_OPERATION);
        return;
    }
    fake.mBoundBuffers[target] = name;
}
std::vector<std::uint8_t>* boundBytes(GLenum target) {
    FakeGL& fake = gl();
    // With nothing bound, boundBuffer() gives 0, a name fakeGenBuffers() puts in no map entry, so
    // the lookup fails and raises the error. The pointer returned reaches into mBuffers and must
    // not be used once the buffer is deleted.
    const auto it = fake.mBuffers.find(fake.boundBuffer(target));
    if (it == fake.mBuffers.end()) {
        fake.raiseError(GL_INVALID_OPERATION);
        return nullptr;
    }
    return &it->second;
}
void GLAPIENTRY fakeBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    // The size type may be a long on some platforms, for which no arg() overload fits exactly and
    // the choice would be ambiguous; the cast picks one.
    call("glBufferData", E{target}, static_cast<long long>(size), data, E{usage});
    FakeGL& fake = gl();
    std::vector<std::uint8_t>* bytes = boundBytes(target);
    if (bytes == nullptr) {
        return;
    }
    // Tested before the cast below, which would turn -1 into a huge size and report it as a lack
    // of memory.
    if (size < 0) {
        fake.raiseError(GL_INVALID_VALUE);
        return;
    }
    // Compares this one request with mBufferMemory and not the sum of all buffers. On failure the
    // old contents stay.
    if (static_cast<std::uint64_t>(size) > fake.mBufferMemory) {
        fake.raiseError(GL_OUT_OF_MEMORY);
        return;
    }
    // Replaces both size and contents. The zero fill is what a null data pointer leaves behind:
    // size 16 with null data gives 16 zero bytes.
    bytes->assign(static_cast<std::size_t>(size), 0);
    if (data != nullptr && size > 0) {
        std::memcpy(bytes->data(), data, static_cast<std::size_t>(size));
    }
}
void GLAPIENTRY fakeBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    call("glBufferSubData", E{target}, static_cast<long long>(offset), static_cast<long long>(size), data);
    FakeGL& fake = gl();
    std::vector<std::uint8_t>* bytes = boundBytes(target);
    if (bytes == nullptr) {
        return;
    }
    // Negative values are ruled out before the casts. Writing 8 bytes at offset 8 of a 12-byte
    // buffer would end at 16 and is refused whole; ending exactly at the buffer's size is allowed.
    if (offset < 0 || size < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(size) > bytes->size()) {
        fake.raiseError(GL_INVALID_VALUE);
        return;
    }
    if (size > 0 && data == nullptr) {
        // A driver would read client memory at address 0 and crash.
        std::fputs("FakeGL: glBufferSubData from null client memory\n", stderr);
        std::abort();
    }
    // An empty buffer's data() may be null, which memcpy does not permit even for 0 bytes.
    if (size > 0) {
        std::memcpy(bytes->data() + offset, data, static_cast<std::size_t>(size));
    }
}
void GLAPIENTRY fakeGetBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, void* data) {
    call("glGetBufferSubData", E{target}, static_cast<long long>(offset), static_cast<long long>(size));
    FakeGL& fake = gl();
    std::vector<std::uint8_t>* bytes = boundBytes(target);
    if (bytes == nullptr) {
        return;
    }
    // The same range rule as for writing; on failure the caller's memory is left untouched.
    if (offset < 0 || size < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(size) > bytes->size()) {
        fake.raiseError(GL_INVALID_VALUE);
        return;
    }
    if (size > 0) {
        std::memcpy(data, bytes->data() + offset, static_cast<std::size_t>(size));
    }
}

// Handed out for entry points the fake does not implement yet: a call means
// a test now needs one, so it stops loudly.
[[noreturn]] void GLAPIENTRY fakeUnimplemented() {
    // Callers arrive here through a pointer cast to some other signature, so it uses no arguments
    // and must not return.
    std::fputs("FakeGL: an entry point without a fake implementation was called\n", stderr);
    std::abort();
}

// The address is untyped because the entries have many signatures, so whoever looks one up has to
// cast it back to the right type.
struct NamedEntry {
    const char* name;
    void* address;
};

template <typename F>
void* address(F* function) {
    return reinterpret_cast<void*>(function);
}

// Filled from the shared list of core functions: the entry Clear becomes "glClear" with the
// address of fakeClear. A function added to that list fails to compile here until it has a fake.
const NamedEntry kCoreEntries[] = {
#define NORVO_FAKE_CORE_ENTRY(ret, name, params) {"gl" #name, address(&fake##name)},
    NORVO_GL_CORE_FUNCTIONS(NORVO_FAKE_CORE_ENTRY)
#undef NORVO_FAKE_CORE_ENTRY
};

// The plain and ARB spellings lead to the same function, so a call through glBindBufferARB is
// logged as glBindBuffer and expected lines have to use the plain name. The EXT functions are
// logged under their EXT names.
const NamedEntry kImplementedExtensionEntries[] = {
    {"glActiveTexture", address(&fakeActiveTexture)},
    {"glActiveTextureARB", address(&fakeActiveTexture)},
    {"glClientActiveTexture", address(&fakeClientActiveTexture)},
    {"glClientActiveTextureARB", address(&fakeClientActiveTexture)},
    {"glCompressedTexImage1D", address(&fakeCompressedTexImage1D)},
    {"glCompressedTexImage1DARB", address(&fakeCompressedTexImage1D)},
    {"glCompressedTexImage2D", address(&fakeCompressedTexImage2D)},
    {"glCompressedTexImage2DARB", address(&fakeCompressedTexImage2D)},
    {"glTexImage3D", address(&fakeTexImage3D)},
    {"glSampleCoverage", address(&fakeSampleCoverage)},
    {"glSampleCoverageARB", address(&fakeSampleCoverage)},
    {"glDrawBuffers", address(&fakeDrawBuffers)},
    {"glDrawBuffersARB", address(&fakeDrawBuffers)},
    {"glGenRenderbuffersEXT", address(&fakeGenRenderbuffersEXT)},
    {"glDeleteRenderbuffersEXT", address(&fakeDeleteRenderbuffersEXT)},
    {"glBindRenderbufferEXT", address(&fakeBindRenderbufferEXT)},
    {"glRenderbufferStorageEXT", address(&fakeRenderbufferStorageEXT)},
    {"glGenFramebuffersEXT", address(&fakeGenFramebuffersEXT)},
    {"glDeleteFramebuffersEXT", address(&fakeDeleteFramebuffersEXT)},
    {"glBindFramebufferEXT", address(&fakeBindFramebufferEXT)},
    {"glFramebufferRenderbufferEXT", address(&fakeFramebufferRenderbufferEXT)},
    {"glFramebufferTexture1DEXT", address(&fakeFramebufferTexture1DEXT)},
    {"glFramebufferTexture2DEXT", address(&fakeFramebufferTexture2DEXT)},
    {"glCheckFramebufferStatusEXT", address(&fakeCheckFramebufferStatusEXT)},
    {"glGenBuffers", address(&fakeGenBuffers)},
    {"glGenBuffersARB", address(&fakeGenBuffers)},
    {"glDeleteBuffers", address(&fakeDeleteBuffers)},
    {"glDeleteBuffersARB", address(&fakeDeleteBuffers)},
    {"glBindBuffer", address(&fakeBindBuffer)},
    {"glBindBufferARB", address(&fakeBindBuffer)},
    {"glBufferData", address(&fakeBufferData)},
    {"glBufferDataARB", address(&fakeBufferData)},
    {"glBufferSubData", address(&fakeBufferSubData)},
    {"glBufferSubDataARB", address(&fakeBufferSubData)},
    {"glGetBufferSubData", address(&fakeGetBufferSubData)},
    {"glGetBufferSubDataARB", address(&fakeGetBufferSubData)},
};

const std::set<std::string>& offeredExtensionNames() {
    // Built on first use and then shared. Each name is also offered with ARB added, since
    // procAddress() must recognise either spelling.
    static const std::set<std::string> sNames = [] {
        std::set<std::string> names;
        for (const std::string& name : renderer::gl::extensionEntryNames()) {
            names.insert(name);
            names.insert(name + "ARB");
        }
        return names;
    }();
    return sNames;
}

} // namespace

// Gives the name used in logged lines. Values that several enums share can have only one name
// here, the first in the list, as the map ignores a later duplicate. A value not listed is logged
// as hex, so adding a name also changes the lines logged for that value.
std::string enumName(GLenum value) {
// The enums may be macros themselves; the # operator keeps the spelling as written, while the
// plain use expands to the value.
#define NORVO_FAKE_ENUM(name) {name, #name}
    static const std::map<GLenum, const char*> sNames = {
        NORVO_FAKE_ENUM(GL_VERSION), NORVO_FAKE_ENUM(GL_VENDOR), NORVO_FAKE_ENUM(GL_RENDERER),
        NORVO_FAKE_ENUM(GL_EXTENSIONS), NORVO_FAKE_ENUM(GL_SHADING_LANGUAGE_VERSION),
        NORVO_FAKE_ENUM(GL_MAX_LIGHTS), NORVO_FAKE_ENUM(GL_MAX_TEXTURE_SIZE), NORVO_FAKE_ENUM(GL_MAX_TEXTURE_UNITS),
        NORVO_FAKE_ENUM(GL_MAX_TEXTURE_IMAGE_UNITS), NORVO_FAKE_ENUM(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT),
        NORVO_FAKE_ENUM(GL_MAX_SAMPLES_EXT), NORVO_FAKE_ENUM(GL_MAX_VERTEX_UNIFORM_COMPONENTS),
        NORVO_FAKE_ENUM(GL_MAX_VERTEX_ATTRIBS), NORVO_FAKE_ENUM(GL_MAX_VARYING_FLOATS),
        NORVO_FAKE_ENUM(GL_MAX_FRAGMENT_UNIFORM_COMPONENTS), NORVO_FAKE_ENUM(GL_RESCALE_NORMAL),
        NORVO_FAKE_ENUM(GL_MULTISAMPLE), NORVO_FAKE_ENUM(GL_NORMALIZE), NORVO_FAKE_ENUM(GL_LIGHTING),
        NORVO_FAKE_ENUM(GL_DEPTH_TEST), NORVO_FAKE_ENUM(GL_BLEND), NORVO_FAKE_ENUM(GL_ALPHA_TEST),
        NORVO_FAKE_ENUM(GL_CULL_FACE), NORVO_FAKE_ENUM(GL_SCISSOR_TEST), NORVO_FAKE_ENUM(GL_STENCIL_TEST),
        NORVO_FAKE_ENUM(GL_TEXTURE_2D), NORVO_FAKE_ENUM(GL_TEXTURE_1D), NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP),
        NORVO_FAKE_ENUM(GL_MODELVIEW), NORVO_FAKE_ENUM(GL_PROJECTION), NORVO_FAKE_ENUM(GL_TEXTURE),
        NORVO_FAKE_ENUM(GL_MODELVIEW_MATRIX), NORVO_FAKE_ENUM(GL_PROJECTION_MATRIX), NORVO_FAKE_ENUM(GL_VIEWPORT),
        NORVO_FAKE_ENUM(GL_TEXTURE0), NORVO_FAKE_ENUM(GL_TEXTURE1), NORVO_FAKE_ENUM(GL_TEXTURE2),
        NORVO_FAKE_ENUM(GL_TEXTURE3), NORVO_FAKE_ENUM(GL_LESS), NORVO_FAKE_ENUM(GL_LEQUAL),
        NORVO_FAKE_ENUM(GL_ALWAYS), NORVO_FAKE_ENUM(GL_FRONT), NORVO_FAKE_ENUM(GL_BACK),
        NORVO_FAKE_ENUM(GL_FRONT_AND_BACK),
        NORVO_FAKE_ENUM(GL_UNSIGNED_SHORT),
        NORVO_FAKE_ENUM(GL_UNSIGNED_INT), NORVO_FAKE_ENUM(GL_FLOAT), NORVO_FAKE_ENUM(GL_HALF_FLOAT_ARB), NORVO_FAKE_ENUM(GL_UNSIGNED_BYTE),
        NORVO_FAKE_ENUM(GL_RGBA), NORVO_FAKE_ENUM(GL_RGB), NORVO_FAKE_ENUM(GL_TEXTURE_ENV),
        NORVO_FAKE_ENUM(GL_TEXTURE_ENV_MODE), NORVO_FAKE_ENUM(GL_MODULATE), NORVO_FAKE_ENUM(GL_DIFFUSE),
        NORVO_FAKE_ENUM(GL_AMBIENT), NORVO_FAKE_ENUM(GL_SPECULAR), NORVO_FAKE_ENUM(GL_EMISSION),
        NORVO_FAKE_ENUM(GL_SHININESS), NORVO_FAKE_ENUM(GL_POSITION), NORVO_FAKE_ENUM(GL_LIGHT0),
        NORVO_FAKE_ENUM(GL_LIGHT1), NORVO_FAKE_ENUM(GL_LIGHT2), NORVO_FAKE_ENUM(GL_LIGHT_MODEL_COLOR_CONTROL),
        NORVO_FAKE_ENUM(GL_SEPARATE_SPECULAR_COLOR), NORVO_FAKE_ENUM(GL_LIGHT_MODEL_LOCAL_VIEWER),
        NORVO_FAKE_ENUM(GL_LIGHT_MODEL_AMBIENT), NORVO_FAKE_ENUM(GL_SPOT_CUTOFF),
        NORVO_FAKE_ENUM(GL_VERTEX_ARRAY), NORVO_FAKE_ENUM(GL_NORMAL_ARRAY), NORVO_FAKE_ENUM(GL_COLOR_ARRAY),
        NORVO_FAKE_ENUM(GL_TEXTURE_COORD_ARRAY), NORVO_FAKE_ENUM(GL_ARRAY_BUFFER),
        NORVO_FAKE_ENUM(GL_ELEMENT_ARRAY_BUFFER), NORVO_FAKE_ENUM(GL_STATIC_DRAW), NORVO_FAKE_ENUM(GL_DYNAMIC_DRAW),
        NORVO_FAKE_ENUM(GL_SHORT), NORVO_FAKE_ENUM(GL_INT), NORVO_FAKE_ENUM(GL_SRC_ALPHA),
        NORVO_FAKE_ENUM(GL_ONE_MINUS_SRC_ALPHA), NORVO_FAKE_ENUM(GL_DEPTH_FUNC), NORVO_FAKE_ENUM(GL_DEPTH_WRITEMASK),
        NORVO_FAKE_ENUM(GL_COLOR_WRITEMASK), NORVO_FAKE_ENUM(GL_COLOR_CLEAR_VALUE),
        NORVO_FAKE_ENUM(GL_DEPTH_CLEAR_VALUE), NORVO_FAKE_ENUM(GL_STENCIL_CLEAR_VALUE),
        NORVO_FAKE_ENUM(GL_TEXTURE_BINDING_2D), NORVO_FAKE_ENUM(GL_ACTIVE_TEXTURE),
        NORVO_FAKE_ENUM(GL_CLIENT_ACTIVE_TEXTURE), NORVO_FAKE_ENUM(GL_MATRIX_MODE), NORVO_FAKE_ENUM(GL_BLEND_SRC),
        NORVO_FAKE_ENUM(GL_BLEND_DST), NORVO_FAKE_ENUM(GL_CULL_FACE_MODE), NORVO_FAKE_ENUM(GL_FRONT_FACE),
        NORVO_FAKE_ENUM(GL_ALPHA_TEST_FUNC), NORVO_FAKE_ENUM(GL_ALPHA_TEST_REF), NORVO_FAKE_ENUM(GL_SCISSOR_BOX),
        NORVO_FAKE_ENUM(GL_SHADE_MODEL), NORVO_FAKE_ENUM(GL_TEXTURE_MIN_FILTER),
        NORVO_FAKE_ENUM(GL_TEXTURE_MAG_FILTER), NORVO_FAKE_ENUM(GL_TEXTURE_WRAP_S), NORVO_FAKE_ENUM(GL_TEXTURE_WRAP_T),
        NORVO_FAKE_ENUM(GL_REPLACE), NORVO_FAKE_ENUM(GL_NEAREST), NORVO_FAKE_ENUM(GL_LINEAR),
        NORVO_FAKE_ENUM(GL_TEXTURE_MATRIX), NORVO_FAKE_ENUM(GL_TEXTURE_3D),
        // Texture upload and sampling.
        NORVO_FAKE_ENUM(GL_TEXTURE_BINDING_1D), NORVO_FAKE_ENUM(GL_TEXTURE_BINDING_3D),
        NORVO_FAKE_ENUM(GL_TEXTURE_BINDING_CUBE_MAP), NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_X),
        NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_X), NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_Y),
        NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_Y), NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_POSITIVE_Z),
        NORVO_FAKE_ENUM(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z), NORVO_FAKE_ENUM(GL_TEXTURE_BASE_LEVEL),
        NORVO_FAKE_ENUM(GL_TEXTURE_WRAP_R), NORVO_FAKE_ENUM(GL_TEXTURE_BORDER_COLOR),
        NORVO_FAKE_ENUM(GL_TEXTURE_MAX_ANISOTROPY_EXT), NORVO_FAKE_ENUM(GL_TEXTURE_COMPARE_MODE_ARB),
        NORVO_FAKE_ENUM(GL_TEXTURE_COMPARE_FUNC_ARB), NORVO_FAKE_ENUM(GL_DEPTH_TEXTURE_MODE_ARB),
        NORVO_FAKE_ENUM(GL_COMPARE_R_TO_TEXTURE_ARB), NORVO_FAKE_ENUM(GL_INTENSITY),
        NORVO_FAKE_ENUM(GL_UNPACK_ALIGNMENT), NORVO_FAKE_ENUM(GL_PACK_ALIGNMENT), NORVO_FAKE_ENUM(GL_REPEAT), NORVO_FAKE_ENUM(GL_CLAMP_TO_EDGE),
        NORVO_FAKE_ENUM(GL_CLAMP_TO_BORDER), NORVO_FAKE_ENUM(GL_LINEAR_MIPMAP_LINEAR),
        NORVO_FAKE_ENUM(GL_NEAREST_MIPMAP_LINEAR), NORVO_FAKE_ENUM(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
        NORVO_FAKE_ENUM(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), NORVO_FAKE_ENUM(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
        NORVO_FAKE_ENUM(GL_DEPTH_COMPONENT), NORVO_FAKE_ENUM(GL_DEPTH_STENCIL_EXT),
        NORVO_FAKE_ENUM(GL_UNSIGNED_INT_24_8_EXT), NORVO_FAKE_ENUM(GL_LUMINANCE), NORVO_FAKE_ENUM(GL_BGR),
        NORVO_FAKE_ENUM(GL_BGRA), NORVO_FAKE_ENUM(GL_ABGR_EXT),
        NORVO_FAKE_ENUM(GL_DEPTH_RANGE), NORVO_FAKE_ENUM(GL_POLYGON_MODE), NORVO_FAKE_ENUM(GL_POLYGON_OFFSET_FILL),
        NORVO_FAKE_ENUM(GL_POLYGON_OFFSET_LINE), NORVO_FAKE_ENUM(GL_POLYGON_OFFSET_POINT),
        NORVO_FAKE_ENUM(GL_POLYGON_OFFSET_FACTOR), NORVO_FAKE_ENUM(GL_POLYGON_OFFSET_UNITS),
        NORVO_FAKE_ENUM(GL_COLOR_MATERIAL), NORVO_FAKE_ENUM(GL_TEXTURE_GEN_S), NORVO_FAKE_ENUM(GL_TEXTURE_GEN_T),
        NORVO_FAKE_ENUM(GL_TEXTURE_GEN_R), NORVO_FAKE_ENUM(GL_S), NORVO_FAKE_ENUM(GL_T), NORVO_FAKE_ENUM(GL_R),
        NORVO_FAKE_ENUM(GL_TEXTURE_GEN_MODE), NORVO_FAKE_ENUM(GL_OBJECT_LINEAR), NORVO_FAKE_ENUM(GL_EYE_LINEAR),
        NORVO_FAKE_ENUM(GL_SPHERE_MAP), NORVO_FAKE_ENUM(GL_NORMAL_MAP), NORVO_FAKE_ENUM(GL_REFLECTION_MAP),
        NORVO_FAKE_ENUM(GL_OBJECT_PLANE), NORVO_FAKE_ENUM(GL_EYE_PLANE), NORVO_FAKE_ENUM(GL_COMBINE),
        NORVO_FAKE_ENUM(GL_COMBINE_RGB), NORVO_FAKE_ENUM(GL_COMBINE_ALPHA), NORVO_FAKE_ENUM(GL_RGB_SCALE),
        NORVO_FAKE_ENUM(GL_ALPHA_SCALE), NORVO_FAKE_ENUM(GL_ADD), NORVO_FAKE_ENUM(GL_ADD_SIGNED),
        NORVO_FAKE_ENUM(GL_INTERPOLATE), NORVO_FAKE_ENUM(GL_SUBTRACT), NORVO_FAKE_ENUM(GL_POINT),
        NORVO_FAKE_ENUM(GL_LINE), NORVO_FAKE_ENUM(GL_FILL), NORVO_FAKE_ENUM(GL_NEVER), NORVO_FAKE_ENUM(GL_EQUAL),
        NORVO_FAKE_ENUM(GL_GREATER), NORVO_FAKE_ENUM(GL_NOTEQUAL), NORVO_FAKE_ENUM(GL_GEQUAL),
        NORVO_FAKE_ENUM(GL_SRC_COLOR), NORVO_FAKE_ENUM(GL_DST_COLOR), NORVO_FAKE_ENUM(GL_DST_ALPHA),
        NORVO_FAKE_ENUM(GL_CONSTANT_COLOR), NORVO_FAKE_ENUM(GL_TEXTURE4), NORVO_FAKE_ENUM(GL_TEXTURE5),
        NORVO_FAKE_ENUM(GL_TEXTURE6), NORVO_FAKE_ENUM(GL_TEXTURE7), NORVO_FAKE_ENUM(GL_TEXTURE8),
        NORVO_FAKE_ENUM(GL_MAX_TEXTURE_COORDS), NORVO_FAKE_ENUM(GL_ZERO), NORVO_FAKE_ENUM(GL_ONE),
        // Frame and render buffers.
        NORVO_FAKE_ENUM(GL_FRAMEBUFFER_EXT), NORVO_FAKE_ENUM(GL_RENDERBUFFER_EXT),
        NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT0_EXT), NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT1_EXT),
        NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT2_EXT), NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT3_EXT),
        NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT4_EXT), NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT5_EXT),
        NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT6_EXT), NORVO_FAKE_ENUM(GL_COLOR_ATTACHMENT7_EXT),
        NORVO_FAKE_ENUM(GL_DEPTH_ATTACHMENT_EXT), NORVO_FAKE_ENUM(GL_STENCIL_ATTACHMENT_EXT),
        NORVO_FAKE_ENUM(GL_MAX_COLOR_ATTACHMENTS_EXT), NORVO_FAKE_ENUM(GL_RGB16F_ARB),
        NORVO_FAKE_ENUM(GL_RGBA16F_ARB), NORVO_FAKE_ENUM(GL_RGBA32F_ARB), NORVO_FAKE_ENUM(GL_DEPTH_COMPONENT16),
        NORVO_FAKE_ENUM(GL_DEPTH_COMPONENT24), NORVO_FAKE_ENUM(GL_DEPTH24_STENCIL8_EXT),
    };
#undef NORVO_FAKE_ENUM
    const auto it = sNames.find(value);
    if (it != sNames.end()) {
        return it->second;
    }
    char text[16];
    // Pads to at least four digits, so GL_FOG, which is not listed, is logged as 0x0B60. The
    // longest text, 0x and eight digits, fits the buffer.
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

FakeGL::FakeGL() : mPrevious(sCurrent) {
    // From here on the free functions work on this instance; the one remembered in mPrevious takes
    // over again in the destructor.
    sCurrent = this;
    // The list ends with a space, so a further name can be appended to it directly.
    mExtensions = "GL_ARB_multitexture GL_ARB_texture_compression GL_EXT_texture_compression_s3tc "
                  "GL_ARB_texture_cube_map GL_ARB_depth_texture GL_ARB_shadow GL_ARB_shading_language_100 "
                  "GL_ARB_shader_objects GL_ARB_vertex_buffer_object GL_EXT_texture_filter_anisotropic ";
    // What lookUp() answers for names not in mState. With 16 image units but 8 coordinate sets,
    // units 8 to 15 can be active yet refuse texture coordinate work, which
    // refusesCoordinateWork() depends on.
    mLimits = {
        {GL_MAX_LIGHTS, {8}},
        {GL_MAX_TEXTURE_SIZE, {4096}},
        {GL_MAX_TEXTURE_UNITS, {4}},
        {GL_MAX_TEXTURE_IMAGE_UNITS, {16}},
        {GL_MAX_TEXTURE_COORDS, {8}},
        {GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, {16}},
        {GL_MAX_SAMPLES_EXT, {4}},
        {GL_MAX_VERTEX_UNIFORM_COMPONENTS, {512}},
        {GL_MAX_VERTEX_ATTRIBS, {16}},
        {GL_MAX_VARYING_FLOATS, {32}},
        {GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, {1024}},
        {GL_MAX_COLOR_ATTACHMENTS_EXT, {8}},
    };
    // The state is seeded with OpenGL's starting values, because lookUp() raises an error for a
    // name it finds nowhere. The viewport and scissor box would take the window's size in a real
    // context; here they start empty.
    mState[GL_MATRIX_MODE] = {double(GL_MODELVIEW)};
    mState[GL_DEPTH_FUNC] = {double(GL_LESS)};
    mState[GL_DEPTH_WRITEMASK] = {1};
    mState[GL_COLOR_WRITEMASK] = {1, 1, 1, 1};
    mState[GL_BLEND_SRC] = {double(GL_ONE)};
    mState[GL_BLEND_DST] = {double(GL_ZERO)};
    mState[GL_ALPHA_TEST_FUNC] = {double(GL_ALWAYS)};
    mState[GL_ALPHA_TEST_REF] = {0};
    mState[GL_CULL_FACE_MODE] = {double(GL_BACK)};
    mState[GL_FRONT_FACE] = {double(GL_CCW)};
    mState[GL_SHADE_MODEL] = {double(GL_SMOOTH)};
    mState[GL_ACTIVE_TEXTURE] = {double(GL_TEXTURE0)};
    mState[GL_CLIENT_ACTIVE_TEXTURE] = {double(GL_TEXTURE0)};
    mState[GL_POLYGON_MODE] = {double(GL_FILL), double(GL_FILL)};
    mState[GL_VIEWPORT] = {0, 0, 0, 0};
    mState[GL_COLOR_CLEAR_VALUE] = {0, 0, 0, 0};
    mState[GL_DEPTH_CLEAR_VALUE] = {1};
    mState[GL_STENCIL_CLEAR_VALUE] = {0};
    mState[GL_SCISSOR_BOX] = {0, 0, 0, 0};
    mState[GL_DEPTH_RANGE] = {0, 1};
    mState[GL_POLYGON_OFFSET_FACTOR] = {0};
    mState[GL_POLYGON_OFFSET_UNITS] = {0};
    // The material OpenGL starts with, on both faces.
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        mMaterial[{face, GL_AMBIENT}] = {0.2f, 0.2f, 0.2f, 1.0f};
        mMaterial[{face, GL_DIFFUSE}] = {0.8f, 0.8f, 0.8f, 1.0f};
        mMaterial[{face, GL_SPECULAR}] = {0.0f, 0.0f, 0.0f, 1.0f};
        mMaterial[{face, GL_EMISSION}] = {0.0f, 0.0f, 0.0f, 1.0f};
        mMaterial[{face, GL_SHININESS}] = {0.0f};
    }
    // Dithering is on in a new OpenGL context, unlike the other capabilities this fake leaves off.
    mEnabled.insert(GL_DITHER);
    for (GLenum mode : {GL_MODELVIEW, GL_PROJECTION, GL_TEXTURE}) {
        // Each stack starts with one identity matrix. GL_TEXTURE is the key of unit 0; the stacks
        // of higher units come into being in matrixStack().
        mMatrixStacks[mode] = {kIdentity};
    }
}

FakeGL::~FakeGL() {
    sCurrent = mPrevious;
}

FakeGL* FakeGL::current() {
    return sCurrent;
}

// Looks only among the core functions, so an extension name gets null here. A name in
// mMissingEntryPoints is refused before the table is searched.
void* FakeGL::coreProcAddress(const char* name) const {
    if (name == nullptr || mMissingEntryPoints.count(name) != 0) {
        return nullptr;
    }
    for (const NamedEntry& entry : kCoreEntries) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.address;
        }
    }
    return nullptr;
}

void* FakeGL::procAddress(const char* name) const {
    // Missing names are tested first, so such an entry wins even over a name listed in
    // mExtraEntryPoints.
    if (name == nullptr || mMissingEntryPoints.count(name) != 0) {
        return nullptr;
    }
    for (const NamedEntry& entry : kImplementedExtensionEntries) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.address;
        }
    }
    // A known name without a fake still gets an address, so code that only checks for its presence
    // goes on, and only a call to it aborts.
    if (offeredExtensionNames().count(name) != 0 || mExtraEntryPoints.count(name) != 0) {
        return address(&fakeUnimplemented);
    }
    return nullptr;
}

// The table holds plain functions, so calls through it reach whichever FakeGL is current then, not
// necessarily the one that made the table.
renderer::gl::GLDispatch FakeGL::dispatch() const {
    renderer::gl::GLDispatch table;
// Unlike the untyped address table, this assignment keeps the function's type, so a fake whose
// signature differs from the table's fails to compile.
#define NORVO_FAKE_FILL_ENTRY(ret, name, params) table.name = &fake##name;
    NORVO_GL_CORE_FUNCTIONS(NORVO_FAKE_FILL_ENTRY)
#undef NORVO_FAKE_FILL_ENTRY
    return table;
}

// Lets a test read an image the way an upload does. The unpack alignment and the byte count belong
// to the current FakeGL, as in the upload functions.
void FakeGL::readClientImage(GLenum format, GLenum type, GLsizei width, GLsizei height, const void* pixels) {
    readUpload(format, type, width, height, 1, pixels);
}

// An error scripted through mCallErrors is raised first and so hides one the function itself finds
// later in the same call.
void FakeGL::raiseError(GLenum error) {
    // Like OpenGL, the first error stays until it is read.
    if (mError == GL_NO_ERROR) {
        mError = error;
    }
}

// Matches a whole line exactly, arguments included, such as "glBindTexture(GL_TEXTURE_2D, 5)".
bool FakeGL::called(const std::string& line) const {
    return std::find(mCalls.begin(), mCalls.end(), line) != mCalls.end();
}

// Keeps the order of the calls. The prefix should include the opening bracket where names overlap:
// "glTexParameterf" also finds glTexParameterfv, while "glTexParameterf(" does not.
std::vector<std::string> FakeGL::callsStartingWith(const std::string& prefix) const {
    std::vector<std::string> result;
    for (const std::string& line : mCalls) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            result.push_back(line);
        }
    }
    return result;
}

// Gives 0 both for a target that was unbound and for one that was not bound at all.
GLuint FakeGL::boundBuffer(GLenum target) const {
    const auto it = mBoundBuffers.find(target);
    return it != mBoundBuffers.end() ? it->second : 0;
}

// Has a side effect: a query scripted to fail also raises its error here, so the caller only has
// to stop.
bool FakeGL::fails(GLenum name) {
    if (mFailingQueries.count(name) == 0) {
        return false;
    }
    raiseError(GL_INVALID_ENUM);
    return true;
}

// Only texture matrices belong to a unit. Unit 2 gets 0x1702 + 0x200000 = 0x201702, while
// modelview and projection keep their key whatever unit is active.
GLenum FakeGL::stackKey(GLenum mode) const {
    const GLenum unit = mActiveTexture - GL_TEXTURE0;
    return mode == GL_TEXTURE && unit != 0 ? GL_TEXTURE + (unit << 20) : mode;
}

std::vector<FakeGL::Matrix>& FakeGL::matrixStack(GLenum mode) {
    std::vector<Matrix>& stack = mMatrixStacks[stackKey(mode)];
    // Stacks for units above 0 are not seeded, so the first use finds an empty one. Filling it
    // here lets callers take back() without a check.
    if (stack.empty()) {
        stack.push_back(kIdentity);
    }
    return stack;
}

FakeGL::Matrix FakeGL::textureMatrix(unsigned unit) {
    // Forms the key from the given unit, since stackKey() would use the active one; a test can
    // thus inspect any unit without switching to it. A stack not used so far reads as identity.
    const std::vector<Matrix>& stack = mMatrixStacks[unit == 0 ? GL_TEXTURE : GL_TEXTURE + (unit << 20)];
    return stack.empty() ? kIdentity : stack.back();
}

// Read from mLimits at each call, so a test that changes the limit takes effect at once. Without
// the entry, 32 units count.
unsigned FakeGL::textureCoordUnits() const {
    const auto it = mLimits.find(GL_MAX_TEXTURE_COORDS);
    if (it == mLimits.end() || it->second.empty()) {
        return 32;
    }
    return static_cast<unsigned>(it->second[0]);
}

bool FakeGL::refusesCoordinateWork() {
    // The subtraction is unsigned, so a value below GL_TEXTURE0 wraps to a large number and is
    // refused as well. Raising the error is part of the answer, so ask only when work is really
    // attempted.
    if (mActiveTexture - GL_TEXTURE0 < textureCoordUnits()) {
        return false;
    }
    raiseError(GL_INVALID_OPERATION);
    return true;
}

GLenum FakeGL::matrixMode() const {
    // The mode is stored as a double like all state, and the cast restores the enum exactly.
    const auto it = mState.find(GL_MATRIX_MODE);
    return it != mState.end() ? static_cast<GLenum>(it->second[0]) : static_cast<GLenum>(GL_MODELVIEW);
}

// The reference points into the stack's vector, so it does not outlast a push or pop on that
// stack.
FakeGL::Matrix& FakeGL::topMatrix() {
    std::vector<Matrix>& stack = matrixStack(matrixMode());
    if (stack.empty()) {
        stack.push_back(kIdentity);
    }
    return stack.back();
}

void FakeGL::multiply(const Matrix& m) {
    // Column-major: top = top * m.
    Matrix& top = topMatrix();
    // Collected apart from top, because every sum needs the old matrix and writing in place would
    // spoil the later ones.
    Matrix result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                // Index k * 4 + row is row row, column k. Multiplying a move by 5 along x with a
                // scale of 2 keeps the 5 in element 12, so the matrix passed last acts on a point
                // first: x 1 becomes 2 * 1 + 5 = 7.
                sum += top[k * 4 + row] * m[column * 4 + k];
            }
            result[column * 4 + row] = sum;
        }
    }
    top = result;
}

// Looks at the active unit only and gives 0 when nothing was bound there.
GLuint FakeGL::boundTexture(GLenum target) const {
    const auto it = mUnitState.find({mActiveTexture, bindingOf(target)});
    return it != mUnitState.end() ? static_cast<GLuint>(it->second[0]) : 0u;
}

bool FakeGL::lookUp(GLenum name, std::vector<double>& values) {
    // A scripted failure comes before all sources, so it also works for names the fake could
    // answer.
    if (fails(name)) {
        return false;
    }
    if (name == GL_MODELVIEW_MATRIX || name == GL_PROJECTION_MATRIX || name == GL_TEXTURE_MATRIX) {
        // Matrices live in their stacks and not in mState. For GL_TEXTURE the stack is that of the
        // active unit, and the values go out column by column.
        const GLenum mode = name == GL_MODELVIEW_MATRIX    ? GL_MODELVIEW
                            : name == GL_PROJECTION_MATRIX ? GL_PROJECTION
                                                           : GL_TEXTURE;
        const std::vector<Matrix>& stack = matrixStack(mode);
        const Matrix top = stack.empty() ? kIdentity : stack.back();
        values.assign(top.begin(), top.end());
        return true;
    }
    if (isUnitState(name)) {
        const auto it = mUnitState.find({mActiveTexture, name});
        // A unit on which nothing was bound answers 0, the default texture, and raises no error.
        values = it != mUnitState.end() ? it->second : std::vector<double>{0};
        return true;
    }
    // State is searched before the limits, so an entry in mState hides one of the same name in
    // mLimits.
    if (const auto it = mState.find(name); it != mState.end()) {
        values = it->second;
        return true;
    }
    if (const auto it = mLimits.find(name); it != mLimits.end()) {
        values = it->second;
        return true;
    }
    // A capability reads as its enable state.
    if (mEnabled.count(name) != 0 || isCapability(name)) {
        values = {mEnabled.count(name) != 0 ? 1.0 : 0.0};
        return true;
    }
    raiseError(GL_INVALID_ENUM);
    return false;
}

} // namespace norvo::fakes
