/*
 * Declares tables of function pointers for OpenGL features that a driver may lack, one struct per
 * feature group. A row in a list macro becomes a null member here and a look-up in the generated
 * loader, so the two cannot drift apart. GLEntryPoints gathers the groups; a caller passes each
 * group to its loadEntries overload, then tests what was found before using it. A missing function
 * is no error at this level: its member simply stays null, and the decision to do without the
 * feature lies with the caller.
 */
#pragma once
// Entry points beyond OpenGL 1.1, in the groups they are loaded by. Each
// list names its functions once: it declares the group's members and drives
// the look-up. Exact looks the name up as it stands; CoreThenArb tries the
// core name, then the same name with "ARB" appended.

#include "renderer/gl/GLHeaders.h"

#include "os/GLDriver.h"

#include <string>
#include <vector>

namespace norvo::renderer::gl {

// X(pointer type, name without the gl prefix, look-up rule). The multitexture
// group takes the ARB pointer types: same signatures, and every gl.h has them.
#define NORVO_GL_BUFFER_OBJECT_ENTRIES(X) \
    X(PFNGLBINDBUFFERPROC, BindBuffer, CoreThenArb) \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers, CoreThenArb) \
    X(PFNGLGENBUFFERSPROC, GenBuffers, CoreThenArb) \
    X(PFNGLISBUFFERPROC, IsBuffer, CoreThenArb) \
    X(PFNGLBUFFERDATAPROC, BufferData, CoreThenArb) \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData, CoreThenArb) \
    X(PFNGLGETBUFFERSUBDATAPROC, GetBufferSubData, CoreThenArb) \
    X(PFNGLMAPBUFFERPROC, MapBuffer, CoreThenArb) \
    X(PFNGLUNMAPBUFFERPROC, UnmapBuffer, CoreThenArb) \
    X(PFNGLGETBUFFERPARAMETERIVPROC, GetBufferParameteriv, CoreThenArb) \
    X(PFNGLGETBUFFERPOINTERVPROC, GetBufferPointerv, CoreThenArb)

