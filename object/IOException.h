/*
 * Declares one family of exceptions under IOException, so a single handler for that type covers
 * failures of streams, files and transfers.
 */
#pragma once
// Failures of streams, files and transfers.

#include "core/Exception.h"

namespace norvo::stream {
NORVO_DECLARE_EXCEPTION(IOException, ::core::Exception);
NORVO_DECLARE_EXCEPTION(StreamAbortedException, IOException);
// Groups both timeouts below; a handler for one of them must stand before a handler for this type.
NORVO_DECLARE_EXCEPTION(TimeoutException, IOException);
NORVO_DECLARE_EXCEPTION(ConnectTimeoutException, TimeoutException);
NORVO_DECLARE_EXCEPTION(ReadTimeoutException, TimeoutException);
} // namespace norvo::stream

namespace norvo::vfs {
NORVO_DECLARE_EXCEPTION(FileNotFoundException, stream::IOException);
NORVO_DECLARE_EXCEPTION(FileAlreadyExistsException, stream::IOException);
} // namespace norvo::vfs

namespace norvo {
NORVO_DECLARE_EXCEPTION(HTTPException, stream::IOException);
} // namespace norvo
