/*
 * Declares an exception that handlers for ::core::Exception also catch.
 */
#pragma once
#include "core/Exception.h"

namespace norvo::texture {
NORVO_DECLARE_EXCEPTION(TextureException, ::core::Exception);
} // namespace norvo::texture