// The names already end in ARB, hence Exact: a fallback would ask for names such as
// glBindProgramARBARB. Among the four-component attribute setters, an N after the 4 marks the
// normalising ones: a 255 sent through VertexAttrib4NubARB arrives as 1.0, whereas
// VertexAttrib4ubvARB passes it on as 255.0. Exchanging the two forms compiles in many cases but
// changes what the program receives. The env parameters are shared by all programs of a target,
// while the local ones belong to the bound program.
#define NORVO_GL_VERTEX_PROGRAM_ENTRIES(X) \
    X(PFNGLVERTEXATTRIB1DARBPROC, VertexAttrib1dARB, Exact) \
    X(PFNGLVERTEXATTRIB1DVARBPROC, VertexAttrib1dvARB, Exact) \
    X(PFNGLVERTEXATTRIB1FARBPROC, VertexAttrib1fARB, Exact) \
    X(PFNGLVERTEXATTRIB1FVARBPROC, VertexAttrib1fvARB, Exact) \
    X(PFNGLVERTEXATTRIB1SARBPROC, VertexAttrib1sARB, Exact) \
    X(PFNGLVERTEXATTRIB1SVARBPROC, VertexAttrib1svARB, Exact) \
    X(PFNGLVERTEXATTRIB2DARBPROC, VertexAttrib2dARB, Exact) \
    X(PFNGLVERTEXATTRIB2DVARBPROC, VertexAttrib2dvARB, Exact) \
    X(PFNGLVERTEXATTRIB2FARBPROC, VertexAttrib2fARB, Exact) \
    X(PFNGLVERTEXATTRIB2FVARBPROC, VertexAttrib2fvARB, Exact) \
    X(PFNGLVERTEXATTRIB2SARBPROC, VertexAttrib2sARB, Exact) \
    X(PFNGLVERTEXATTRIB2SVARBPROC, VertexAttrib2svARB, Exact) \
    X(PFNGLVERTEXATTRIB3DARBPROC, VertexAttrib3dARB, Exact) \
    X(PFNGLVERTEXATTRIB3DVARBPROC, VertexAttrib3dvARB, Exact) \
    X(PFNGLVERTEXATTRIB3FARBPROC, VertexAttrib3fARB, Exact) \
    X(PFNGLVERTEXATTRIB3FVARBPROC, VertexAttrib3fvARB, Exact) \
    X(PFNGLVERTEXATTRIB3SARBPROC, VertexAttrib3sARB, Exact) \
    X(PFNGLVERTEXATTRIB3SVARBPROC, VertexAttrib3svARB, Exact) \
    X(PFNGLVERTEXATTRIB4NBVARBPROC, VertexAttrib4NbvARB, Exact) \
    X(PFNGLVERTEXATTRIB4NIVARBPROC, VertexAttrib4NivARB, Exact) \
    X(PFNGLVERTEXATTRIB4NSVARBPROC, VertexAttrib4NsvARB, Exact) \
    X(PFNGLVERTEXATTRIB4NUBARBPROC, VertexAttrib4NubARB, Exact) \
    X(PFNGLVERTEXATTRIB4NUBVARBPROC, VertexAttrib4NubvARB, Exact) \
    X(PFNGLVERTEXATTRIB4NUIVARBPROC, VertexAttrib4NuivARB, Exact) \
    X(PFNGLVERTEXATTRIB4NUSVARBPROC, VertexAttrib4NusvARB, Exact) \
    X(PFNGLVERTEXATTRIB4BVARBPROC, VertexAttrib4bvARB, Exact) \
    X(PFNGLVERTEXATTRIB4DARBPROC, VertexAttrib4dARB, Exact) \
    X(PFNGLVERTEXATTRIB4DVARBPROC, VertexAttrib4dvARB, Exact) \
    X(PFNGLVERTEXATTRIB4FARBPROC, VertexAttrib4fARB, Exact) \
    X(PFNGLVERTEXATTRIB4FVARBPROC, VertexAttrib4fvARB, Exact) \
    X(PFNGLVERTEXATTRIB4IVARBPROC, VertexAttrib4ivARB, Exact) \
    X(PFNGLVERTEXATTRIB4SARBPROC, VertexAttrib4sARB, Exact) \
    X(PFNGLVERTEXATTRIB4SVARBPROC, VertexAttrib4svARB, Exact) \
    X(PFNGLVERTEXATTRIB4UBVARBPROC, VertexAttrib4ubvARB, Exact) \
    X(PFNGLVERTEXATTRIB4UIVARBPROC, VertexAttrib4uivARB, Exact) \
    X(PFNGLVERTEXATTRIB4USVARBPROC, VertexAttrib4usvARB, Exact) \
    X(PFNGLVERTEXATTRIBPOINTERARBPROC, VertexAttribPointerARB, Exact) \
    X(PFNGLENABLEVERTEXATTRIBARRAYARBPROC, EnableVertexAttribArrayARB, Exact) \
    X(PFNGLDISABLEVERTEXATTRIBARRAYARBPROC, DisableVertexAttribArrayARB, Exact) \
    X(PFNGLPROGRAMSTRINGARBPROC, ProgramStringARB, Exact) \
    X(PFNGLBINDPROGRAMARBPROC, BindProgramARB, Exact) \
    X(PFNGLDELETEPROGRAMSARBPROC, DeleteProgramsARB, Exact) \
    X(PFNGLGENPROGRAMSARBPROC, GenProgramsARB, Exact) \
    X(PFNGLPROGRAMENVPARAMETER4DARBPROC, ProgramEnvParameter4dARB, Exact) \
    X(PFNGLPROGRAMENVPARAMETER4DVARBPROC, ProgramEnvParameter4dvARB, Exact) \
    X(PFNGLPROGRAMENVPARAMETER4FARBPROC, ProgramEnvParameter4fARB, Exact) \
    X(PFNGLPROGRAMENVPARAMETER4FVARBPROC, ProgramEnvParameter4fvARB, Exact) \
    X(PFNGLPROGRAMLOCALPARAMETER4DARBPROC, ProgramLocalParameter4dARB, Exact) \
    X(PFNGLPROGRAMLOCALPARAMETER4DVARBPROC, ProgramLocalParameter4dvARB, Exact) \
    X(PFNGLPROGRAMLOCALPARAMETER4FARBPROC, ProgramLocalParameter4fARB, Exact) \
    X(PFNGLPROGRAMLOCALPARAMETER4FVARBPROC, ProgramLocalParameter4fvARB, Exact) \
    X(PFNGLGETPROGRAMENVPARAMETERDVARBPROC, GetProgramEnvParameterdvARB, Exact) \
    X(PFNGLGETPROGRAMENVPARAMETERFVARBPROC, GetProgramEnvParameterfvARB, Exact) \
    X(PFNGLGETPROGRAMLOCALPARAMETERDVARBPROC, GetProgramLocalParameterdvARB, Exact) \
    X(PFNGLGETPROGRAMLOCALPARAMETERFVARBPROC, GetProgramLocalParameterfvARB, Exact) \
    X(PFNGLGETPROGRAMIVARBPROC, GetProgramivARB, Exact) \
    X(PFNGLGETPROGRAMSTRINGARBPROC, GetProgramStringARB, Exact) \
    X(PFNGLGETVERTEXATTRIBDVARBPROC, GetVertexAttribdvARB, Exact) \
    X(PFNGLGETVERTEXATTRIBFVARBPROC, GetVertexAttribfvARB, Exact) \
    X(PFNGLGETVERTEXATTRIBIVARBPROC, GetVertexAttribivARB, Exact) \
    X(PFNGLGETVERTEXATTRIBPOINTERVARBPROC, GetVertexAttribPointervARB, Exact) \
    X(PFNGLISPROGRAMARBPROC, IsProgramARB, Exact)

