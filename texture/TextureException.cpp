/*
 * Defines the exception type through a macro, with ::core::Exception as base.
 */
#include "texture/TextureException.h"

namespace norvo::texture {
NORVO_DEFINE_EXCEPTION(TextureException, "norvo::texture::TextureException", ::core::Exception)
} // namespace norvo::texture
