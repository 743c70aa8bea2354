#include "texture/TextureResolver.h"

namespace norvo::texture {

NORVO_DEFINE_TYPE(TextureResolver, "TextureResolver", &core::Object::sType)

namespace {
// The registry knows a resolver kind of this name; no class implements it.
constinit const ::core::Type sAsyncResolverType{"AsyncResolver", {&TextureResolver::sType}};
const ::core::TypeRegistrar sAsyncResolverRegistrar{sAsyncResolverType};
} // namespace

TextureResolver::~TextureResolver() = default;

} // namespace norvo::texture