// ActiveTexture selects the unit that texture binding and environment calls act on;
// ClientActiveTexture selects the one for TexCoordPointer and the texture coordinate array switch.
// They are separate pieces of GL state, so setting one does not move the other. Members are named
// without a suffix, so callers write the same call whether the core or the ARB name was found.
#define NORVO_GL_MULTITEXTURE_ENTRIES(X) \
    X(PFNGLACTIVETEXTUREARBPROC, ActiveTexture, CoreThenArb) \
    X(PFNGLCLIENTACTIVETEXTUREARBPROC, ClientActiveTexture, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1DARBPROC, MultiTexCoord1d, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1DVARBPROC, MultiTexCoord1dv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1FARBPROC, MultiTexCoord1f, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1FVARBPROC, MultiTexCoord1fv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1IARBPROC, MultiTexCoord1i, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1IVARBPROC, MultiTexCoord1iv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1SARBPROC, MultiTexCoord1s, CoreThenArb) \
    X(PFNGLMULTITEXCOORD1SVARBPROC, MultiTexCoord1sv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2DARBPROC, MultiTexCoord2d, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2DVARBPROC, MultiTexCoord2dv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2FARBPROC, MultiTexCoord2f, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2FVARBPROC, MultiTexCoord2fv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2IARBPROC, MultiTexCoord2i, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2IVARBPROC, MultiTexCoord2iv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2SARBPROC, MultiTexCoord2s, CoreThenArb) \
    X(PFNGLMULTITEXCOORD2SVARBPROC, MultiTexCoord2sv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3DARBPROC, MultiTexCoord3d, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3DVARBPROC, MultiTexCoord3dv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3FARBPROC, MultiTexCoord3f, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3FVARBPROC, MultiTexCoord3fv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3IARBPROC, MultiTexCoord3i, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3IVARBPROC, MultiTexCoord3iv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3SARBPROC, MultiTexCoord3s, CoreThenArb) \
    X(PFNGLMULTITEXCOORD3SVARBPROC, MultiTexCoord3sv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4DARBPROC, MultiTexCoord4d, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4DVARBPROC, MultiTexCoord4dv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4FARBPROC, MultiTexCoord4f, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4FVARBPROC, MultiTexCoord4fv, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4IARBPROC, MultiTexCoord4i, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4IVARBPROC, MultiTexCoord4iv, Exact) \
    X(PFNGLMULTITEXCOORD4SARBPROC, MultiTexCoord4s, CoreThenArb) \
    X(PFNGLMULTITEXCOORD4SVARBPROC, MultiTexCoord4sv, CoreThenArb)

