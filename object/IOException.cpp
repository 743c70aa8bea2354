/*
 * Defines the exception types declared in the header, giving each its full type name as text and
 * its base, which has to agree with the declaration.
 */
#include "object/IOException.h"

namespace norvo::stream {
NORVO_DEFINE_EXCEPTION(IOException, "norvo::stream::IOException", ::core::Exception)
NORVO_DEFINE_EXCEPTION(StreamAbortedException, "norvo::stream::StreamAbortedException", IOException)
NORVO_DEFINE_EXCEPTION(TimeoutException, "norvo::stream::TimeoutException", IOException)
NORVO_DEFINE_EXCEPTION(ConnectTimeoutException, "norvo::stream::ConnectTimeoutException", TimeoutException)
NORVO_DEFINE_EXCEPTION(ReadTimeoutException, "norvo::stream::ReadTimeoutException", TimeoutException)
} // namespace norvo::stream

namespace norvo::vfs {
// The base is a stream type, so code that handles stream failures also receives these.
NORVO_DEFINE_EXCEPTION(FileNotFoundException, "norvo::vfs::FileNotFoundException", stream::IOException)
NORVO_DEFINE_EXCEPTION(FileAlreadyExistsException, "norvo::vfs::FileAlreadyExistsException", stream::IOException)
} // namespace norvo::vfs

namespace norvo {
// Its type name carries no namespace, unlike the others here.
NORVO_DEFINE_EXCEPTION(HTTPException, "HTTPException", stream::IOException)
} // namespace norvo