// Finding these functions says nothing about which compressed formats the driver accepts; that has
// to be asked separately. The upload calls take the size of the data in bytes, and GL rejects a
// size that does not agree with the format and dimensions. Core and ARB versions have the same
// signatures, so one pointer type serves both names.
#define NORVO_GL_COMPRESSED_TEXTURE_ENTRIES(X) \
    X(PFNGLCOMPRESSEDTEXIMAGE1DPROC, CompressedTexImage1D, CoreThenArb) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC, CompressedTexSubImage1D, CoreThenArb) \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, CompressedTexImage2D, CoreThenArb) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, CompressedTexSubImage2D, CoreThenArb) \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, CompressedTexImage3D, CoreThenArb) \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, CompressedTexSubImage3D, CoreThenArb) \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, GetCompressedTexImage, CoreThenArb)

// This is the ARB object model, which differs from the core 2.0 shader functions in more than the
// suffix: shaders and programs share one handle type, and DeleteObjectARB, GetObjectParameterivARB
// and GetInfoLogARB serve both. Handles should therefore not be mixed with core shader calls.
// Order matters in use: BindAttribLocationARB takes effect only at the next LinkProgramARB, and
// the Uniform calls write to the program last made current with UseProgramObjectARB, so that
// program must be linked and in use first.
#define NORVO_GL_SHADER_OBJECT_ENTRIES(X) \
    X(PFNGLDELETEOBJECTARBPROC, DeleteObjectARB, Exact) \
    X(PFNGLGETHANDLEARBPROC, GetHandleARB, Exact) \
    X(PFNGLDETACHOBJECTARBPROC, DetachObjectARB, Exact) \
    X(PFNGLCREATESHADEROBJECTARBPROC, CreateShaderObjectARB, Exact) \
    X(PFNGLSHADERSOURCEARBPROC, ShaderSourceARB, Exact) \
    X(PFNGLCOMPILESHADERARBPROC, CompileShaderARB, Exact) \
    X(PFNGLCREATEPROGRAMOBJECTARBPROC, CreateProgramObjectARB, Exact) \
    X(PFNGLATTACHOBJECTARBPROC, AttachObjectARB, Exact) \
    X(PFNGLLINKPROGRAMARBPROC, LinkProgramARB, Exact) \
    X(PFNGLUSEPROGRAMOBJECTARBPROC, UseProgramObjectARB, Exact) \
    X(PFNGLVALIDATEPROGRAMARBPROC, ValidateProgramARB, Exact) \
    X(PFNGLUNIFORM1FARBPROC, Uniform1fARB, Exact) \
    X(PFNGLUNIFORM1IARBPROC, Uniform1iARB, Exact) \
    X(PFNGLUNIFORM2FARBPROC, Uniform2fARB, Exact) \
    X(PFNGLUNIFORM2IARBPROC, Uniform2iARB, Exact) \
    X(PFNGLUNIFORM3FARBPROC, Uniform3fARB, Exact) \
    X(PFNGLUNIFORM3IARBPROC, Uniform3iARB, Exact) \
    X(PFNGLUNIFORM4FARBPROC, Uniform4fARB, Exact) \
    X(PFNGLUNIFORM4IARBPROC, Uniform4iARB, Exact) \
    X(PFNGLUNIFORM1FVARBPROC, Uniform1fvARB, Exact) \
    X(PFNGLUNIFORM1IVARBPROC, Uniform1ivARB, Exact) \
    X(PFNGLUNIFORM2FVARBPROC, Uniform2fvARB, Exact) \
    X(PFNGLUNIFORM2IVARBPROC, Uniform2ivARB, Exact) \
    X(PFNGLUNIFORM3FVARBPROC, Uniform3fvARB, Exact) \
    X(PFNGLUNIFORM3IVARBPROC, Uniform3ivARB, Exact) \
    X(PFNGLUNIFORM4FVARBPROC, Uniform4fvARB, Exact) \
    X(PFNGLUNIFORM4IVARBPROC, Uniform4ivARB, Exact) \
    X(PFNGLUNIFORMMATRIX2FVARBPROC, UniformMatrix2fvARB, Exact) \
    X(PFNGLUNIFORMMATRIX3FVARBPROC, UniformMatrix3fvARB, Exact) \
    X(PFNGLUNIFORMMATRIX4FVARBPROC, UniformMatrix4fvARB, Exact) \
    X(PFNGLGETOBJECTPARAMETERFVARBPROC, GetObjectParameterfvARB, Exact) \
    X(PFNGLGETOBJECTPARAMETERIVARBPROC, GetObjectParameterivARB, Exact) \
    X(PFNGLGETINFOLOGARBPROC, GetInfoLogARB, Exact) \
    X(PFNGLGETATTACHEDOBJECTSARBPROC, GetAttachedObjectsARB, Exact) \
    X(PFNGLGETUNIFORMLOCATIONARBPROC, GetUniformLocationARB, Exact) \
    X(PFNGLGETACTIVEUNIFORMARBPROC, GetActiveUniformARB, Exact) \
    X(PFNGLGETUNIFORMFVARBPROC, GetUniformfvARB, Exact) \
    X(PFNGLGETUNIFORMIVARBPROC, GetUniformivARB, Exact) \
    X(PFNGLGETSHADERSOURCEARBPROC, GetShaderSourceARB, Exact) \
    X(PFNGLBINDATTRIBLOCATIONARBPROC, BindAttribLocationARB, Exact) \
    X(PFNGLGETACTIVEATTRIBARBPROC, GetActiveAttribARB, Exact) \
    X(PFNGLGETATTRIBLOCATIONARBPROC, GetAttribLocationARB, Exact)

// These carry the EXT suffix, for which the ARB fallback would be of no use, so the rule is Exact
// throughout. A framebuffer should be checked with CheckFramebufferStatusEXT after its attachments
// change, since drawing to an incomplete one is an error in GL. GenerateMipmapEXT is listed here
// because the same extension defines it. Multisample storage and blitting come from extensions of
// their own and so are found in the single entries: a driver can offer this group without them.
#define NORVO_GL_FRAMEBUFFER_OBJECT_ENTRIES(X) \
    X(PFNGLBINDRENDERBUFFEREXTPROC, BindRenderbufferEXT, Exact) \
    X(PFNGLDELETERENDERBUFFERSEXTPROC, DeleteRenderbuffersEXT, Exact) \
    X(PFNGLGENRENDERBUFFERSEXTPROC, GenRenderbuffersEXT, Exact) \
    X(PFNGLRENDERBUFFERSTORAGEEXTPROC, RenderbufferStorageEXT, Exact) \
    X(PFNGLGETRENDERBUFFERPARAMETERIVEXTPROC, GetRenderbufferParameterivEXT, Exact) \
    X(PFNGLISFRAMEBUFFEREXTPROC, IsFramebufferEXT, Exact) \
    X(PFNGLBINDFRAMEBUFFEREXTPROC, BindFramebufferEXT, Exact) \
    X(PFNGLDELETEFRAMEBUFFERSEXTPROC, DeleteFramebuffersEXT, Exact) \
    X(PFNGLGENFRAMEBUFFERSEXTPROC, GenFramebuffersEXT, Exact) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC, CheckFramebufferStatusEXT, Exact) \
    X(PFNGLFRAMEBUFFERTEXTURE1DEXTPROC, FramebufferTexture1DEXT, Exact) \
    X(PFNGLFRAMEBUFFERTEXTURE2DEXTPROC, FramebufferTexture2DEXT, Exact) \
    X(PFNGLFRAMEBUFFERTEXTURE3DEXTPROC, FramebufferTexture3DEXT, Exact) \
    X(PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC, FramebufferRenderbufferEXT, Exact) \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC, GetFramebufferAttachmentParameterivEXT, Exact) \
    X(PFNGLGENERATEMIPMAPEXTPROC, GenerateMipmapEXT, Exact)

// Fixed-function vertex blending exists only as an ARB extension, so there is no core name to try
// first. VertexBlendARB sets how many vertex units take part; the Weight calls give the weights of
// the current vertex, while WeightPointerARB takes them from an array.
#define NORVO_GL_VERTEX_BLEND_ENTRIES(X) \
    X(PFNGLWEIGHTBVARBPROC, WeightbvARB, Exact) \
    X(PFNGLWEIGHTSVARBPROC, WeightsvARB, Exact) \
    X(PFNGLWEIGHTIVARBPROC, WeightivARB, Exact) \
    X(PFNGLWEIGHTFVARBPROC, WeightfvARB, Exact) \
    X(PFNGLWEIGHTDVARBPROC, WeightdvARB, Exact) \
    X(PFNGLWEIGHTUBVARBPROC, WeightubvARB, Exact) \
    X(PFNGLWEIGHTUSVARBPROC, WeightusvARB, Exact) \
    X(PFNGLWEIGHTUIVARBPROC, WeightuivARB, Exact) \
    X(PFNGLWEIGHTPOINTERARBPROC, WeightPointerARB, Exact) \
    X(PFNGLVERTEXBLENDARBPROC, VertexBlendARB, Exact)

// A query object is begun, ended and only later read: asking GetQueryObjectuiv for the result
// itself makes the caller wait until the GPU has it, while asking for its availability does not.
// The calls are of use only together, and allFound has an overload that checks the group as a
// whole.
#define NORVO_GL_QUERY_ENTRIES(X) \
    X(PFNGLGENQUERIESPROC, GenQueries, CoreThenArb) \
    X(PFNGLDELETEQUERIESPROC, DeleteQueries, CoreThenArb) \
    X(PFNGLISQUERYPROC, IsQuery, CoreThenArb) \
    X(PFNGLBEGINQUERYPROC, BeginQuery, CoreThenArb) \
    X(PFNGLENDQUERYPROC, EndQuery, CoreThenArb) \
    X(PFNGLGETQUERYIVPROC, GetQueryiv, CoreThenArb) \
    X(PFNGLGETQUERYOBJECTIVPROC, GetQueryObjectiv, CoreThenArb) \
    X(PFNGLGETQUERYOBJECTUIVPROC, GetQueryObjectuiv, CoreThenArb)

// These functions come from unrelated extensions, so finding one says nothing about the others and
// each member must be tested by itself. TexImage3D is Exact because its extension form has the
// suffix EXT, which the ARB fallback would not reach. DrawBuffers and SampleCoverage do have ARB
// forms.
#define NORVO_GL_SINGLE_ENTRIES(X) \
    X(PFNGLDRAWBUFFERSPROC, DrawBuffers, CoreThenArb) \
    X(PFNGLSAMPLECOVERAGEPROC, SampleCoverage, CoreThenArb) \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC, RenderbufferStorageMultisampleEXT, Exact) \
    X(PFNGLDEPTHBOUNDSEXTPROC, DepthBoundsEXT, Exact) \
    X(PFNGLBLITFRAMEBUFFEREXTPROC, BlitFramebufferEXT, Exact) \
    X(PFNGLTEXIMAGE3DPROC, TexImage3D, Exact)
// The lists above use these names before they are declared, which works because macro text is
// compiled only where it is expanded. Rows give the bare name and the loader macro puts
// EntryLookup:: in front, so renaming a value means changing the rows as well.
enum class EntryLookup { Exact, CoreThenArb };

// The row for BindBuffer becomes "PFNGLBINDBUFFERPROC BindBuffer = nullptr;". The rule is ignored
// here and matters only to the loader. The null default lets a group that was never loaded be
// tested in the same way as one the driver lacks.
#define NORVO_GL_DECLARE_EXTENSION_ENTRY(type, name, rule) type name = nullptr;

// Each group is a type of its own so that the compiler can pick its loadEntries overload from the
// argument. allFound accepts this one too, so buffer objects can be switched on or off as a whole.
struct BufferObjectEntries {
    NORVO_GL_BUFFER_OBJECT_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
// There is no allFound overload for this group, so a caller has to test the members it means to
// use.
struct VertexProgramEntries {
    NORVO_GL_VERTEX_PROGRAM_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
// The look-up is made per member, so a driver offering only ARB names can still fill members that
// have no suffix.
struct MultitextureEntries {
    NORVO_GL_MULTITEXTURE_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
struct CompressedTextureEntries {
    NORVO_GL_COMPRESSED_TEXTURE_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
struct ShaderObjectEntries {
    NORVO_GL_SHADER_OBJECT_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
struct FramebufferObjectEntries {
    NORVO_GL_FRAMEBUFFER_OBJECT_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
struct VertexBlendEntries {
    NORVO_GL_VERTEX_BLEND_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
struct QueryEntries {
    NORVO_GL_QUERY_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};
// A partly filled struct is an ordinary outcome here, as the members do not depend on each other.
struct SingleEntries {
    NORVO_GL_SINGLE_ENTRIES(NORVO_GL_DECLARE_EXTENSION_ENTRY)
};

#undef NORVO_GL_DECLARE_EXTENSION_ENTRY

// Window-system entry points, in the shape the driver hands them out.
struct WindowSystemEntries {
    // These four have no list and no loadEntries overload, so they stay null until someone assigns
    // them directly, and each needs its own null test.
    os::ExtensionsStringProc extensionsString = nullptr;
    os::ChoosePixelFormatProc choosePixelFormat = nullptr;
    os::SwapIntervalProc swapInterval = nullptr;
    os::GetSwapIntervalProc getSwapInterval = nullptr;
};

// A default-constructed object has every pointer null and is valid to query. The groups are held
// by value, so copying the object copies the addresses; nothing here owns a driver resource or
// needs releasing. Loading goes group by group, and no function declared here fills the whole
// struct at once.
struct GLEntryPoints {
    BufferObjectEntries mBufferObjects;
    VertexProgramEntries mVertexProgram;
    MultitextureEntries mMultitexture;
    CompressedTextureEntries mCompressedTextures;
    ShaderObjectEntries mShaderObjects;
    FramebufferObjectEntries mFramebufferObjects;
    VertexBlendEntries mVertexBlend;
    QueryEntries mQueries;
    SingleEntries mSingle;
    WindowSystemEntries mWindowSystem;
};

// Loaders, one per group: each fills its members through the driver.
void loadEntries(os::GLDriver& driver, BufferObjectEntries& entries);
// Like the other loaders it returns nothing, so a failed look-up shows only as a null member.
void loadEntries(os::GLDriver& driver, VertexProgramEntries& entries);
void loadEntries(os::GLDriver& driver, MultitextureEntries& entries);
void loadEntries(os::GLDriver& driver, CompressedTextureEntries& entries);
void loadEntries(os::GLDriver& driver, ShaderObjectEntries& entries);
void loadEntries(os::GLDriver& driver, FramebufferObjectEntries& entries);
void loadEntries(os::GLDriver& driver, VertexBlendEntries& entries);
void loadEntries(os::GLDriver& driver, QueryEntries& entries);
// Unlike the groups that stand for one feature, this one must be judged member by member after
// loading.
void loadEntries(os::GLDriver& driver, SingleEntries& entries);

// Whether every member of a group was found.
bool allFound(const BufferObjectEntries& entries);
// True only if every member is non-null; one missing function makes the whole group count as
// absent. Passing a group without an overload does not compile.
bool allFound(const QueryEntries& entries);

// Every name the lists look up first ("glBindBuffer", "glVertexAttrib1dARB", ...).
std::vector<std::string> extensionEntryNames();

// Looks one name up by its rule.
void* lookUpEntry(os::GLDriver& driver, const char* coreName, EntryLookup rule);

} // namespace norvo::renderer::gl
